// Ending a batch run early. Ctrl+C, Ctrl+Break and the console closing arrive as console control
// events; logging off and shutting down reach a program that uses windows only as
// WM_ENDSESSION, so the run keeps a hidden top-level window of its own for them (a message-only
// window is not told). Both arrive on threads of their own while the run goes on: the request
// is a flag the run reads between folders and at each write, and the handler then waits until
// the page being written has dropped its temporary file, or has completed a commit already
// under way. The handler never touches the file itself.
#pragma once

#include <atomic>

namespace corvane::platform::win32 {

class Interruption {
public:
    // Becomes the process's interruption: temporary files created from now on register with it.
    Interruption();
    ~Interruption();
    Interruption(const Interruption&) = delete;
    Interruption& operator=(const Interruption&) = delete;

    // Installs the console handler and creates the hidden window, with a thread of its own that
    // pumps its messages.
    void Listen();

    bool Requested() const { return requested_.load(); }

    // Asks the run to stop and waits until no temporary file is open. With `processEnds` (the
    // console closing, the session ending) it then keeps the caller waiting for a while, since
    // the system ends the process once the handler returns: the run ends it first, with its own
    // exit code.
    void Request(bool processEnds);

    // The hidden window's class and title, by which the system (and a test) finds it.
    static constexpr const wchar_t* kWindowClass = L"CorvaneBatchRun";
    static constexpr const wchar_t* kWindowTitle = L"Corvane /index";

private:
    friend class LiveTempFile;
    void Opened();
    void Closed();

    struct Impl;
    Impl* impl_;
    std::atomic<bool> requested_{false};
};

// Held by a temporary file for as long as it exists. Where no interruption is set up (the window)
// it does nothing.
class LiveTempFile {
public:
    LiveTempFile();
    ~LiveTempFile();
    LiveTempFile(const LiveTempFile&) = delete;
    LiveTempFile& operator=(const LiveTempFile&) = delete;

    // True once the run is to stop: the file then writes nothing more and, destroyed
    // uncommitted, removes itself.
    bool Interrupted() const { return owner_ && owner_->Requested(); }

private:
    Interruption* owner_;
};

}  // namespace corvane::platform::win32
