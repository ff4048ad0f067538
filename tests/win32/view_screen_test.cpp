// Where the window comes up: a stored place off every screen is brought back, a stored size
// larger than the screen shrinks to it, and every other stored place stays exactly as stored.
#include "win32/view_fixture.h"

#include <cmath>
#include <map>
#include <string>

namespace corvane::testing {
namespace {

RECT Rect(LONG left, LONG top, LONG right, LONG bottom) { return {left, top, right, bottom}; }

std::string Show(const RECT& r) {
    return "{" + std::to_string(r.left) + ", " + std::to_string(r.top) + ", " +
           std::to_string(r.right) + ", " + std::to_string(r.bottom) + "}";
}

// The rule itself, on screen layouts this machine does not have: two monitors, a gap between
// work areas, a screen smaller than the window's minimum size.
TEST(PlaceOnScreen, MovesOnlyAnUnreachableTitleBarAndShrinksOnlyWhatDoesNotFit) {
    const RECT left = Rect(0, 0, 1024, 738), right = Rect(1024, 200, 2304, 1224);
    const SIZE minimum{447, 334};
    const int title = 23;
    const struct {
        const char* what;
        RECT window;
        std::vector<RECT> workAreas;
        RECT nearest;
        RECT expected;
    } cases[] = {
        {"on the second monitor",
         Rect(1500, 300, 1947, 634),
         {left, right},
         right,
         Rect(1500, 300, 1947, 634)},
        {"title bar across both, 32 pixels on the first",
         Rect(992, 100, 1439, 434),
         {left, right},
         left,
         Rect(992, 100, 1439, 434)},
        {"31 pixels of it on the first, the rest above the second",
         Rect(993, 100, 1440, 434),
         {left, right},
         right,
         Rect(1024, 200, 1471, 534)},
        {"title bar just inside the bottom",
         Rect(10, 738 - title, 457, 1049),
         {left},
         left,
         Rect(10, 738 - title, 457, 1049)},
        {"one pixel of it below the work area",
         Rect(10, 738 - title + 1, 457, 1050),
         {left},
         left,
         Rect(10, 404, 457, 738)},
        {"far off to the left",
         Rect(-3000, 50, -2553, 384),
         {left, right},
         left,
         Rect(0, 50, 447, 384)},
        {"larger than the work area",
         Rect(100, 100, 2100, 1500),
         {left},
         left,
         Rect(0, 0, 1024, 738)},
        {"only taller, title reachable",
         Rect(100, 100, 547, 1500),
         {left},
         left,
         Rect(100, 0, 547, 738)},
        {"a screen smaller than the minimum size",
         Rect(50, 50, 1000, 900),
         {Rect(0, 0, 300, 200)},
         Rect(0, 0, 300, 200),
         Rect(0, 0, 447, 334)},
    };
    for (const auto& c : cases) {
        const RECT placed =
            ui::win32::PlaceOnScreen(c.window, c.workAreas, c.nearest, title, minimum);
        EXPECT_EQ(Show(placed), Show(c.expected)) << c.what;
    }
}

class ViewScreen : public ViewFixture {
protected:
    // Starts again with these stored twips.
    void StartWith(const std::string& left, const std::string& top,
                   const std::string& width = "6700", const std::string& height = "5000") {
        for (const auto& [key, value] : {std::pair<const char*, std::string>{"Left", left},
                                         {"Top", top},
                                         {"Width", width},
                                         {"Height", height}})
            settings.values[{"Corvane", "Settings", key}] = value;
        Restart();
    }

    RECT Placed() const {
        RECT r{};
        GetWindowRect(Window(), &r);
        return r;
    }

    static RECT WorkArea() {
        MONITORINFO info{};
        info.cbSize = sizeof info;
        GetMonitorInfoW(MonitorFromPoint({0, 0}, MONITOR_DEFAULTTOPRIMARY), &info);
        return info.rcWork;
    }

    static int TitleHeight() {
        return GetSystemMetrics(SM_CYCAPTION) + GetSystemMetrics(SM_CYFRAME) +
               GetSystemMetrics(92 /* SM_CXPADDEDBORDER */);
    }

    std::string Twips(LONG pixels) const {
        return std::to_string(static_cast<long>(pixels * view->TwipsPerPixelX()));
    }

