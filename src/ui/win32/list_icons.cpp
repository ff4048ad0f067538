/*
 * Draws each picture as a few filled shapes and lines in grid units, which one small drawing class
 * turns into device pixels. Later shapes cover earlier ones, so the order of calls within a
 * picture matters. Each shape makes its own pens and brushes and gives them back, leaving the
 * caller's DC with the objects it had selected.
 */
#include "ui/win32/list_icons.h"

#include <initializer_list>
#include <vector>

namespace corvane::ui::win32 {

namespace {

// The pictures are designed on a 16 x 16 grid and scaled to the item's size.
class Pen16 {
public:
    Pen16(HDC dc, int x, int y, int size) : dc_(dc), x_(x), y_(y), size_(size) {}

    // For size 24 and x 10, grid 8 lands at 10 + 12 = 22. Each point is scaled from the corner,
    // not from its neighbour, so rounding does not add up and shapes sharing a grid line meet.
    POINT At(int gx, int gy) const {
        return {x_ + MulDiv(gx, size_, 16), y_ + MulDiv(gy, size_, 16)};
    }

    void Polygon(std::initializer_list<POINT> grid, COLORREF fill, COLORREF outline) const {
        std::vector<POINT> pts;
        for (const POINT& p : grid) pts.push_back(At(p.x, p.y));
        Select s(dc_, fill, outline);
        ::Polygon(dc_, pts.data(), static_cast<int>(pts.size()));
    }

    // Drawn as a polygon, so the outline also runs through the right and bottom coordinates, which
    // GDI's Rectangle would leave out.
    void Rect(int l, int t, int r, int b, COLORREF fill, COLORREF outline) const {
        Polygon({{l, t}, {r, t}, {r, b}, {l, b}}, fill, outline);
    }

    void Ellipse(int l, int t, int r, int b, COLORREF fill, COLORREF outline) const {
        Select s(dc_, fill, outline);
        const POINT a = At(l, t), z = At(r, b);
        ::Ellipse(dc_, a.x, a.y, z.x, z.y);
    }

    // The line is one pixel thick at every size, and LineTo leaves out the end point itself.
    void Line(int x0, int y0, int x1, int y1, COLORREF color) const {
        HPEN pen = CreatePen(PS_SOLID, 1, color);
        HGDIOBJ old = SelectObject(dc_, pen);
        const POINT a = At(x0, y0), z = At(x1, y1);
        MoveToEx(dc_, a.x, a.y, nullptr);
        LineTo(dc_, z.x, z.y);
        SelectObject(dc_, old);
        DeleteObject(pen);
    }

private:
    // Selects a brush and pen for the length of a scope. The destructor puts the old objects back
    // before deleting its own, because a GDI object must not be deleted while it is selected.
    struct Select {
        Select(HDC into, COLORREF fill, COLORREF outline)
            : dc(into), brush(CreateSolidBrush(fill)), pen(CreatePen(PS_SOLID, 1, outline)) {
            oldBrush = SelectObject(dc, brush);
            oldPen = SelectObject(dc, pen);
        }
        ~Select() {
            SelectObject(dc, oldBrush);
            SelectObject(dc, oldPen);
            DeleteObject(brush);
            DeleteObject(pen);
        }
        HDC dc;
        HBRUSH brush;
        HPEN pen;
        HGDIOBJ oldBrush, oldPen;
    };

    HDC dc_;
    int x_, y_, size_;
};

const COLORREF kOutline = RGB(64, 64, 64);
const COLORREF kGrey = RGB(192, 192, 192);
const COLORREF kDarkGrey = RGB(128, 128, 128);

// The body is 6 units high from `top`: 5 centres it at 5 to 11, while 2 ends it at 8, where the
// network cable begins.
void HardDisk(const Pen16& p, int top) {
    p.Rect(1, top, 15, top + 6, kGrey, kOutline);
    p.Rect(2, top + 4, 14, top + 5, kDarkGrey, kDarkGrey);
    p.Rect(11, top + 2, 13, top + 3, RGB(0, 200, 0), RGB(0, 128, 0));
}

}  // namespace

void DrawDriveIcon(HDC dc, int x, int y, int size, platform::DriveInfo::Type type) {
    using Type = platform::DriveInfo::Type;
    const Pen16 p(dc, x, y, size);
    switch (type) {
    case Type::Removable:  // a diskette
        p.Rect(2, 2, 14, 14, RGB(60, 60, 110), RGB(30, 30, 60));
        p.Rect(5, 2, 11, 6, RGB(210, 210, 210), kOutline);
        p.Rect(4, 9, 12, 14, RGB(255, 255, 255), kOutline);
        break;
    case Type::CdRom:  // a disc
        p.Ellipse(1, 1, 15, 15, RGB(215, 215, 230), kOutline);
        // A pale highlight first, then the hub over its inner corner.
        p.Ellipse(3, 3, 8, 8, RGB(235, 235, 250), RGB(235, 235, 250));
        p.Ellipse(6, 6, 10, 10, RGB(255, 255, 255), kOutline);
        break;
    case Type::Remote:  // a disk on a network cable
        HardDisk(p, 2);
        p.Line(8, 8, 8, 13, RGB(0, 0, 0));
        p.Line(3, 13, 14, 13, RGB(0, 0, 0));
        break;
    case Type::RamDisk:  // a memory chip
        p.Rect(2, 5, 14, 11, RGB(0, 110, 60), RGB(0, 60, 30));
        // Four legs on each side, at 3, 6, 9 and 12, touching the chip's edges at 5 and 11.
        for (int i = 3; i <= 12; i += 3) {
            p.Line(i, 3, i, 5, kDarkGrey);
            p.Line(i, 11, i, 13, kDarkGrey);
        }
        break;
    // Fixed disks and any type without a picture of its own.
    default:
        HardDisk(p, 5);
        break;
    }
}

void DrawFolderIcon(HDC dc, int x, int y, int size, bool open) {
    const Pen16 p(dc, x, y, size);
    const COLORREF back = RGB(222, 180, 60), front = RGB(255, 224, 120);
    const COLORREF edge = RGB(128, 96, 0);
    // Tab and back of the folder.
    p.Polygon({{1, 3}, {6, 3}, {7, 5}, {14, 5}, {14, 14}, {1, 14}}, open ? back : front, edge);
    // The front flap leans right over the darker back; a closed folder is the first shape alone,
    // in the lighter front colour.
    if (open) p.Polygon({{4, 8}, {16, 8}, {13, 14}, {1, 14}}, front, edge);
}

}  // namespace corvane::ui::win32
