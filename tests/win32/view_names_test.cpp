// The names screen readers say for the real window's controls: every control the keyboard can
// reach is given a name of its own, the model's, and the names are taken back before the
// window goes. Wine's oleacc reads window text only, so what the view gives is recorded.
#include <windows.h>
#include <objbase.h>

#include <cwctype>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/win32/text.h"
#include "ui/win32/accessible_names.h"
#include "win32/view_fixture.h"

namespace corvane::testing {
namespace {


std::wstring Folded(std::wstring s) {
    for (wchar_t& ch : s) ch = static_cast<wchar_t>(std::towlower(ch));
    return s;
}

// The window's own controls that Tab reaches, and the other options of a reached option's
// group, which the arrow keys reach: visible ones, enabled or not (a screen reader still
// reads a disabled box).
std::vector<HWND> Focusable(HWND window) {
    struct Found {
        HWND window;
        std::vector<HWND> stops;
    } found{window, {}};
    EnumChildWindows(
        window,
        [](HWND child, LPARAM lp) -> BOOL {
            auto& f = *reinterpret_cast<Found*>(lp);
            if (GetParent(child) == f.window && IsWindowVisible(child) &&
                (GetWindowLongW(child, GWL_STYLE) & WS_TABSTOP))
                f.stops.push_back(child);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&found));
    std::vector<HWND> all;
    std::set<HWND> seen;
    for (HWND stop : found.stops) {
        HWND h = stop;
        do {
            if (seen.insert(h).second) all.push_back(h);
            h = GetNextDlgGroupItem(window, h, FALSE);
        } while (h && h != stop && all.size() < 100);
    }
    return all;
}

std::string Describe(HWND h) {
    wchar_t cls[64] = {}, text[256] = {};
    GetClassNameW(h, cls, 64);
    GetWindowTextW(h, text, 256);
    return Narrow(cls) + " \"" + Narrow(text) + "\"";
}

class ViewNames : public ViewFixture {};

TEST_F(ViewNames, EveryControlTheKeyboardReachesIsGivenANameOfItsOwn) {
    const std::vector<HWND> focusable = Focusable(Window());
    ASSERT_FALSE(focusable.empty());
    std::map<std::wstring, HWND> owners;
    int radios = 0;
    for (HWND h : focusable) {
        if ((GetWindowLongW(h, GWL_STYLE) & BS_TYPEMASK) == BS_AUTORADIOBUTTON) ++radios;
        const auto it = spokenNames.given.find(h);
        if (it == spokenNames.given.end()) {
            ADD_FAILURE() << Describe(h) << " has no name";
            continue;
        }
        EXPECT_FALSE(it->second.name.empty()) << Describe(h);
        const auto [at, fresh] = owners.emplace(Folded(it->second.name), h);
        EXPECT_TRUE(fresh) << Describe(h) << " and " << Describe(at->second)
                           << " are both called \"" << Narrow(it->second.name) << "\"";
    }
    // Both options of each frame, not only the one that takes Tab.
    EXPECT_EQ(radios, 4);

    // Each name is the one the design gives its control, with its description.
    for (const ui::Control* c : model->AllControls()) {
        HWND h = PeerOf(*c);
        if (!h || c->accessibleName.empty()) continue;
        ASSERT_TRUE(spokenNames.given.count(h)) << c->Name();
        EXPECT_EQ(spokenNames.given[h].name, Widen(c->accessibleName)) << c->Name();
        EXPECT_EQ(spokenNames.given[h].description, Widen(c->accessibleDescription)) << c->Name();
    }
}

TEST_F(ViewNames, NamesAreTakenBackWhileTheControlsStillExist) {
    // The window destroyed as Windows destroys it, and the view ended with its window.
    for (const bool destroyFirst : {true, false}) {
        SCOPED_TRACE(destroyFirst ? "window destroyed" : "view ended");
        Restart();
        const std::map<HWND, RecordingNames::Given> given = spokenNames.given;
        ASSERT_FALSE(given.empty());
        spokenNames.takenBack.clear();
        if (destroyFirst) DestroyWindow(Window());
        view.reset();
        std::map<HWND, int> times;
        for (const auto& t : spokenNames.takenBack) {
            ++times[t.window];
            EXPECT_TRUE(t.windowExisted);
        }
        for (const auto& [h, g] : given) EXPECT_EQ(times[h], 1) << Narrow(g.name);
        EXPECT_EQ(times.size(), given.size());
        EXPECT_TRUE(spokenNames.given.empty());
    }
}

// The real annotation service: COM started on the thread for as long as it lives and ended
// with it, leaving a thread that had COM already as it was.
TEST(OleaccNames, ReachesTheServiceAndLeavesTheThreadsComAsItWas) {
    enum class Before { None, SingleThreaded, MultiThreaded };
    for (const Before before : {Before::None, Before::SingleThreaded, Before::MultiThreaded}) {
        SCOPED_TRACE(static_cast<int>(before));
        bool available = false;
        HRESULT after = E_FAIL;
        std::thread([&] {
            if (before == Before::SingleThreaded) CoInitialize(nullptr);
            if (before == Before::MultiThreaded) CoInitializeEx(nullptr, COINIT_MULTITHREADED);
            HWND box = CreateWindowExW(0, L"LISTBOX", L"", WS_OVERLAPPED, 0, 0, 50, 50, nullptr,
                                       nullptr, GetModuleHandleW(nullptr), nullptr);
            {
                ui::win32::OleaccNames names;
                available = names.Available();
                names.Give(box, L"Files", L"These images are included in the list");
                names.TakeBack(box);
            }
            DestroyWindow(box);
            // S_OK: COM had ended on the thread; S_FALSE: it was still on, in that apartment.
            after = before == Before::MultiThreaded ? CoInitializeEx(nullptr, COINIT_MULTITHREADED)
                                                    : CoInitialize(nullptr);
            CoUninitialize();
            if (before != Before::None) CoUninitialize();
        }).join();
        EXPECT_TRUE(available);
        EXPECT_EQ(after, before == Before::None ? S_OK : S_FALSE);
    }
}

}  // namespace
}  // namespace corvane::testing
