// The batch mode's command line: "corvane /index [/s] [/thumbs] [/t gif,jpg,png] [/h PIXELS]
// [/w PIXELS] FOLDER...", read into a BatchCommand, and the folders it names resolved to full paths.
#pragma once

#include <string>
#include <vector>

#include "index/page_request.h"
#include "platform/platform.h"

namespace corvane::app {

// The words of a command line. Blanks separate words outside double quotes; the quotes group a
// word and are dropped. A backslash is always itself, so "C:\My Pictures\" stays one folder (no
// folder name can hold a double quote).
std::vector<std::string> SplitCommandLine(const std::string& text);

// Whether the text after the program's name asks for the batch mode instead of the window: its
// first word is one of the batch switches (/index, /?, /s, /t, /h, /w, /thumbs, in any case). Anything
// else, a folder path starting with "/" included, keeps opening the window.
bool IsBatchCommand(const std::string& argumentText);

struct BatchCommand {
    bool usage = false;                       // "/?": show the usage and do nothing else
    bool recurse = false;                     // /s
    bool gif = true, jpg = true, png = true;  // /t; all three unless given
    // /h and /w (Full unless given) in its options; /thumbs (thumbnail pages, in the box /h and
    // /w give) sets its thumbnails.
    index::PageRequest page;
    std::vector<std::string> folders;  // as given
};

// Reads a batch command line. False with a one-line message in `error` when it is not one that
// can be carried out: an unknown switch (a lone "/" among them), a switch without its value or
// given twice, a bad type or pixel value, no /index, or no folder.
bool ParseBatchCommand(const std::string& argumentText, BatchCommand& command, std::string& error);

// The usage text, lines separated by "\n".
std::string BatchUsage();

// A folder argument as a full path in the form the window's folder list gives it: relative
// forms resolve against the working location ("pics", "\pics", "D:pics"), "/" becomes "\", "."
// and ".." are resolved, the drive letter is upper case, and there is no trailing backslash but
// at a root ("C:\", "\\server\share\"). A share's folder ("\\server\share\dir") is taken as
// it is named. Empty when a network path names no share folder ("\\server" alone, or the
// system's own forms "\\?\..." and "\\.\...").
std::string ResolveFolder(const std::string& text, platform::WorkingLocation& location);

}  // namespace corvane::app
