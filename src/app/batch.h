// The batch mode: "corvane /index [/s] [/t gif,jpg,png] [/h PIXELS] [/w PIXELS] FOLDER...".
// It writes the page of every named folder (and with /s of every folder below it) with the
// window's page code and rules, but opens no window, reads and writes no setting and opens
// nothing in the browser. It reports each folder in one line; the entry point supplies where the
// lines go (a console, a redirected handle).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "index/page_file.h"
#include "platform/platform.h"

namespace corvane::app {

enum BatchExit : int {
    kExitOk = 0,            // every page was written
    kExitSkipped = 1,       // at least one folder was skipped for a failure
    kExitBadArguments = 2,  // nothing was done
    kExitInterrupted = 3,   // stopped early (Ctrl+C, the console closed, the session ended)
};

// The words of a command line. Blanks separate words outside double quotes; the quotes group a
// word and are dropped. A backslash is always itself, so "C:\My Pictures\" stays one folder (no
// folder name can hold a double quote).
std::vector<std::string> SplitCommandLine(const std::string& text);

// Whether the text after the program's name asks for the batch mode instead of the window: its
// first word is one of the batch switches (/index, /?, /s, /t, /h, /w, in any case). Anything
// else, a folder path starting with "/" included, keeps opening the window.
bool IsBatchCommand(const std::string& argumentText);

struct BatchCommand {
    bool usage = false;    // "/?": show the usage and do nothing else
    bool recurse = false;  // /s
    bool gif = true, jpg = true, png = true;  // /t; all three unless given
    index::PageOptions pixels;                // /h and /w; Full unless given
    std::vector<std::string> folders;         // as given
};

// Reads a batch command line. False with a one-line message in `error` when it is not one that
// can be carried out: an unknown switch (a lone "/" among them), a switch without its value or
// given twice, a bad type or pixel value, no /index, or no folder.
bool ParseBatchCommand(const std::string& argumentText, BatchCommand& command,
                       std::string& error);

// The usage text, lines separated by "\n".
std::string BatchUsage();

// A folder argument as a full path in the form the window's folder list gives it: relative
// forms resolve against the working location ("pics", "\pics", "D:pics"), "/" becomes "\", "."
// and ".." are resolved, the drive letter is upper case, and there is no trailing backslash but
// at a root. Empty when it names no folder on a drive (a network path "\\server\share").
std::string ResolveFolder(const std::string& text, platform::WorkingLocation& location);

// Where the report goes: UTF-8 lines without line ends.
class BatchOutput {
public:
    virtual ~BatchOutput() = default;
    virtual void Line(const std::string& text) = 0;       // the report
    virtual void ErrorLine(const std::string& text) = 0;  // a bad command line
};

// Whether the run has been asked to stop. It may turn true at any moment, from another thread.
using StopRequested = std::function<bool()>;

// Runs a whole batch command line and gives the exit code. Uses the services' file system,
// working location (read only), clock, regional settings, code page and collation, and nothing
// else. Once `stopRequested` says so, the page being written is abandoned (its writer removes
// its temporary file; the earlier page stays), nothing more is written, and the run reports the
// folder it stopped at and gives kExitInterrupted. A page whose commit had begun is complete
// and counts as written.
int RunBatch(const std::string& argumentText, const platform::Services& services,
             BatchOutput& output, const StopRequested& stopRequested = {});

}  // namespace corvane::app
