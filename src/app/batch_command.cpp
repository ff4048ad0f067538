// The batch mode's command line: its words, its switches, its usage and its folders.
#include "app/batch_command.h"

#include <algorithm>

#include "identity.h"
#include "platform/ascii_text.h"
#include "platform/windows_path.h"

namespace corvane::app {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// "/t:gif" and "/t gif" both give the switch "t" and, for the first, its value.
struct Switch {
    std::string name;  // lower case, without the "/"
    // Tells "/t:", which has a value that is empty, from "/t", whose value is the next word.
    bool hasValue = false;
    std::string value;
};

// The first colon alone divides the word: "/t:gif" has it at 2, so the name is the one character
// from 1 and the value starts at 3, while "/x:a:b" keeps "a:b" as its value. The word must not be
// empty, since substr(1) would throw; a lone "/" gives an empty name.
Switch ReadSwitch(const std::string& word) {
    Switch s;
    const size_t colon = word.find(':', 1);
    s.name = platform::LowerAsciiText(
        word.substr(1, colon == std::string::npos ? std::string::npos : colon - 1));
    if (colon != std::string::npos) {
        s.hasValue = true;
        s.value = word.substr(colon + 1);
    }
    return s;
}

// "//server/share" is a share's folder written with slashes, not a switch.
bool IsSwitchWord(const std::string& word) {
    return word.size() > 1 && word[0] == '/' && word[1] != '/';
}

// Walks the comma-separated pieces and switches on one flag for each. The flags are cleared first,
// so the list replaces the default of all three: "*.GIF,png" leaves jpg off. A repeated type does
// no harm. On failure the flags set so far stay set.
bool ParseTypes(const std::string& value, BatchCommand& command, std::string& error) {
    command.gif = command.jpg = command.png = false;
    size_t start = 0;
    while (true) {
        const size_t comma = value.find(',', start);
        std::string type = platform::LowerAsciiText(
            value.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        // At most one prefix goes, the longer tried first: "*.gif" and ".gif" become "gif", but
        // "..gif" becomes ".gif" and is refused.
        if (type.rfind("*.", 0) == 0)
            type.erase(0, 2);
        else if (type.rfind('.', 0) == 0)
            type.erase(0, 1);
        if (type == "gif")
            command.gif = true;
        else if (type == "jpg")
            command.jpg = true;
        else if (type == "png")
            command.png = true;
        else {
            // An empty piece comes from "/t:", from "gif,,png", or from a comma at the end, where
            // the next pass starts at the value's length and reads nothing.
            error = type.empty() ? "/t needs image types: /t gif,jpg,png"
                                 : "Unknown image type \"" + type + "\" for /t: use gif, jpg, png";
            return false;
        }
        if (comma == std::string::npos) return true;
        start = comma + 1;
    }
}

// Checks the characters without converting them. The limit of five counts leading zeros too, so
// "00100" passes and "000100" does not. `text` is written only on success.
bool ParsePixels(const std::string& name, const std::string& value, std::string& text,
                 std::string& error) {
    const bool digits = !value.empty() && value.size() <= 5 &&
                        value.find_first_not_of("0123456789") == std::string::npos;
    // Zeros alone, such as "0" or "000", are digits but no usable size.
    if (!digits || value.find_first_not_of('0') == std::string::npos) {
        error = "Bad pixel value \"" + value + "\" for /" + name +
                ": give a whole number from 1 to 99999";
        return false;
    }
    text = value;  // as typed, like the window's text box
    return true;
}

// Drive-letter helpers for ResolveFolder.
bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
char UpperAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - ('a' - 'A')) : c; }

}  // namespace

