#include "index/page_file.h"

#include <cstdint>
#include <memory>
#include <string_view>

#include "identity.h"
#include "index/page_text.h"
#include "index/page_writer.h"
#include "index/thumbnail_box.h"
#include "platform/temporary_name.h"

namespace corvane::index {

PageContent MakePageContent(const FileList& list, const std::string& directoryPath,
                            const PageOptions& options) {
    PageContent page;
    page.directoryPath = directoryPath;
    page.imageDirectory = ImageDirectory(directoryPath);
    page.fileUrlPrefix = FileUrlPrefix(page.imageDirectory);
    page.generatorText = GeneratorText();
    page.typePattern = list.Pattern();
    page.names = &list.Names();
    page.count = list.Count();
    page.options = options;
    page.thumbnailBox = BoxFromOptions(options);
    page.temporaries = &list.Temporaries();
    return page;
}

std::string PagePath(const std::string& directoryPath) {
    return ImageDirectory(directoryPath) + identity::kPageFileName;
}

namespace {

// Days from 1970-01-01 to a date of the proleptic Gregorian calendar.
int64_t DaysFromCivil(int64_t y, int64_t m, int64_t d) {
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

int64_t Seconds(const platform::LocalTime& t) {
    return DaysFromCivil(t.year, t.month, t.day) * 86400 + t.hour * 3600 + t.minute * 60 + t.second;
}

// The temporary pages of the folder the page goes into that no run can still be writing.
void RemoveStaleTemporaryPages(const std::string& pagePath, const PageContent& page,
                               const platform::Services& services) {
    if (!page.temporaries || page.temporaries->empty() || !services.clock ||
        pagePath != page.imageDirectory + identity::kPageFileName)
        return;
    const platform::LocalTime now = services.clock->Now();
    platform::FileSystem& fs = *services.fileSystem;
    for (const std::string& name : *page.temporaries) {
        std::string_view made;
        if (!platform::IsTemporaryName(name, made) || made != identity::kPageFileName) continue;
        const std::string path = page.imageDirectory + name;
        int64_t size = 0;
        platform::LocalTime modified;
        if (fs.FileInfo(path, size, modified) && IsStaleTemporary(modified, now))
            fs.RemoveFile(path);
    }
}

}  // namespace

bool IsStaleTemporary(const platform::LocalTime& modified, const platform::LocalTime& now) {
    return Seconds(now) - Seconds(modified) > 24 * 60 * 60;
}

PageFileResult WritePageFile(const std::string& pagePath, const PageContent& page,
                             const platform::Services& services,
                             std::optional<GalleryMarker>* marker) {
    if (marker) marker->reset();
    RemoveStaleTemporaryPages(pagePath, page, services);
    // The page is written beside its final place and replaces an earlier one only when complete,
    // so a failure at any point leaves the earlier page as it was.
    std::unique_ptr<platform::OutputFile> out = services.fileSystem->CreateReplacing(pagePath);
    if (!out) return PageFileResult::kNotCreated;
    std::optional<GalleryMarker> written;
    try {
        if (!WritePage(*out, page, services, &written)) return PageFileResult::kWriteFailed;
    } catch (const Failure&) {
        return PageFileResult::kWriteFailed;
    }
    if (out->Commit()) {
        if (marker) *marker = std::move(written);
        return PageFileResult::kWritten;
    }
    return out->ReplaceRefused() ? PageFileResult::kReplaceRefused : PageFileResult::kWriteFailed;
}

}  // namespace corvane::index
