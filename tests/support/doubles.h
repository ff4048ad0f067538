// Recording doubles for the platform services that tests must observe or steer: the shell, the
// help viewer, message boxes, the clock, the settings store, the documents folder and the
// process.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "platform/platform.h"

namespace corvane::testing {

struct ShellCall {
    uintptr_t owner;
    std::string operation, file, parameters, workingDirectory;
    int show;
};

class RecordingShell : public platform::Shell {
public:
    std::vector<ShellCall> calls;
    bool fail = false;             // the text is no path: nothing is tried or recorded
    platform::ShellResult result;  // what each recorded call gives
    platform::ShellResult Open(uintptr_t owner, const std::string& operation,
                               const std::string& file, const std::string& parameters,
                               const std::string& workingDirectory, int show) override {
        if (fail) {
            platform::ShellResult invalid;
            invalid.outcome = platform::ShellResult::Outcome::kInvalidPath;
            return invalid;
        }
        calls.push_back({owner, operation, file, parameters, workingDirectory, show});
        return result;
    }
};

struct HelpCall {
    std::string file;
    int32_t context;
    int16_t command;
};

class RecordingHelp : public platform::HelpViewer {
public:
    std::vector<HelpCall> calls;
    void Show(uintptr_t, const std::string& file, int32_t context, int16_t command) override {
        calls.push_back({file, context, command});
    }
};

struct MessageCall {
    std::string text;
    int style;
    std::string title;
};

class RecordingDialogs : public platform::Dialogs {
public:
    std::vector<MessageCall> calls;
    int MessageBox(uintptr_t, const std::string& text, int style,
                   const std::string& title) override {
        calls.push_back({text, style, title});
        return 1;  // IDOK
    }
};

class FixedClock : public platform::Clock {
public:
    platform::LocalTime now{2003, 3, 3, 9, 30, 15};
    platform::LocalTime Now() override { return now; }
};

// In-memory settings store that records every write and can refuse chosen keys.
class MemorySettings : public platform::SettingsStore {
public:
    using Key = std::tuple<std::string, std::string, std::string>;
    std::map<Key, std::string> values;
    std::vector<std::pair<Key, std::string>> writes;
    std::vector<Key> refused;  // writes to these keys fail
    std::string Read(const std::string& app, const std::string& section, const std::string& key,
                     const std::string& defaultValue) override {
        auto it = values.find({app, section, key});
        return it == values.end() ? defaultValue : it->second;
    }
    bool Write(const std::string& app, const std::string& section, const std::string& key,
               const std::string& value) override {
        Key k{app, section, key};
        for (const Key& r : refused)
            if (r == k) return false;
        values[k] = value;
        writes.push_back({k, value});
        return true;
    }
};

class FixedDocuments : public platform::DocumentsFolder {
public:
    std::string path = "C:\\Users\\me\\Documents";
    bool fail = false;
    bool Find(std::string& out) override {
        if (fail) return false;
        out = path;
        return true;
    }
};

// Thrown by FakeProcess::ExitNow so a test can see that the process would have ended.
struct ProcessEnded {
    int code;
};

class FakeProcess : public platform::Process {
public:
    std::string argument;
    std::string programDirectory = "C:\\Program Files\\Corvane";
    int pendingEventRuns = 0;
    std::string Argument() override { return argument; }
    std::string ProgramDirectory() override { return programDirectory; }
    // Called as the process would end, before anything unwinds.
    std::function<void()> onExit;
    void ProcessPendingEvents() override { ++pendingEventRuns; }
    [[noreturn]] void ExitNow(int code) override {
        if (onExit) onExit();
        throw ProcessEnded{code};
    }
};

}  // namespace corvane::testing
