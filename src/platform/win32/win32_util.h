// Small helpers shared by the Win32 platform sources.
#pragma once

#include <windows.h>

#include <string>

#include "platform/platform.h"
#include "platform/win32/text.h"

namespace corvane::platform::win32 {

// A drive without a medium must fail at once instead of asking the user to insert a disk.
class QuietDriveErrors {
public:
    // XP has no GetErrorMode: the old mode is read by setting one, and kept alongside ours.
    QuietDriveErrors() : old_(SetErrorMode(SEM_FAILCRITICALERRORS)) {
        SetErrorMode(old_ | SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    }
    ~QuietDriveErrors() { SetErrorMode(old_); }
    QuietDriveErrors(const QuietDriveErrors&) = delete;
    QuietDriveErrors& operator=(const QuietDriveErrors&) = delete;

private:
    UINT old_;
};

inline LocalTime ToLocalTime(const SYSTEMTIME& st) {
    LocalTime t;
    t.year = st.wYear;
    t.month = st.wMonth;
    t.day = st.wDay;
    t.hour = st.wHour;
    t.minute = st.wMinute;
    t.second = st.wSecond;
    return t;
}

// A file time (UTC) as local time, the way Explorer of the day showed it.
inline LocalTime FileTimeToLocal(const FILETIME& utc) {
    FILETIME local;
    SYSTEMTIME st;
    if (!FileTimeToLocalFileTime(&utc, &local) || !FileTimeToSystemTime(&local, &st))
        return LocalTime{};
    return ToLocalTime(st);
}

// Strict conversion for paths handed to the system: malformed text names nothing.
inline std::wstring PathToWide(const std::string& path) {
    std::wstring w;
    if (!Utf8ToWide(path, w)) throw Failure(path);
    return w;
}

}  // namespace corvane::platform::win32
