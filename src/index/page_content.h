// What a page is written from: the values both writers (the default page and the gallery) and
// the thumbnail engine share. Data only, so that every page module can include it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace corvane::index {

// The folder of the thumbnails, below the image directory.
constexpr const char* kThumbnailFolderName = "Corvane.thumbs";
// The thumbnails' height when no pixel option counts (the width is then free).
constexpr int kDefaultThumbnailHeight = 200;

// The pixel options of a page: whether "Pixels" is chosen for each dimension, and its text.
struct PageOptions {
    bool heightChosen = false;
    bool widthChosen = false;
    std::string heightText;
    std::string widthText;
};

// The box a thumbnail fits in; 0 for a free side.
struct ThumbnailBox {
    int width = 0;
    int height = 0;
    bool operator==(const ThumbnailBox& o) const { return width == o.width && height == o.height; }
};

// A value EXIF keeps as a fraction; 0/0 where the photo does not say.
struct Rational {
    uint32_t num = 0, den = 0;
    bool Known() const { return den != 0; }
    bool operator==(const Rational& o) const { return num == o.num && den == o.den; }
};

// What a photo says of itself in its metadata (see ReadImageHeader); empty where it says
// nothing. The texts are UTF-8 without control characters, each of a bounded length.
struct PhotoFacts {
    std::string taken;  // when the photo was taken, "yyyy-mm-ddThh:mm:ss" as the camera's clock
    std::string make, model;
    Rational exposure;  // seconds
    Rational fNumber;
    int iso = 0;
    Rational focalLength;  // millimetres
    std::string caption;   // the photo's own, never a camera's default
    bool operator==(const PhotoFacts& o) const {
        return taken == o.taken && make == o.make && model == o.model && exposure == o.exposure &&
               fNumber == o.fNumber && iso == o.iso && focalLength == o.focalLength &&
               caption == o.caption;
    }
};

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
    // What the photo's header says of it, as read when its thumbnail was made or kept in the
    // record list since; empty for a file nothing could be read of.
    PhotoFacts facts{};
    bool Shown() const { return picture == Picture::kThumbnail; }
    bool operator==(const ThumbnailLine& o) const {
        return picture == o.picture && width == o.width && height == o.height && has2x == o.has2x &&
               decodable == o.decodable && facts == o.facts;
    }
    static ThumbnailLine Thumbnail(int w, int h, bool with2x = false) {
        return {Picture::kThumbnail, w, h, with2x, true};
    }
};

// What a gallery page says of itself in its marker (see gallery_marker.h): the images it and the
// pages below it show, the folders those are in, and the picture that stands for them (a URL
// relative to the page; may be empty).
struct GalleryMarker {
    long long images = 0;
    long long folders = 0;
    std::string cover;
};

// A subfolder whose page is a gallery page with something to show.
struct FolderTile {
    std::string name;      // the subfolder's name
    GalleryMarker marker;  // as its page says; the cover still relative to the subfolder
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
    // The box the options give the thumbnails (see BoxFromOptions), worked out with them.
    ThumbnailBox thumbnailBox{0, kDefaultThumbnailHeight};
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

}  // namespace corvane::index