// One pass with two states: inside a word, and inside quotes. Quotes may open in the middle of a
// word, so a"b c"d is the single word ab cd. A quote left open runs to the end of the text.
std::vector<std::string> SplitCommandLine(const std::string& text) {
    std::vector<std::string> words;
    std::string word;
    bool inWord = false, quoted = false;
    for (char c : text) {
        if (c == '"') {
            quoted = !quoted;
            // A quote starts a word even with nothing in it, so "" yields an empty word, which
            // ParseBatchCommand can then report instead of losing it.
            inWord = true;
        } else if (IsBlank(c) && !quoted) {
            if (inWord) words.push_back(std::move(word));
            // The move above leaves the string in an unspecified state; clearing it makes it fit
            // for the next word.
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord) words.push_back(std::move(word));
    return words;
}

// Judges by the switch's name alone, so "/index:x" also counts as batch mode and ParseBatchCommand
// then reports the needless value.
bool IsBatchCommand(const std::string& argumentText) {
    const std::vector<std::string> words = SplitCommandLine(argumentText);
    if (words.empty() || !IsSwitchWord(words[0])) return false;
    const std::string name = ReadSwitch(words[0]).name;
    return name == "index" || name == "?" || name == "s" || name == "t" || name == "h" ||
           name == "w" || name == "thumbs";
}

// Works in two passes: the first looks for "/?", which wins wherever it stands and whatever else
// is wrong; the second reads switches and folders in any order. When it returns false, `command`
// may be partly filled and is not to be used.
bool ParseBatchCommand(const std::string& argumentText, BatchCommand& command, std::string& error) {
    command = BatchCommand();
    const std::vector<std::string> words = SplitCommandLine(argumentText);
    for (const std::string& word : words)
        if (word == "/?") {
            command.usage = true;
            return true;
        }

    bool index = false, thumbs = false, types = false, height = false, width = false;
    for (size_t i = 0; i < words.size(); ++i) {
        const std::string& word = words[i];
        // A lone "/" would name the current drive's root, and with /s the whole drive: taken
        // for a mistyped switch instead.
        if (!IsSwitchWord(word) && word != "/") {
            if (word.empty()) {
                error = "An empty folder name was given";
                return false;
            }
            command.folders.push_back(word);
            continue;
        }
        Switch s = ReadSwitch(word);
        const bool takesValue = s.name == "t" || s.name == "h" || s.name == "w";
        // Unknown names must be turned away before the flag is chosen below, because the last
        // branch there takes whatever is left to be "w".
        if (s.name != "index" && s.name != "s" && s.name != "thumbs" && !takesValue) {
            error = "Unknown switch " + word;
            if (word == "/") error += " (a drive's root is named C:\\)";
            return false;
        }
        if (!takesValue && s.hasValue) {
            error = "The switch /" + s.name + " takes no value: " + word;
            return false;
        }
        // A reference to the switch's own flag, so that one test and one assignment serve all six.
        // For /s the flag is the result itself, command.recurse. Names are in lower case by now,
        // so "/T gif /t png" counts as given twice.
        bool& seen = s.name == "index"    ? index
                     : s.name == "s"      ? command.recurse
                     : s.name == "thumbs" ? thumbs
                     : s.name == "t"      ? types
                     : s.name == "h"      ? height
                                          : width;
        if (seen) {
            error = "The switch /" + s.name + " is given twice";
            return false;
        }
        seen = true;
        if (!takesValue) continue;
        if (!s.hasValue) {
            if (i + 1 >= words.size()) {
                error = "The switch /" + s.name + " needs a value";
                return false;
            }
            // The next word is taken whatever it looks like, and the loop skips it: in "/t /s" the
            // value is "/s", refused as an image type.
            s.value = words[++i];
        }
        if (s.name == "t") {
            if (!ParseTypes(s.value, command, error)) return false;
        } else if (s.name == "h") {
            command.page.options.heightChosen = true;
            if (!ParsePixels("h", s.value, command.page.options.heightText, error)) return false;
        } else {
            command.page.options.widthChosen = true;
            if (!ParsePixels("w", s.value, command.page.options.widthText, error)) return false;
        }
    }
    if (!index) {
        error = "The switch /index is missing";
        return false;
    }
    if (command.folders.empty()) {
        error = "No folder given";
        return false;
    }
    // Having thumbnails at all is what asks for them; their box stays in page.options.
    if (thumbs) command.page.thumbnails.emplace();
    return true;
}

std::string BatchUsage() {
    return std::string(identity::kProductName) + " " + CORVANE_VERSION_TEXT +
           ": writes the index page " + identity::kPageFileName +
           " into folders, without the window.\n"
           "\n"
           "  corvane /index [/s] [/thumbs] [/t gif,jpg,png] [/h PIXELS] [/w PIXELS] FOLDER...\n"
           "\n"
           "  /s       also every folder below FOLDER that holds images (hidden and system\n"
           "           folders, junctions, symbolic links and mounted drives are not entered)\n"
           "  /thumbs  show large images as thumbnails that link to them, kept in the\n"
           "           folder's hidden Corvane.thumbs and made again only when an image\n"
           "           changed (box: /h and /w, default 200 pixels high)\n"
           "  /t       the image types to list (default: gif,jpg,png)\n"
           "  /h, /w   show every image this many pixels high, wide (default: full size)\n"
           "  FOLDER   a folder on a drive, a mapped network drive included, or a share's\n"
           "           folder named as \\\\server\\share\\dir\n"
           "\n"
           "One line per page written and per folder skipped, then a summary.\n"
           "Exit code: 0 all pages written, 1 a folder was skipped, 2 bad command line,\n"
           "3 interrupted (Ctrl+C, the console closed, logging off): the page being written\n"
           "is left out, and earlier pages stay as they were.\n"
           "From the command prompt, wait for it with: start \"\" /wait corvane /index ...";
}

// Splits the path into a full base and a rest, then resolves both together below the drive's root.
// With D:'s directory at "D:\work", "D:pics" gives the base "D:\work" and the rest "pics", so
// "work\pics" is resolved below "D:\".
std::string ResolveFolder(const std::string& text, platform::WorkingLocation& location) {
    std::string path = text;
    std::replace(path.begin(), path.end(), '/', '\\');
    if (path.empty()) return std::string();
    // Must come before the test for a leading backslash, which would take "\\server\share" for a
    // folder on the current drive.
    if (platform::IsNetworkPath(path)) return platform::ShareFolder(path);

    std::string base, rest;  // base: a full path; rest: relative to it
    if (path.size() >= 2 && path[1] == ':' && IsLetter(path[0])) {
        const char letter = UpperAscii(path[0]);
        if (path.size() >= 3 && path[2] == '\\') {
            base = std::string(1, letter) + ":\\";
            rest = path.substr(3);
        } else {
            // No backslash after the colon means relative to that drive's own directory; "D:"
            // alone is that directory.
            base = location.DriveDirectory(letter);
            rest = path.substr(2);
        }
    } else if (path[0] == '\\') {
        base = std::string(1, location.CurrentDrive()) + ":\\";
        rest = path.substr(1);
    } else {
        base = location.CurrentDirectory();
        rest = path;
    }
    // A base without a drive letter, such as a current directory on a share, gives an empty
    // result. The size is tested first, which keeps the indexes and the substr(3) below in range.
    if (base.size() < 3 || base[1] != ':' || base[2] != '\\') return std::string();
    return platform::ResolveBelow(std::string(1, UpperAscii(base[0])) + ":\\",
                                  base.substr(3) + "\\" + rest);
}

}  // namespace corvane::app
