/*
 * Builds the text of a page's URLs, attribute values and generator line. Two URL styles live side
 * by side: FileUrlPrefix and AppendUrlText escape just "%" and "#", while DirectoryFileUrl and
 * ThumbnailUrl go through AppendUrlSegment, which percent-encodes each byte outside the unreserved
 * set. IsEncodedRelativeUrl checks text against that strict style; it shares Unreserved with the
 * encoder, so a change to the set moves both together.
 */
#include "index/page_text.h"

#include <algorithm>

#include "identity.h"
#include "index/page_content.h"
#include "platform/case_fold.h"
#include "platform/windows_path.h"

namespace corvane::index {

namespace {

constexpr char kHex[] = "0123456789ABCDEF";

bool Unreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~';
}

// Lower-case digits give -1, since the encoder takes its digits from kHex: "%C3" passes and "%c3"
// is refused.
int UpperHexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A byte no Windows file name holds: a control character, or one of  " * / : < > ? \ |
bool NotInAFileName(unsigned char c) {
    return c < 0x20 ||
           std::string_view("\"*/:<>?\\|").find(static_cast<char>(c)) != std::string_view::npos;
}

// One segment of IsEncodedRelativeUrl.
bool IsEncodedSegment(std::string_view segment) {
    if (segment.empty()) return false;
    std::string name;  // decoded
    for (size_t i = 0; i < segment.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(segment[i]);
        if (Unreserved(c)) {
            name += static_cast<char>(c);
            continue;
        }
        // An escape needs three bytes from i on: in "a%4" only two are left at the "%", so the
        // digits below are never read past the end.
        if (c != '%' || segment.size() - i < 3) return false;
        const int high = UpperHexDigit(segment[i + 1]), low = UpperHexDigit(segment[i + 2]);
        if (high < 0 || low < 0) return false;
        const unsigned char byte = static_cast<unsigned char>(high * 16 + low);
        // "%41" is refused because the encoder writes "A" bare, and "%2F" or "%5C" because a
        // decoded separator would split the segment.
        if (Unreserved(byte) || NotInAFileName(byte)) return false;
        name += static_cast<char>(byte);
        i += 2;
    }
    // Dots are unreserved and so arrive bare; "%2E%2E" has already failed above.
    return name != "." && name != "..";
}

}  // namespace

std::string ImageDirectory(const std::string& directoryPath) {
    if (!directoryPath.empty() && directoryPath.back() == '\\') return directoryPath;
    return directoryPath + "\\";
}

void AppendUrlText(std::string& url, std::string_view text) {
    for (const char c : text) {
        if (c == '%')
            url += "%25";
        else if (c == '#')
            url += "%23";
        else
            url += c;
    }
}

void AppendAttributeText(std::string& out, std::string_view text) {
    for (const char c : text) {
        // One pass over the source, so the "&" of a reference just written is not escaped again;
        // text that is already escaped would be escaped twice.
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        default:
            out += c;
        }
    }
}

std::string FileUrlPrefix(const std::string& imageDirectory) {
    // A share's folder: the drive form has no place for a server, so the server is the URL's
    // host, and the rest is a path of forward slashes.
    if (platform::IsNetworkPath(imageDirectory)) {
        std::string rest = imageDirectory.substr(2);
        std::replace(rest.begin(), rest.end(), '\\', '/');
        std::string prefix = "file://";
        AppendUrlText(prefix, rest);
        return prefix;
    }
    std::string prefix = "file:///";
    if (!imageDirectory.empty()) prefix += imageDirectory[0];
    prefix += '|';
    // Skips the drive letter and its colon, which "|" replaces; the backslashes stay.
    if (imageDirectory.size() > 2)
        AppendUrlText(prefix, std::string_view(imageDirectory).substr(2));
    return prefix;
}

std::string GeneratorText() {
    return std::string(identity::kProductName) + " Ver " + std::to_string(identity::kMajor) + "." +
           std::to_string(identity::kMinor) + "." + std::to_string(identity::kRevision) + " " +
           identity::kWebAddress;
}

void AppendUrlSegment(std::string& url, std::string_view name) {
    for (const char ch : name) {
        // Unsigned, so that a byte above 0x7F gives a kHex index of 0 to 15: 0xC3 becomes "%C3",
        // not a negative index.
        const unsigned char c = static_cast<unsigned char>(ch);
        if (Unreserved(c)) {
            url += ch;
        } else {
            url += '%';
            url += kHex[c >> 4];
            url += kHex[c & 15];
        }
    }
}

bool IsEncodedRelativeUrl(std::string_view url) {
    for (size_t start = 0;;) {
        const size_t end = url.find('/', start);
        // An empty URL, a leading or trailing "/" and "//" all yield an empty segment here, which
        // is refused.
        if (!IsEncodedSegment(url.substr(start, end == url.npos ? url.npos : end - start)))
            return false;
        if (end == url.npos) return true;
        start = end + 1;
    }
}

std::string DirectoryFileUrl(const std::string& imageDirectory) {
    std::string url = "file://";
    std::string_view rest = imageDirectory;
    if (rest.size() >= 2 && rest[1] == ':') {
        url += '/';
        // The drive is copied as it is: AppendUrlSegment would turn its colon into "%3A".
        url += rest.substr(0, 2);
        rest.remove_prefix(2);
    } else if (rest.rfind("\\\\", 0) == 0) {
        rest.remove_prefix(2);  // the server's name comes next, as the URL's host
    }
    size_t start = 0;
    // Runs one past the end so that a last segment without a backslash is written too; after a
    // trailing backslash that segment is empty and adds nothing.
    for (size_t i = 0; i <= rest.size(); ++i) {
        if (i < rest.size() && rest[i] != '\\') continue;
        AppendUrlSegment(url, rest.substr(start, i - start));
        if (i < rest.size()) url += '/';
        start = i + 1;
    }
    return url;
}

std::string ThumbnailBucket(std::string_view name) {
    // FNV-1a, its four bytes folded into one.
    uint32_t hash = 2166136261u;
    for (unsigned char c : platform::FoldText(name)) hash = (hash ^ c) * 16777619u;
    // The two shifts leave the XOR of all four bytes in the low byte. A different hash or fold
    // would look for existing thumbnails in other subfolders.
    hash ^= (hash >> 16);
    hash ^= (hash >> 8);
    const char* digits = "0123456789abcdef";
    return {digits[(hash >> 4) & 15], digits[hash & 15]};
}

std::string ThumbnailUrl(std::string_view name, bool twice) {
    std::string url = kThumbnailFolderName;
    url += '/';
    url += ThumbnailBucket(name);
    url += '/';
    AppendUrlSegment(url, name);
    // "%40" is "@" as AppendUrlSegment would encode it. The suffix follows the full name, so
    // "a.png" and "a.bmp" keep separate thumbnails.
    url += twice ? "%402x.jpg" : ".jpg";
    return url;
}

}  // namespace corvane::index
