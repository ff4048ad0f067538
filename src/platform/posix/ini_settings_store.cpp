/*
 * Keeps settings as text, one entry to a line below a bracketed group name. Read and Write both
 * parse the whole file anew through Load, so nothing is cached between calls. Write changes the
 * parsed groups, builds the full text again and swaps it in through a temporary file. Values stay
 * escaped in memory until Read returns one.
 */
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <vector>

#include "platform/posix/posix_platform.h"

namespace corvane::platform::posix {

namespace {

// Values are stored on one line each: backslash, CR and LF are escaped so that any text,
// leading spaces included, reads back byte for byte.
std::string Escape(const std::string& value) {
    std::string out;
    out.reserve(value.size());
    for (char c : value) {
        if (c == '\\')
            out += "\\\\";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else
            out += c;
    }
    return out;
}

// Each backslash takes the next character with it, so an escaped backslash followed by "n" gives a
// backslash and an "n", not a line feed. An unknown escape yields its second character, and a lone
// backslash at the end is kept.
std::string Unescape(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size()) {
            const char n = text[++i];
            out += n == 'n' ? '\n' : n == 'r' ? '\r' : n;
        } else {
            out += text[i];
        }
    }
    return out;
}

struct Group {
    std::string name;
    std::vector<std::pair<std::string, std::string>> entries;  // key, escaped value
};

// A file that cannot be opened gives no groups, so Read falls back to its default and Write starts
// a new file.
std::vector<Group> Load(const std::string& file) {
    std::vector<Group> groups;
    std::ifstream in(file, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        // Accepts CRLF line endings. A CR that belongs to a value is stored escaped, so none is
        // lost here.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
            groups.push_back({line.substr(1, line.size() - 2), {}});
        } else if (!groups.empty()) {
            // The first '=' ends the key, so a value may hold more of them: "a=b=c" gives key "a"
            // and value "b=c".
            const size_t eq = line.find('=');
            if (eq != std::string::npos)
                groups.back().entries.emplace_back(line.substr(0, eq), line.substr(eq + 1));
        }
    }
    return groups;
}

std::string GroupName(const std::string& app, const std::string& section) {
    return app + "\\" + section;
}

}  // namespace

std::string IniSettingsStore::Read(const std::string& app, const std::string& section,
                                   const std::string& key, const std::string& defaultValue) {
    const std::string name = GroupName(app, section);
    for (const Group& g : Load(file_)) {
        if (g.name != name) continue;
        for (const auto& [k, v] : g.entries)
            if (k == key) return Unescape(v);
    }
    return defaultValue;
}

bool IniSettingsStore::Write(const std::string& app, const std::string& section,
                             const std::string& key, const std::string& value) {
    // An '=' in the key would move the point where Load splits the line, and a line break would
    // cut the entry in two.
    if (key.empty() || key.find_first_of("=\r\n") != std::string::npos) return false;
    std::vector<Group> groups = Load(file_);
    const std::string name = GroupName(app, section);
    Group* group = nullptr;
    for (Group& g : groups)
        if (g.name == name) group = &g;
    if (!group) {
        groups.push_back({name, {}});
        group = &groups.back();
    }
    bool replaced = false;
    for (auto& [k, v] : group->entries)
        if (k == key) {
            v = Escape(value);
            replaced = true;
        }
    if (!replaced) group->entries.emplace_back(key, Escape(value));

    std::string text;
    for (const Group& g : groups) {
        text += "[" + g.name + "]\n";
        for (const auto& [k, v] : g.entries) text += k + "=" + v + "\n";
    }

    // Written beside the file and renamed over it, so a failed write leaves the old settings.
    const std::string temp = file_ + ".tmp" + std::to_string(::getpid());
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    const char* p = text.data();
    size_t n = text.size();
    bool ok = true;
    while (n > 0 && ok) {
        const ssize_t w = ::write(fd, p, n);
        if (w < 0) {
            ok = false;
            break;
        }
        p += w;
        n -= static_cast<size_t>(w);
    }
    // Closes the file even after a failed write, and counts an error from close as a failure too,
    // before the rename can replace the old file.
    ok = (::close(fd) == 0) && ok;
    if (ok) ok = std::rename(temp.c_str(), file_.c_str()) == 0;
    if (!ok) ::unlink(temp.c_str());
    return ok;
}

}  // namespace corvane::platform::posix
