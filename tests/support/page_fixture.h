// Pieces shared by the page tests that run natively and under Wine, so both compare against
// the same expected bytes.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include "identity.h"
#include "index/page_writer.h"

namespace corvane::testing {

// The lines joined, each ended by CR LF.
inline std::string Lines(std::initializer_list<std::string> lines) {
    std::string out;
    for (const std::string& l : lines) out += l + "\r\n";
    return out;
}

// Page values for a directory, a pattern and the listed names.
inline index::PageContent Content(const std::string& dir, const std::string& pattern,
                                  const std::vector<std::string>& names) {
    index::PageContent page;
    page.directoryPath = dir;
    page.imageDirectory = index::ImageDirectory(dir);
    page.fileUrlPrefix = index::FileUrlPrefix(page.imageDirectory);
    page.generatorText = index::GeneratorText();
    page.typePattern = pattern;
    page.names = &names;
    page.count = static_cast<int>(names.size());
    return page;
}

inline const std::string kGenerator =
    "<META NAME=\"Generator\" content=\"Corvane Ver 2.9.47 " CORVANE_WEB_ADDRESS
    "\"></HEAD><BODY>";

}  // namespace corvane::testing
