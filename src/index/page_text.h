// The text of the pages' paths, URLs and attributes: the default page's file URLs as it has
// always written them, the gallery's relative percent-encoded ones, and the escaping of values.
#pragma once

#include <string>
#include <string_view>

namespace corvane::index {

// The directory path with exactly one trailing backslash ("C:\Photos" -> "C:\Photos\").
std::string ImageDirectory(const std::string& directoryPath);
// "file:///C|\Photos\" for the image directory "C:\Photos\", and "file://server/share/Photos/"
// for "\\server\share\Photos\" (the server as the URL's host). Everything is kept as written
// except "%" and "#", which a browser would read as an escape or the start of a fragment.
std::string FileUrlPrefix(const std::string& imageDirectory);
// Appends a name to a file URL, with "%" as "%25" and "#" as "%23"; other bytes as they stand.
void AppendUrlText(std::string& url, std::string_view text);
// Appends text for a double-quoted attribute value: "&", """, "<" and ">" become character
// references, so that whatever a pixel box holds stays one attribute value. Digits are unchanged.
void AppendAttributeText(std::string& out, std::string_view text);
// "Corvane Ver 2.9.47 " and the web address.
std::string GeneratorText();

// Appends a name as one path segment of a URL: its UTF-8 bytes, each one but the unreserved
// ASCII (letters, digits, "-", ".", "_", "~") as "%XX".
void AppendUrlSegment(std::string& url, std::string_view name);
// Whether `url` is a relative URL as AppendUrlSegment writes names a Windows folder can hold,
// joined by "/": no scheme, no leading "/" or "\", no empty segment and none that is "." or
// "..", every byte an unreserved one or "%XX" (upper-case hex) of a byte that the encoder does
// not leave bare and a file name may hold. A subfolder's page may be anyone's: the cover it names
// is believed only in this form.
bool IsEncodedRelativeUrl(std::string_view url);
// The file URL of an image directory: "file:///C:/Photos/" for "C:\Photos\",
// "file://server/share/x/" for "\\server\share\x\", each segment percent-encoded.
std::string DirectoryFileUrl(const std::string& imageDirectory);
// The subfolder of Corvane.thumbs that a photo's thumbnails are kept in: two hexadecimal digits
// ("00" to "ff") from a hash of its name, folded, so names that differ in case share one. Wine
// reads a whole folder to look up a name that is not there yet, and FAT32 holds few entries in
// one: 256 subfolders keep each small however many photos a folder has.
std::string ThumbnailBucket(std::string_view name);
// "Corvane.thumbs/<bucket>/<name>.jpg" and "Corvane.thumbs/<bucket>/<name>@2x.jpg" as relative
// URLs (see ThumbnailBucket).
std::string ThumbnailUrl(std::string_view name, bool twice);

}  // namespace corvane::index
