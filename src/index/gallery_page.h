// The thumbnail page as a gallery for current browsers: tiles in rows (CSS in the page, no script
// needed to see them), 1x and 2x thumbnails through SRCSET, a small viewer script for going from
// photo to photo, and links relative to the page, so that the folder can be copied, zipped, put
// on a share or served by any web server and its page still works.
#pragma once

#include <string>
#include <string_view>

#include "index/page_writer.h"
#include "platform/platform.h"

namespace corvane::index {

// The marker the gallery page carries in its head, within its first 1,024 bytes:
// "images=N; folders=M; cover=URL", the images it shows, the folders holding them, and the
// picture that stands for them (empty when none or too long).
constexpr const char* kGalleryMarkerName = "Corvane-Gallery";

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
// The label browsers know a Windows code page by ("windows-1252", "shift_jis"); empty for one
// they have no label for.
std::string CharsetLabel(unsigned codePage);
// "Corvane.thumbs/<name>.jpg" and "Corvane.thumbs/<name>@2x.jpg" as relative URLs.
std::string ThumbnailUrl(std::string_view name, bool twice);

// Writes the gallery page of `page` (which has thumbnails) to `out`.
bool WriteGalleryPage(platform::OutputFile& out, const PageContent& page,
                      const platform::Services& services);

}  // namespace corvane::index
