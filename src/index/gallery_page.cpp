#include "index/gallery_page.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "identity.h"
#include "index/album.h"
#include "index/formats.h"
#include "index/gallery_marker.h"
#include "index/page_text.h"
#include "index/thumbnail_box.h"
#include "index/gallery.css.h"
#include "index/gallery.js.h"
#include "platform/windows_path.h"

namespace corvane::index {

namespace {

// Text for the page: "&", """, "<" and ">" as character references.
void AppendText(std::string& out, std::string_view text) { AppendAttributeText(out, text); }
std::string Escaped(std::string_view text) {
    std::string out;
    AppendText(out, text);
    return out;
}

// The user's separators as the page's text: a regional setting may hold any character.
platform::Separators EscapedSeparators(const platform::Separators& s) {
    return {Escaped(s.date), Escaped(s.time), Escaped(s.thousands)};
}

// A tile's picture size for the rows' layout (gallery.css): its aspect, and how far it may grow,
// twice with a file for screens of twice the density, otherwise not at all.
std::string SizeStyle(int width, int height, bool grows) {
    return " STYLE=\"--w:" + std::to_string(width) + ";--h:" + std::to_string(height) +
           (grows ? "\"" : ";--x:1\"");
}

// What the photo says of itself, for the viewer's info line (gallery.js formats it): each fact
// it has as a data attribute, the fractions as "n/d"; nothing for a fact it lacks.
void AppendFraction(std::string& out, const char* name, const Rational& r) {
    if (!r.Known()) return;
    out += name;
    out += "=\"" + std::to_string(r.num) + "/" + std::to_string(r.den) + "\"";
}
void AppendFactText(std::string& out, const char* name, const std::string& text) {
    if (text.empty()) return;
    out += name;
    out += "=\"";
    AppendText(out, text);
    out += '"';
}
void AppendFacts(std::string& out, const PhotoFacts& f) {
    AppendFactText(out, " DATA-TAKEN", f.taken);
    AppendFactText(out, " DATA-MAKE", f.make);
    AppendFactText(out, " DATA-MODEL", f.model);
    AppendFraction(out, " DATA-EXPOSURE", f.exposure);
    AppendFraction(out, " DATA-FNUMBER", f.fNumber);
    if (f.iso > 0) out += " DATA-ISO=\"" + std::to_string(f.iso) + "\"";
    AppendFraction(out, " DATA-FOCAL", f.focalLength);
}

// A tile carries its index because files that have gone are left out, so its position among the
// tiles can differ from its position in the lists.
struct Tile {
    size_t index;  // into the names and the thumbnail lines
    int64_t size;
    platform::LocalTime modified;
};

class GalleryWriter {
public:
    GalleryWriter(const PageContent& page, const platform::Services& services)
        : page_(page),
          codePage_(*services.codePage),
          rawSeps_(services.regional->Get()),
          absoluteBase_(page.absoluteLinks ? Escaped(DirectoryFileUrl(page.imageDirectory))
                                           : std::string()),
          seps_(EscapedSeparators(rawSeps_)),
          base_(absoluteBase_) {
        // A folder's cover is shown in the page's box at 4:3, whatever box it was made in.
        const ThumbnailBox& box = page.thumbnailBox;
        coverWidth_ = box.width > 0 ? box.width : (box.height * 4 + 1) / 3;
        coverHeight_ = box.height > 0 ? box.height : (box.width * 3 + 2) / 4;
        if (box.width > 0 && box.height > 0) FitInBox(box, 4, 3, coverWidth_, coverHeight_);
    }

