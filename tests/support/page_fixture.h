// Pieces shared by the page tests that run natively and under Wine, so both compare against
// the same expected bytes.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include "identity.h"
#include "index/page_text.h"
#include "index/page_writer.h"
#include "platform/platform.h"

namespace corvane::testing {

// A page file in memory; its writes can be made to fail.
class MemoryOutput : public platform::OutputFile {
public:
    std::string bytes;
    int writesLeft = -1;  // fail every write after this many; -1 never
    bool Write(std::string_view b) override {
        if (writesLeft == 0) return false;
        if (writesLeft > 0) --writesLeft;
        bytes.append(b);
        return true;
    }
    bool Commit() override { return true; }
};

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
    "<META NAME=\"Generator\" content=\"Corvane Ver 2.9.47 " CORVANE_WEB_ADDRESS "\"></HEAD><BODY>";

// The page for C:\Photos, all three types, built on 3 March 2003 (US settings), holding sky.gif
// (12,345 bytes, changed 1 March 2003 14:05:09), height "120" in pixels, width full.
inline const std::string kSkyPage = Lines(
    {"<HTML><HEAD><TITLE> Corvane - Image Files from C:\\Photos</TITLE>", kGenerator,
     "<H4>C:\\Photos\\*.gif;*.jpg;*.png &nbsp;&nbsp;&nbsp; Image files  on "
     "03/03/2003</H4><P>",
     "<HR>", "sky.gif&nbsp;&nbsp;&nbsp; 12,345 Bytes &nbsp;&nbsp;&nbsp; 03/01/2003 14:05:09<BR>",
     "<IMG SRC= \"file:///C|\\Photos\\sky.gif\" HEIGHT=\"120\">", "</P></BODY></HTML>"});

}  // namespace corvane::testing
