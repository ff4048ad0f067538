// The names of the temporary files that the file systems write through: a replacing write
// (FileSystem::CreateReplacing) writes "~<name>.<pid>-<n>.tmp" beside the file it replaces, or
// "~<pid>-<n>.tmp" where the name is near the limit of a name's length, and renames it over the
// file once complete. A run killed meanwhile leaves it behind; a later run knows it by this form.
#pragma once

#include <string>
#include <string_view>

namespace corvane::platform {

// The temporary name for the file `name` (no directory part), made by process `pid` at its
// `n`th try; the short form when `name` is empty.
std::string TemporaryName(std::string_view name, unsigned long pid, unsigned n);

// Whether `entry` has the form of a temporary name; then `name` is the name it was made for,
// empty for the short form. A temporary name made for another one counts for the name beneath.
bool IsTemporaryName(std::string_view entry, std::string_view& name);

}  // namespace corvane::platform
