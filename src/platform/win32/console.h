// Lines for whoever started the program, from a program built for the window (GUI subsystem):
// written to the standard handles when they lead to a file or a pipe (a redirection in a batch
// file, a scheduled task's log), else to the console of the parent process (the command
// prompt), else nowhere.
#pragma once

#include <string>
#include <string_view>

namespace corvane::platform::win32 {

class ConsoleLines {
public:
    // Looks at the standard handles and attaches to the parent's console for those that lead
    // nowhere.
    ConsoleLines();
    ConsoleLines(const ConsoleLines&) = delete;
    ConsoleLines& operator=(const ConsoleLines&) = delete;

    // One UTF-8 line, given without its line end.
    void Out(std::string_view line) {
        if (progressWidth_ > 0) OutProgress(std::string_view());
        Write(out_, line);
    }
    void Err(std::string_view line) { Write(err_, line); }
    // Whether the report goes to a console (not a file or a pipe).
    bool OutIsConsole() const { return out_.handle && out_.console; }
    // On a console: rewrites the line under the cursor in place (cut to the console's width),
    // an empty text clearing it. Nowhere else.
    void OutProgress(std::string_view text);

    // The code page of lines written to a file or a pipe: the console's output code page, the
    // OEM code page without a console (what the command prompt's own output uses, so a log
    // that mixes both reads alike).
    unsigned CodePage() const { return codePage_; }

    // A line as bytes in `codePage`, with CR LF; what the code page cannot hold becomes "?"
    // (no look-alike: "é" is not written as "e").
    static std::string Encode(std::string_view line, unsigned codePage);

private:
    struct Stream {
        void* handle = nullptr;
        bool console = false;  // a console: written as UTF-16, whatever the code page
    };
    void Write(const Stream& s, std::string_view line);

    Stream out_, err_;
    unsigned codePage_ = 0;
    size_t progressWidth_ = 0;  // characters of the progress line now shown
};

}  // namespace corvane::platform::win32
