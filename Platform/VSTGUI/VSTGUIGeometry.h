#pragma once
// The kit's plain values: integer points and rectangles (left, top, right,
// bottom; right and bottom lie just outside), and colours of four bytes.
#include <algorithm>
#include <cstdint>

namespace VSTGUI {

using CCoord = std::int64_t;

struct CPoint {
    CCoord x = 0;
    CCoord y = 0;

    constexpr CPoint() = default;
    constexpr CPoint(CCoord x, CCoord y) : x(x), y(y) {}

    // [any]
    constexpr CPoint& offset(CCoord dx, CCoord dy) {
        x += dx;
        y += dy;
        return *this;
    }
    // [any] True when the point lies in r (right and bottom edges excluded).
    constexpr bool isInside(const struct CRect& r) const;
    constexpr bool operator==(const CPoint&) const = default;
};

struct CRect {
    CCoord left = 0;
    CCoord top = 0;
    CCoord right = 0;
    CCoord bottom = 0;

    constexpr CRect() = default;
    constexpr CRect(CCoord left, CCoord top, CCoord right, CCoord bottom)
        : left(left),
          top(top),
          right(right),
          bottom(bottom) {}
    // [any] A rect at origin with the given size.
    constexpr CRect(const CPoint& origin, const CPoint& size)
        : left(origin.x),
          top(origin.y),
          right(origin.x + size.x),
          bottom(origin.y + size.y) {}

    // [any]
    constexpr CCoord width() const { return right - left; }
    constexpr CCoord height() const { return bottom - top; }
    constexpr CCoord getWidth() const { return width(); }
    constexpr CCoord getHeight() const { return height(); }
    constexpr CPoint getTopLeft() const { return {left, top}; }
    constexpr bool isEmpty() const { return right <= left || bottom <= top; }

    // [any] Keeps the left and top edges.
    constexpr CRect& setWidth(CCoord w) {
        right = left + w;
        return *this;
    }
    constexpr CRect& setHeight(CCoord h) {
        bottom = top + h;
        return *this;
    }
    constexpr CRect& offset(CCoord dx, CCoord dy) {
        left += dx;
        right += dx;
        top += dy;
        bottom += dy;
        return *this;
    }
    // [any] Moves the rect so that its top-left corner is at (x, y).
    constexpr CRect& moveTo(CCoord x, CCoord y) { return offset(x - left, y - top); }
    // [any] Shrinks (or, with negative values, grows) the rect on every side.
    constexpr CRect& inset(CCoord dx, CCoord dy) {
        left += dx;
        right -= dx;
        top += dy;
        bottom -= dy;
        return *this;
    }
    // [any] The intersection with r; an empty rect keeps its left and top.
    constexpr CRect& bound(const CRect& r) {
        left = std::max(left, r.left);
        top = std::max(top, r.top);
        right = std::max(left, std::min(right, r.right));
        bottom = std::max(top, std::min(bottom, r.bottom));
        return *this;
    }
    // [any] The smallest rect holding both; an empty rect adds nothing.
    constexpr CRect& unite(const CRect& r) {
        if (r.isEmpty()) {
            return *this;
        }
        if (isEmpty()) {
            *this = r;
            return *this;
        }
        left = std::min(left, r.left);
        top = std::min(top, r.top);
        right = std::max(right, r.right);
        bottom = std::max(bottom, r.bottom);
        return *this;
    }
    // [any] Right and bottom edges excluded.
    constexpr bool pointInside(const CPoint& p) const {
        return p.x >= left && p.x < right && p.y >= top && p.y < bottom;
    }
    // [any] Every edge included.
    constexpr bool pointInsideWithEdges(const CPoint& p) const {
        return p.x >= left && p.x <= right && p.y >= top && p.y <= bottom;
    }
    constexpr bool rectOverlap(const CRect& r) const {
        return r.left < right && r.right > left && r.top < bottom && r.bottom > top;
    }
    constexpr bool operator==(const CRect&) const = default;
};

constexpr bool CPoint::isInside(const CRect& r) const {
    return r.pointInside(*this);
}

// A colour: red, green, blue and alpha (255 opaque), not premultiplied.
struct CColor {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    std::uint8_t alpha = 255;
    constexpr bool operator==(const CColor&) const = default;
};

inline constexpr CColor kTransparentCColor{0, 0, 0, 0};
inline constexpr CColor kBlackCColor{0, 0, 0, 255};
inline constexpr CColor kWhiteCColor{255, 255, 255, 255};
inline constexpr CColor kGreyCColor{127, 127, 127, 255};
inline constexpr CColor kRedCColor{255, 0, 0, 255};
inline constexpr CColor kGreenCColor{0, 255, 0, 255};
inline constexpr CColor kBlueCColor{0, 0, 255, 255};

// Mouse buttons and modifier keys as the kit passes them with mouse events
// (the library's widgets test these values).
enum CButtonState : long {
    kLButton = 1 << 1,
    kMButton = 1 << 2,
    kRButton = 1 << 3,
    kShift = 1 << 4,
    kControl = 1 << 5,  // Ctrl (Command on macOS)
    kAlt = 1 << 6,      // Alt (Option)
    kApple = 1 << 7,    // Super (Control on macOS)
    kButton4 = 1 << 8,
    kButton5 = 1 << 9,
    kDoubleClick = 1 << 10,
};

}  // namespace VSTGUI

using namespace VSTGUI;
