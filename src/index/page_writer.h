// The index page: a title, a heading, and a rule, a caption and an image line for every file.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "index/album.h"
#include "platform/platform.h"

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

// How the thumbnail page shows one listed file.
struct ThumbnailLine {
    enum class Picture {
        kNone,       // no picture: the caption's name links to the file
        kThumbnail,  // its thumbnail, linking to the image
        kImage,      // smaller than the box: the image itself at its own size
    };
    Picture picture = Picture::kNone;
    int width = 0, height = 0;  // the thumbnail's size, or the image's own
    // kThumbnail: the thumbnail of twice the size is beside it ("<name>@2x.jpg"); without it
    // screens of twice the density get the photo itself.
    bool has2x = false;
    // False when nothing decodes the file (the decoder refused it): no viewer shows it.
    bool decodable = true;
    bool Shown() const { return picture == Picture::kThumbnail; }
    bool operator==(const ThumbnailLine& o) const {
        return picture == o.picture && width == o.width && height == o.height && has2x == o.has2x &&
               decodable == o.decodable;
    }
    static ThumbnailLine Thumbnail(int w, int h, bool with2x = false) {
        return {Picture::kThumbnail, w, h, with2x, true};
    }
};

// The folder of the thumbnails, below the image directory.
constexpr const char* kThumbnailFolderName = "Corvane.thumbs";

// The pixel options of a page: whether "Pixels" is chosen for each dimension, and its text.
struct PageOptions {
    bool heightChosen = false;
    bool widthChosen = false;
    std::string heightText;
    std::string widthText;
};

struct PageContent {
    std::string directoryPath;   // title line, as the directory list gives it
    std::string imageDirectory;  // heading and file paths, see ImageDirectory
    std::string fileUrlPrefix;   // see FileUrlPrefix
    std::string generatorText;   // see GeneratorText
    std::string typePattern;
    const std::vector<std::string>* names = nullptr;
    int count = 0;  // entries 0 to count - 1 of names
    PageOptions options;
    // With thumbnails: one entry per name, and the page is the gallery (see gallery_page.h).
    const std::vector<ThumbnailLine>* thumbnails = nullptr;
    // The gallery's links as absolute file URLs, for a page written away from its images.
    bool absoluteLinks = false;
    // Gallery only: the subfolders' tiles, above the images (a page may have these alone), and
    // for each folder above this one, from the root down, whether the heading links its page.
    const std::vector<FolderTile>* folderTiles = nullptr;
    std::vector<bool> ancestorLinks;
    // Names of the folder's files that may be temporary pages a killed run left (see
    // FileList::Temporaries); none of them is written into the page.
    const std::vector<std::string>* temporaries = nullptr;
};

// Writes the whole page to `out` (the gallery when it has thumbnails), each line with CR LF and in
// the system code page. Size and time
// of each file are read as its caption line is written; a file that can no longer be read is left
// out with its three lines. Today's date comes from the clock as the heading is written. Returns
// false as soon as a write fails.
bool WritePage(platform::OutputFile& out, const PageContent& page,
               const platform::Services& services);

}  // namespace corvane::index
