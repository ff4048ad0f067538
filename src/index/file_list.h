// The type pattern and the file list behind the window's file list control.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"

namespace corvane::index {

// ";"-joined patterns of the ticked types in the order gif, jpg, png; ".?" when none is ticked.
// A state counts as ticked whenever it is not 0.
std::string BuildTypePattern(int gif, int jpg, int png);

// Whole-name, case-insensitive wildcard match of one single pattern ("*" any run, "?" one
// character).
bool MatchesPattern(std::string_view name, std::string_view pattern);

// Directory path, pattern, and the sorted names of the matching files. The names are rebuilt
// from the directory whenever the path or the pattern is set, and at no other time.
class FileList {
public:
    // Names are sorted by `collation`'s keys, as a sorted list box of the system orders them.
    FileList(platform::FileSystem& fs, platform::Collation& collation);

    // Stores the path and rebuilds the list. Throws Failure when the directory cannot be read;
    // path, pattern and names then stay as they were.
    void SetPath(const std::string& directoryPath);
    // Stores the pattern and rebuilds the list. Throws Failure when the directory cannot be read;
    // the pattern is kept and the list is left empty. Before any path is set it only stores.
    void SetPattern(const std::string& pattern);

    const std::string& Path() const { return path_; }
    const std::string& Pattern() const { return pattern_; }
    int Count() const { return static_cast<int>(names_.size()); }
    const std::string& Name(int position) const { return names_.at(position); }
    const std::vector<std::string>& Names() const { return names_; }

    // The folder's files, as last listed, whose names have the form of the file systems'
    // temporary files (platform/temporary_name.h), of any age: what a killed run may have left.
    const std::vector<std::string>& Temporaries() const { return temporaries_; }

    // Position of the name the user selected, or -1.
    int SelectedPosition() const { return selected_; }
    void SetSelectedPosition(int position);

private:
    void Rebuild(const std::string& path, const std::string& pattern);
    // The visible files of a listing, in sorted order, as indexes into it (`order_`).
    void SortFiles(const std::vector<platform::DirEntry>& entries);

    platform::FileSystem& fs_;
    platform::Collation& collation_;
    std::string path_;
    std::string pattern_ = "*.gif;*.jpg";
    std::vector<std::string> names_;
    std::vector<std::string> temporaries_;
    int selected_ = -1;
    // The listing `order_` was made from, while whoever shares it keeps it (a user action).
    std::weak_ptr<const std::vector<platform::DirEntry>> sortedFrom_;
    std::vector<uint32_t> order_;
};

}  // namespace corvane::index
