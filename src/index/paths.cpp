/*
 * Joins a directory and a name, adding a backslash only when none ends the directory.
 */
#include "index/paths.h"

namespace corvane::index {

std::string JoinPath(const std::string& directory, const std::string& name) {
    if (!directory.empty() && directory.back() == '\\') return directory + name;
    return directory + "\\" + name;
}

}  // namespace corvane::index