    // Writes page `number` (from 1) of `count`, holding its share of the tiles.
    bool Write(platform::OutputFile& out, const std::vector<Tile>& tiles,
               const platform::LocalTime& today, size_t number, size_t count);
    // Writes what the viewer of every page knows of page `number`'s photos (see gallery.js).
    bool WriteViewerData(platform::OutputFile& out, const std::vector<Tile>& tiles, size_t number);
    // The marker written, as a reader reads it.
    const GalleryMarker& Marker() const { return marker_; }

private:
    const std::string& Name(const Tile& t) const { return (*page_.names)[t.index]; }
    const ThumbnailLine& Line(const Tile& t) const { return (*page_.thumbnails)[t.index]; }
    void AppendLink(std::string& out, const std::string& name) const {
        out += base_;
        AppendUrlSegment(out, name);
    }
    void AppendThumbnail(std::string& out, const std::string& name, bool twice) const {
        out += base_;
        out += ThumbnailUrl(name, twice);
    }
    int RowHeight() const {
        return page_.thumbnailBox.height > 0 ? page_.thumbnailBox.height : coverHeight_;
    }
    // The picture's URL of the first tile that has one, as the marker's text.
    std::string Cover(const std::vector<Tile>& tiles) const;
    // A subfolder's cover, relative to this page, as an attribute's text; empty when it has none
    // in the form Corvane writes (whoever made the tile).
    std::string FolderCover(const FolderTile& f) const;
    void AppendTile(const Tile& tile);
    void AppendFolderTile(const FolderTile& f);
    void AppendHeading(const platform::LocalTime& today);
    // The links to the folder's other pages, from page `number` of `count`.
    void AppendPageLinks(size_t number, size_t count);
    // Encodes the line, adds CR LF and writes it.
    bool End() {
        line_ += "\r\n";
        written_ += line_.size();
        const bool ok = out_->Write(codePage_.Encode(line_));
        line_.clear();
        return ok;
    }

