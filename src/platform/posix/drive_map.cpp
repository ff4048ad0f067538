#include <cctype>

#include "platform/posix/posix_platform.h"

namespace corvane::platform::posix {

namespace {
char Upper(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }
}  // namespace

void DriveMap::Map(char letter, const std::string& hostFolder) {
    std::string host = hostFolder;
    while (host.size() > 1 && host.back() == '/') host.pop_back();
    drives_[Upper(letter)] = host;
}

void DriveMap::Unmap(char letter) { drives_.erase(Upper(letter)); }

bool DriveMap::Has(char letter) const { return drives_.count(Upper(letter)) != 0; }

std::string DriveMap::ToHost(const std::string& windowsPath) const {
    if (windowsPath.size() < 2 || windowsPath[1] != ':') throw Failure(windowsPath);
    auto it = drives_.find(Upper(windowsPath[0]));
    if (it == drives_.end()) throw Failure(windowsPath);
    std::string rest = windowsPath.substr(2);
    if (!rest.empty() && rest[0] != '\\') throw Failure(windowsPath);  // drive-relative
    for (char& c : rest)
        if (c == '\\') c = '/';
    while (rest.size() > 1 && rest.back() == '/') rest.pop_back();
    if (rest == "/") rest.clear();
    return it->second + rest;
}

}  // namespace corvane::platform::posix
