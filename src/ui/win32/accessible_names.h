// Names and descriptions that screen readers and other accessibility tools read for a window,
// beyond what the window's own text tells them. The view gives them through this interface, so
// that tests can record what it gives.
#pragma once

#include <windows.h>

#include <string>

struct IAccPropServices;

namespace corvane::ui::win32 {

class AccessibleNames {
public:
    virtual ~AccessibleNames() = default;
    // `window` is read as `name`; `description` (may be empty) is what it is for.
    virtual void Give(HWND window, const std::wstring& name, const std::wstring& description) = 0;
    // Takes back what Give gave `window`; called before the window is destroyed.
    virtual void TakeBack(HWND window) = 0;
};

// Dynamic annotation through oleacc's IAccPropServices (Windows XP and later). It lives on the
// window's thread and initializes COM there for as long as it lives. Where oleacc or COM is
// missing it gives nothing and the window works as before.
class OleaccNames final : public AccessibleNames {
public:
    OleaccNames();
    ~OleaccNames() override;
    OleaccNames(const OleaccNames&) = delete;
    OleaccNames& operator=(const OleaccNames&) = delete;

    void Give(HWND window, const std::wstring& name, const std::wstring& description) override;
    void TakeBack(HWND window) override;

    // Whether the annotation service could be reached at all.
    bool Available() const { return services_ != nullptr; }

private:
    bool comStarted_ = false;
    IAccPropServices* services_ = nullptr;
};

}  // namespace corvane::ui::win32