    platform::OutputFile* out_ = nullptr;
    const PageContent& page_;
    platform::CodePage& codePage_;
    const platform::Separators rawSeps_;
    const std::string absoluteBase_;            // as an attribute's text
    const platform::Separators seps_;           // as the page's text
    std::string base_;                          // the folder from the page, as an attribute's text
    std::string up_;                            // the folder's page's folder from the page
    int coverWidth_ = 267, coverHeight_ = 200;  // the box a folder's cover is shown in
    std::string line_;
    size_t written_ = 0;  // bytes of the lines so far, before encoding (all ASCII in the head)
    GalleryMarker marker_;
};

std::string GalleryWriter::Cover(const std::vector<Tile>& tiles) const {
    std::string url;
    for (const Tile& t : tiles) {
        const ThumbnailLine& l = Line(t);
        if (l.picture == ThumbnailLine::Picture::kNone) continue;
        if (l.picture == ThumbnailLine::Picture::kThumbnail)
            AppendThumbnail(url, Name(t), false);
        else
            AppendLink(url, Name(t));
        return url;
    }
    // Without a picture of its own, the page's first folder tile's cover stands for it.
    if (page_.folderTiles && !page_.folderTiles->empty())
        url = FolderCover(page_.folderTiles->front());
    return url;
}

std::string GalleryWriter::FolderCover(const FolderTile& f) const {
    if (!IsEncodedRelativeUrl(f.marker.cover)) return std::string();
    std::string url = base_;
    AppendUrlSegment(url, f.name);
    url += '/';
    AppendText(url, f.marker.cover);
    return url;
}

void GalleryWriter::AppendFolderTile(const FolderTile& f) {
    std::string& line = line_;
    std::string page = base_;
    AppendUrlSegment(page, f.name);
    page += "/";
    page += identity::kPageFileName;
    const std::string cover = FolderCover(f);
    if (cover.empty()) {
        line += "<FIGURE CLASS=\"folder nopic\"><FIGCAPTION>";
    } else {
        line += "<FIGURE CLASS=\"folder\"" + SizeStyle(coverWidth_, coverHeight_, false) +
                "><A HREF=\"" + page + "\"><IMG SRC=\"" + cover + "\" WIDTH=\"" +
                std::to_string(coverWidth_) + "\" HEIGHT=\"" + std::to_string(coverHeight_) +
                "\" LOADING=\"lazy\" DECODING=\"async\" ALT=\"";
        AppendText(line, f.name);
        line += "\"></A><FIGCAPTION>";
    }
    line += "<A HREF=\"" + page + "\">";
    AppendText(line, f.name);
    line += "</A><BR>";
    line += FolderCountText(f.marker, seps_.thousands);
    line += "</FIGCAPTION></FIGURE>";
}

void GalleryWriter::AppendHeading(const platform::LocalTime& today) {
    // The folder's path, each folder above it that has a page a link to that page.
    std::string& line = line_;
    line += "<H4>";
    const std::string& dir = page_.imageDirectory;
    std::vector<size_t> ends;  // where each folder's name ends, the root's first
    const std::string rootText = platform::RootOf(dir);
    const size_t root = rootText.empty() ? std::string::npos : rootText.size() - 1;
    if (root != std::string::npos && root <= dir.size()) ends.push_back(root);
    for (size_t i = root == std::string::npos ? dir.size() : root + 1; i < dir.size(); ++i)
        if (dir[i] == '\\') ends.push_back(i);
    // The last name is this folder's own.
    const size_t above = ends.empty() ? 0 : ends.size() - 1;
    size_t from = 0;
    for (size_t k = 0; k < ends.size(); ++k) {
        const std::string_view name(dir.data() + from, ends[k] - from);
        const bool link = k < above && k < page_.ancestorLinks.size() && page_.ancestorLinks[k];
        if (link) {
            line += "<A HREF=\"" + up_;
            for (size_t up = k; up < above; ++up) line += "../";
            line += identity::kPageFileName;
            line += "\">";
        }
        AppendText(line, name);
        if (link) line += "</A>";
        if (ends[k] < dir.size()) line += '\\';
        from = ends[k] + 1;
    }
    if (from < dir.size()) AppendText(line, std::string_view(dir).substr(from));
    AppendText(line, page_.typePattern);
    line += " &nbsp;&nbsp;&nbsp; Image files  on ";
    line += FormatDate(today, seps_);
    line += "</H4>";
}

void GalleryWriter::AppendTile(const Tile& tile) {
    const std::string& name = Name(tile);
    const ThumbnailLine& l = Line(tile);
    std::string& line = line_;
    if (l.picture == ThumbnailLine::Picture::kNone) {
        line += l.decodable ? "<FIGURE CLASS=\"nopic\"" : "<FIGURE CLASS=\"nopic broken\"";
        AppendFacts(line, l.facts);
        line += "><FIGCAPTION><A HREF=\"";
        AppendLink(line, name);
        line += "\">";
        AppendText(line, name);
        line += "</A>";
    } else {
        line += "<FIGURE";
        line += SizeStyle(l.width, l.height, l.picture == ThumbnailLine::Picture::kThumbnail);
        AppendFacts(line, l.facts);
        line += "><A HREF=\"";
        AppendLink(line, name);
        line += "\"><IMG SRC=\"";
        if (l.picture == ThumbnailLine::Picture::kThumbnail) {
            AppendThumbnail(line, name, false);
            line += "\" SRCSET=\"";
            AppendThumbnail(line, name, false);
            line += " 1x, ";
            if (l.has2x)
                AppendThumbnail(line, name, true);
            else
                AppendLink(line, name);
            line += " 2x";
        } else {
            AppendLink(line, name);
        }
        line += "\" WIDTH=\"";
        line += std::to_string(l.width);
        line += "\" HEIGHT=\"";
        line += std::to_string(l.height);
        line += "\" LOADING=\"lazy\" DECODING=\"async\" ALT=\"";
        AppendText(line, name);
        line += "\"></A><FIGCAPTION>";
        AppendText(line, name);
    }
    line += "<BR>";
    AppendGroupThousands(line, tile.size, seps_.thousands);
    line += " Bytes &nbsp;&nbsp;&nbsp; ";
    AppendDateTime(line, tile.modified, seps_);
    line += "</FIGCAPTION></FIGURE>";
}

// "Corvane-<number>.htm" or ".js": the files of a folder's further pages, in its thumbnail
// folder, where no listed image's thumbnail can meet them (those end in ".jpg").
std::string PageFileName(size_t number, const char* type) {
    return std::string(identity::kProductName) + "-" + std::to_string(number) + type;
}

// Page `to`'s address from page `from` (the first is the folder's own page; the others are in
// the thumbnail folder).
std::string PageUrl(size_t from, size_t to) {
    if (to == 1)
        return from == 1 ? identity::kPageFileName : std::string("../") + identity::kPageFileName;
    return (from == 1 ? std::string(kThumbnailFolderName) + "/" : std::string()) +
           PageFileName(to, ".htm");
}

// What a further page's head says, so that only Corvane's own are removed.
std::string FurtherPageMeta(size_t number) {
    return std::string("<META NAME=\"") + identity::kProductName + "-Page\" CONTENT=\"" +
           std::to_string(number) + "\">";
}
std::string ViewerDataFirstLine() {
    return std::string("/* ") + identity::kProductName + " gallery page data */";
}

// Text as a JavaScript string literal.
void AppendScriptString(std::string& out, std::string_view text) {
    out += '"';
    for (const char c : text) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (u < 0x20 || c == '<' || c == '>' || c == '&') {
            static const char* hex = "0123456789abcdef";
            out += "\\u00";
            out += hex[u >> 4];
            out += hex[u & 15];
        } else {
            out += c;
        }
    }
    out += '"';
}

void GalleryWriter::AppendPageLinks(size_t number, size_t count) {
    std::string& line = line_;
    line += "<P CLASS=\"pages\">";
    if (number > 1)
        line +=
            "<A HREF=\"" + PageUrl(number, number - 1) + "\" REL=\"prev\">&lsaquo; Previous</A> ";
    for (size_t j = 1; j <= count; ++j) {
        if (j == number)
            line += "<B ARIA-CURRENT=\"page\">" + std::to_string(j) + "</B> ";
        else
            line += "<A HREF=\"" + PageUrl(number, j) + "\">" + std::to_string(j) + "</A> ";
    }
    if (number < count)
        line += "<A HREF=\"" + PageUrl(number, number + 1) + "\" REL=\"next\">Next &rsaquo;</A>";
    line += "</P>";
}

bool GalleryWriter::Write(platform::OutputFile& out, const std::vector<Tile>& tiles,
                          const platform::LocalTime& today, size_t number, size_t count) {
    out_ = &out;
    written_ = 0;
    // The further pages are in the thumbnail folder, one below the folder's page.
    base_ = number > 1 ? "../" : absoluteBase_;
    up_ = number > 1 ? "../" : "";
    const size_t first = (number - 1) * kGalleryPageTiles;
    const size_t end = count == 1 ? tiles.size()
                                  : std::min(tiles.size(), first + kGalleryPageTiles);
    std::string& line = line_;
    line += "<!DOCTYPE html>";
    if (!End()) return false;
    // What a reader of the page's first bytes needs: its encoding and what it holds.
    line += "<HTML><HEAD>";
    const std::string charset = CharsetLabel(codePage_.Number());
    if (!charset.empty()) line += "<META CHARSET=\"" + charset + "\">";
    if (number == 1) {
        // The images the page and those below it show, the folders they are in, and the
        // picture that stands for them.
        long long images = AddMarkerCounts(0, static_cast<long long>(tiles.size()));
        long long folders = tiles.empty() ? 0 : 1;
        if (page_.folderTiles)
            for (const FolderTile& f : *page_.folderTiles) {
                images = AddMarkerCounts(images, f.marker.images);
                folders = AddMarkerCounts(folders, f.marker.folders);
            }
        marker_ = AppendGalleryMarker(line, written_, images, folders, Cover(tiles));
    } else {
        line += FurtherPageMeta(number);
    }
    if (!End()) return false;
    line += "<META NAME=\"viewport\" CONTENT=\"width=device-width, initial-scale=1\">";
    if (!End()) return false;

    line += "<TITLE> ";
    line += identity::kProductName;
    line += " - Image Files from ";
    AppendText(line, page_.directoryPath);
    if (count > 1) line += " (" + std::to_string(number) + " of " + std::to_string(count) + ")";
    line += "</TITLE>";
    if (!End()) return false;
    line += "<META NAME=\"Generator\" content=\"";
    AppendText(line, page_.generatorText);
    line += "\"><STYLE>\r\n";
    line += kGalleryStyle;
    // The rows' height: the thumbnails' box.
    line += ".gallery{--box:" + std::to_string(RowHeight()) + "px}\r\n";
    line += "</STYLE></HEAD><BODY>";
    if (!End()) return false;

    AppendHeading(today);
    if (!End()) return false;
    if (count > 1) {
        AppendPageLinks(number, count);
        if (!End()) return false;
        line += "<DIV CLASS=\"gallery\" DATA-PAGE=\"" + std::to_string(number) +
                "\" DATA-PAGES=\"" + std::to_string(count) + "\">";
    } else {
        line += "<DIV CLASS=\"gallery\">";
    }
    if (!End()) return false;
    if (page_.folderTiles && number == 1)
        for (const FolderTile& f : *page_.folderTiles) {
            AppendFolderTile(f);
            if (!End()) return false;
        }
    for (size_t i = first; i < end; ++i) {
        AppendTile(tiles[i]);
        if (!End()) return false;
    }
    line += "</DIV>";
    if (count > 1) {
        if (!End()) return false;
        AppendPageLinks(number, count);
    }
    line += "\r\n<SCRIPT>\r\n";
    line += kGalleryScript;
    line += "</SCRIPT></BODY></HTML>";
    return End();
}

bool GalleryWriter::WriteViewerData(platform::OutputFile& out, const std::vector<Tile>& tiles,
                                    size_t number) {
    out_ = &out;
    written_ = 0;
    std::string& line = line_;
    line += ViewerDataFirstLine();
    if (!End()) return false;
    line += "corvaneTiles(" + std::to_string(number) + ",[";
    if (!End()) return false;
    const size_t first = (number - 1) * kGalleryPageTiles;
    const size_t end = std::min(tiles.size(), first + kGalleryPageTiles);
    for (size_t i = first; i < end; ++i) {
        const Tile& t = tiles[i];
        // What nothing decodes, the viewer passes over.
        if (Line(t).picture == ThumbnailLine::Picture::kNone && !Line(t).decodable) continue;
        // Its address (as the tile's link has it, relative to the folder), name, size and date.
        std::string href, details;
        AppendUrlSegment(href, Name(t));
        AppendGroupThousands(details, t.size, rawSeps_.thousands);
        details += " Bytes \xc2\xa0\xc2\xa0\xc2\xa0 ";
        AppendDateTime(details, t.modified, rawSeps_);
        line += '[';
        AppendScriptString(line, href);
        line += ',';
        AppendScriptString(line, Name(t));
        line += ',';
        AppendScriptString(line, details);
        line += "],";
        if (!End()) return false;
    }
    line += "]);";
    return End();
}

// Whether `path` is there, and whether it is one of Corvane's further pages or their data (its
// first bytes hold `mark`).
bool ReadPageFile(platform::FileSystem& fs, const std::string& path, const std::string& mark,
                  bool& own) {
    std::string head;
    own = false;
    if (!fs.ReadHead(path, 1024, head)) return false;
    own = head.find(mark) != std::string::npos;
    return true;
}

// Removes the further pages from `pages` + 1 on, and their data from `data` + 1 on, as far as
// they go on without a gap: a folder that shrank, or is now one page, keeps none beyond its own.
void RemoveFurtherPages(platform::FileSystem& fs, const std::string& folder, size_t pages,
                        size_t data) {
    for (size_t k = std::min(pages, data) + 1;; ++k) {
        const std::string htm = folder + PageFileName(k, ".htm");
        const std::string js = folder + PageFileName(k, ".js");
        bool ownPage = false, ownData = false;
        const bool hasPage = k > 1 && ReadPageFile(fs, htm, FurtherPageMeta(k), ownPage);
        const bool hasData = ReadPageFile(fs, js, ViewerDataFirstLine(), ownData);
        if (!hasPage && !hasData && k > std::max(pages, data)) break;
        if (ownPage && k > pages) fs.RemoveFile(htm);
        if (ownData && k > data) fs.RemoveFile(js);
    }
}

// Writes one file of the folder's further pages, replacing the earlier one only when complete.
template <typename WriteFn>
bool WriteWhole(platform::FileSystem& fs, const std::string& path, WriteFn write) {
    std::unique_ptr<platform::OutputFile> out = fs.CreateReplacing(path);
    if (!out) return false;
    try {
        if (!write(*out)) return false;
    } catch (const Failure&) {
        return false;
    }
    return out->Commit();
}

}  // namespace