    // Exit: the stored values as a number each.
    std::map<std::string, float> Unload() {
        SendMessageW(Window(), WM_CLOSE, 0, 0);
        view->TakeException();  // the end of the process
        std::map<std::string, float> stored;
        for (const char* key : {"Left", "Top", "Width", "Height"})
            stored[key] = std::stof(settings.values[{"Corvane", "Settings", key}]);
        return stored;
    }
};

TEST_F(ViewScreen, AWindowOffEverySideComesBackWholeOntoTheScreen) {
    const RECT work = WorkArea();
    const double tpp = view->TwipsPerPixelX();
    const struct {
        const char* what;
        std::string left, top;
        LONG RECT::*edge;  // the edge of the work area it comes to lie on
    } cases[] = {
        {"off to the left", "-30000", "1500", &RECT::left},
        {"off to the right", "100000", "1500", &RECT::right},
        {"above", "1500", "-30000", &RECT::top},
        {"below", "1500", "100000", &RECT::bottom},
        {"31 pixels of the title bar at the right", Twips(work.right - 31), "1500", &RECT::right},
        {"the title bar one pixel into the bottom edge", "1500",
         Twips(work.bottom - TitleHeight() + 1), &RECT::bottom},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        StartWith(c.left, c.top);
        const RECT r = Placed();
        EXPECT_EQ(r.*c.edge, work.*c.edge);
        // Whole, at its stored size, and the model has taken the new place.
        EXPECT_GE(r.left, work.left);
        EXPECT_GE(r.top, work.top);
        EXPECT_LE(r.right, work.right);
        EXPECT_LE(r.bottom, work.bottom);
        EXPECT_EQ(r.right - r.left, std::lround(std::ceil(6700 / tpp - 1e-6)));
        EXPECT_EQ(r.bottom - r.top, std::lround(std::ceil(5000 / tpp - 1e-6)));
        EXPECT_FLOAT_EQ(model->form.Left(), static_cast<float>(r.left * tpp));
        EXPECT_FLOAT_EQ(model->form.Top(), static_cast<float>(r.top * tpp));
        // Exit stores the place it came to, so the next start finds it too.
        // As after a move by the user, the model holds the window's pixels in twips.
        std::map<std::string, float> stored = Unload();
        EXPECT_FLOAT_EQ(stored["Left"], static_cast<float>(r.left * tpp));
        EXPECT_FLOAT_EQ(stored["Top"], static_cast<float>(r.top * tpp));
        EXPECT_FLOAT_EQ(stored["Width"], static_cast<float>((r.right - r.left) * tpp));
        EXPECT_FLOAT_EQ(stored["Height"], static_cast<float>((r.bottom - r.top) * tpp));
    }
}

TEST_F(ViewScreen, AWindowWhoseTitleBarCanBeReachedStaysExactlyAsStored) {
    const RECT work = WorkArea();
    const struct {
        const char* what;
        std::string left, top;
    } cases[] = {
        {"partly off to the left", "-3007", "1507"},
        {"32 pixels of the title bar at the right", Twips(work.right - 32), "1493"},
        {"its lower part below the screen", "1493", Twips(work.bottom - TitleHeight())},
        {"at the top edge of the work area", "1493", Twips(work.top)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        StartWith(c.left, c.top, "7003", "5011");
        EXPECT_EQ(model->form.Left(), std::stof(c.left));
        EXPECT_EQ(model->form.Top(), std::stof(c.top));
        EXPECT_EQ(model->form.Width(), 7003);
        EXPECT_EQ(model->form.Height(), 5011);
        EXPECT_EQ(Placed().left, std::lround(std::stof(c.left) / view->TwipsPerPixelX()));
        std::map<std::string, float> stored = Unload();
        EXPECT_EQ(stored["Left"], std::stof(c.left));
        EXPECT_EQ(stored["Top"], std::stof(c.top));
        EXPECT_EQ(stored["Width"], 7003);
        EXPECT_EQ(stored["Height"], 5011);
    }
}

TEST_F(ViewScreen, AWindowLargerThanTheScreenShrinksToItsWorkArea) {
    const RECT work = WorkArea();
    const double tpp = view->TwipsPerPixelX();
    StartWith("1500", "1500", "30000", "20000");
    const RECT r = Placed();
    EXPECT_EQ(Show(r), Show(work));
    EXPECT_FLOAT_EQ(model->form.Width(), static_cast<float>((work.right - work.left) * tpp));
    EXPECT_FLOAT_EQ(model->form.Height(), static_cast<float>((work.bottom - work.top) * tpp));
    // The resize rules ran for the new size: the lists laid out for the stored size would
    // reach below the window's foot.
    RECT client{};
    GetClientRect(Window(), &client);
    EXPECT_LE(ClientRectOf(PeerOf(model->filFile)).bottom, client.bottom);
    EXPECT_LE(ClientRectOf(PeerOf(model->dirDirectory)).bottom, client.bottom);
    std::map<std::string, float> stored = Unload();
    EXPECT_FLOAT_EQ(stored["Width"], static_cast<float>((work.right - work.left) * tpp));
    EXPECT_FLOAT_EQ(stored["Height"], static_cast<float>((work.bottom - work.top) * tpp));

    // Only too tall: the width and the left edge stay where the stored values put them.
    StartWith("1507", "1500", "7003", "20000");
    EXPECT_EQ(Placed().left, std::lround(1507 / tpp));
    EXPECT_EQ(Placed().right - Placed().left, std::lround(std::ceil(7003 / tpp - 1e-6)));
    EXPECT_EQ(Placed().top, work.top);
    EXPECT_EQ(Placed().bottom, work.bottom);
}

}  // namespace
}  // namespace corvane::testing
