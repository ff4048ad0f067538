// Windows path helpers of the engine, shared by both front ends (the window and the batch mode).
#pragma once

#include <string>

namespace corvane::index {

// The directory and the name joined by exactly one backslash.
std::string JoinPath(const std::string& directory, const std::string& name);

}  // namespace corvane::index