std::string CharsetLabel(unsigned codePage) {
    if (codePage >= 1250 && codePage <= 1258) return "windows-" + std::to_string(codePage);
    switch (codePage) {
    case 874:
        return "windows-874";
    case 932:
        return "shift_jis";
    case 936:
        return "gbk";
    case 949:
        return "euc-kr";
    case 950:
        return "big5";
    case 65001:
        return "utf-8";
    default:
        return std::string();
    }
}

bool WriteGalleryPage(platform::OutputFile& out, const PageContent& page,
                      const platform::Services& services, GalleryMarker* marker) {
    // Every file's size and time first: the head counts the tiles. A file gone since it was
    // listed gets none.
    std::vector<Tile> tiles;
    tiles.reserve(static_cast<size_t>(page.count));
    std::string path = page.imageDirectory;
    const size_t base = path.size();
    for (int i = 0; i < page.count; ++i) {
        path.resize(base);
        path += (*page.names)[static_cast<size_t>(i)];
        Tile tile{static_cast<size_t>(i), 0, {}};
        if (services.fileSystem->FileInfo(path, tile.size, tile.modified)) tiles.push_back(tile);
    }
    GalleryWriter writer(page, services);
    const platform::LocalTime today = services.clock->Now();
    // A folder of more tiles than a page holds gets further pages in its thumbnail folder, and
    // for the viewer what each page holds (a page away from its images stays one).
    size_t count = 1;
    const std::string folder = page.imageDirectory + kThumbnailFolderName + "\\";
    platform::FileSystem& fs = *services.fileSystem;
    if (tiles.size() > kGalleryPageTiles && !page.absoluteLinks) {
        count = (tiles.size() + kGalleryPageTiles - 1) / kGalleryPageTiles;
        for (size_t k = 1; k <= count && count > 1; ++k) {
            const bool ok =
                (k == 1 || WriteWhole(fs, folder + PageFileName(k, ".htm"),
                                      [&](platform::OutputFile& o) {
                                          return writer.Write(o, tiles, today, k, count);
                                      })) &&
                WriteWhole(fs, folder + PageFileName(k, ".js"), [&](platform::OutputFile& o) {
                    return writer.WriteViewerData(o, tiles, k);
                });
            if (!ok) count = 1;  // then the whole folder on one page
        }
    }
    if (!page.absoluteLinks) RemoveFurtherPages(fs, folder, count, count > 1 ? count : 0);
    if (!writer.Write(out, tiles, today, 1, count)) return false;
    if (marker) *marker = writer.Marker();
    return true;
}

}  // namespace corvane::index
