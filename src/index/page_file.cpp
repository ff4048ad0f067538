#include "index/page_file.h"

#include <memory>

#include "identity.h"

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
    return page;
}

std::string PagePath(const std::string& directoryPath) {
    return ImageDirectory(directoryPath) + identity::kPageFileName;
}

PageFileResult WritePageFile(const std::string& pagePath, const PageContent& page,
                             const platform::Services& services) {
    // The page is written beside its final place and replaces an earlier one only when complete,
    // so a failure at any point leaves the earlier page as it was.
    std::unique_ptr<platform::OutputFile> out = services.fileSystem->CreateReplacing(pagePath);
    if (!out) return PageFileResult::kNotCreated;
    try {
        if (!WritePage(*out, page, services)) return PageFileResult::kWriteFailed;
    } catch (const Failure&) {
        return PageFileResult::kWriteFailed;
    }
    if (out->Commit()) return PageFileResult::kWritten;
    return out->ReplaceRefused() ? PageFileResult::kReplaceRefused : PageFileResult::kWriteFailed;
}

}  // namespace corvane::index
