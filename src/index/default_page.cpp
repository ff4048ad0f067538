/*
 * Composes the page a line at a time in one string and sends each line through the system code
 * page to the output. WriteDefaultPage fills LineWriter's line through a reference, and End()
 * encodes, writes and empties it, so a line must be ended before the next is begun. Title,
 * generator and heading come first, then a block per file, then the closing tags. The output is
 * never committed here; that is left to the caller.
 */
#include "index/default_page.h"

#include "identity.h"
#include "index/formats.h"
#include "index/page_text.h"

namespace corvane::index {

namespace {

// Keeps references only, so the output and the code page must outlive it.
class LineWriter {
public:
    LineWriter(platform::OutputFile& out, platform::CodePage& codePage)
        : out_(out), codePage_(codePage) {}
    // The line being composed; End() encodes it, adds CR LF and writes it.
    std::string line;
    bool End() {
        line += "\r\n";
        const bool ok = out_.Write(codePage_.Encode(line));
        // Emptied even after a failed write, so no text carries over into the next line.
        line.clear();
        return ok;
    }

private:
    platform::OutputFile& out_;
    platform::CodePage& codePage_;
};

}  // namespace

bool WriteDefaultPage(platform::OutputFile& out, const PageContent& page,
                      const platform::Services& services) {
    const platform::Separators seps = services.regional->Get();
    LineWriter w(out, *services.codePage);
    std::string& line = w.line;

    line += "<HTML><HEAD><TITLE> ";
    line += identity::kProductName;
    line += " - Image Files from ";
    line += page.directoryPath;
    line += "</TITLE>";
    if (!w.End()) return false;

    line += "<META NAME=\"Generator\" content=\"";
    line += page.generatorText;
    line += "\"></HEAD><BODY>";
    if (!w.End()) return false;

    line += "<H4>";
    line += page.imageDirectory;
    line += page.typePattern;
    line += " &nbsp;&nbsp;&nbsp; Image files  on ";
    line += FormatDate(services.clock->Now(), seps);
    line += "</H4><P>";
    if (!w.End()) return false;

    std::string path = page.imageDirectory;
    const size_t base = path.size();
    for (int i = 0; i < page.count; ++i) {
        const std::string& name = (*page.names)[static_cast<size_t>(i)];
        // Cuts the path back to the folder and puts the next name after it directly, so
        // imageDirectory must already end with its separator.
        path.resize(base);
        path += name;
        int64_t size = 0;
        platform::LocalTime modified;
        // Asked before anything is added to the line, so a skipped file leaves no half-made entry
        // behind.
        if (!services.fileSystem->FileInfo(path, size, modified)) continue;  // gone since listed

        // The entry's three lines go out together: one encoding and one write instead of three.
        line += "<HR>\r\n";
        line += name;
        line += "&nbsp;&nbsp;&nbsp; ";
        AppendGroupThousands(line, size, seps.thousands);
        line += " Bytes &nbsp;&nbsp;&nbsp; ";
        AppendDateTime(line, modified, seps);
        line += "<BR>\r\n";
        line += "<IMG SRC= \"";
        line += page.fileUrlPrefix;
        AppendUrlText(line, name);
        line += '"';
        if (page.options.heightChosen) {
            line += " HEIGHT=\"";
            AppendAttributeText(line, page.options.heightText);
            line += '"';
        }
        if (page.options.widthChosen) {
            line += " WIDTH=\"";
            AppendAttributeText(line, page.options.widthText);
            line += '"';
        }
        line += '>';
        if (!w.End()) return false;
    }

    line += "</P></BODY></HTML>";
    return w.End();
}

}  // namespace corvane::index
