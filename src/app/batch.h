// The batch mode: "corvane /index [/s] [/t gif,jpg,png] [/h PIXELS] [/w PIXELS] FOLDER...".
// It writes the page of every named folder (and with /s of every folder below it) with the
// window's page code and rules, but opens no window, reads and writes no setting and opens
// nothing in the browser. It reports each folder in one line; the entry point supplies where the
// lines go (a console, a redirected handle).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "app/batch_command.h"
#include "platform/platform.h"

namespace corvane::app {

enum BatchExit : int {
    kExitOk = 0,            // every page was written
    kExitSkipped = 1,       // at least one folder was skipped for a failure
    kExitBadArguments = 2,  // nothing was done
    kExitInterrupted = 3,   // stopped early (Ctrl+C, the console closed, the session ended)
};

// Where the report goes: UTF-8 lines without line ends.
class BatchOutput {
public:
    virtual ~BatchOutput() = default;
    virtual void Line(const std::string& text) = 0;       // the report
    virtual void ErrorLine(const std::string& text) = 0;  // a bad command line
    // A console shows a folder's progress in one line rewritten in place; a file or a pipe
    // gets the report alone.
    virtual bool ShowsProgress() const { return false; }
    // Replaces the progress line; an empty text clears it. Asked only where ShowsProgress().
    virtual void Progress(const std::string& text) { (void)text; }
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
