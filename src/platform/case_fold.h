// Letter case as Windows file names ignore it, for the scripts a file name is likely to use
// (Latin-1, Latin Extended-A, Greek, Cyrillic). Portable: the folder cache and the batch walk
// key folders with it, and the POSIX collation sorts with it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace corvane::platform {

// The lower-case letter of one code point; every other code point as it is.
uint32_t FoldCase(uint32_t c);

// A UTF-8 text with every letter folded as FoldCase does; bytes that are no well-formed
// two-byte sequence are copied as they stand. Texts that differ only in letter case fold alike.
std::string FoldText(std::string_view utf8);
void FoldText(std::string_view utf8, std::string& out);

}  // namespace corvane::platform
