// The buffering and the commit rules shared by the platforms' replacing output files: text is
// collected in large pieces, the first failure sticks, and nothing is written after a commit.
// A platform supplies only the two system steps.
#pragma once

#include <string>
#include <string_view>

#include "platform/platform.h"

namespace corvane::platform {

class BufferedOutputFile : public OutputFile {
public:
    bool Write(std::string_view bytes) final {
        if (failed_ || committed_) return false;
        if (buffer_.size() + bytes.size() > kBufferSize && !Flush()) return false;
        if (bytes.size() >= kBufferSize) return Through(bytes.data(), bytes.size());
        buffer_.append(bytes.data(), bytes.size());
        return true;
    }

    bool Commit() final {
        if (failed_ || committed_) return false;
        if (!Flush()) return false;
        if (!CloseAndReplace()) return Fail();
        committed_ = true;
        return true;
    }

    bool ReplaceRefused() const final { return refused_; }

protected:
    BufferedOutputFile() { buffer_.reserve(kBufferSize); }
    // Writes every byte to the temporary file; false on any failure.
    virtual bool WriteThrough(const char* data, size_t size) = 0;
    // Closes the temporary file and moves it over the target. A platform calls RefuseReplace
    // before returning false when the target itself would not be replaced.
    virtual bool CloseAndReplace() = 0;
    bool Committed() const { return committed_; }
    void RefuseReplace() { refused_ = true; }

private:
    static constexpr size_t kBufferSize = 64 * 1024;

    bool Fail() {
        failed_ = true;
        return false;
    }
    bool Through(const char* data, size_t size) { return WriteThrough(data, size) || Fail(); }
    bool Flush() {
        if (buffer_.empty()) return true;
        const bool ok = Through(buffer_.data(), buffer_.size());
        buffer_.clear();
        return ok;
    }

    std::string buffer_;
    bool failed_ = false;
    bool committed_ = false;
    bool refused_ = false;
};

}  // namespace corvane::platform
