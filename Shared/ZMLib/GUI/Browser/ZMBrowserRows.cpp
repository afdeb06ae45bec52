/*
 * Converts between a list's scroll position, its first shown row and the view row under a pointer,
 * and shortens stored names for display. The constructor clamps count and height to at least 0 and
 * h to at least 1, so visibleRows is never negative. The two float divisors below are guarded
 * against zero or negative values.
 */
#include "Shared/ZMLib/GUI/Browser/ZMBrowserRows.h"

#include <cmath>

ZMBrowserRows::ZMBrowserRows(long long count, VSTGUI::CCoord top, VSTGUI::CCoord height, int h)
    : count(count < 0 ? 0 : count),
      top(top),
      height(height < 0 ? 0 : height),
      h(h < 1 ? 1 : h),
      visibleRows(static_cast<int>(this->height / this->h)) {}

int ZMBrowserRows::firstFor(float position) const {
    if (count <= visibleRows || !std::isfinite(position)) {
        return 0;
    }
    // Single precision, as the positions are stored.
    const float first = static_cast<float>(count - visibleRows) * position;
    if (first <= 0.f) {
        return 0;
    }
    const float last = static_cast<float>(count - visibleRows);
    // Positions above 1 stop at count - visibleRows, so the last page stays full.
    return static_cast<int>(first < last ? first : last);
}

float ZMBrowserRows::positionFor(long long first) const {
    // The divisor uses height / h unrounded, not visibleRows. Example: count 30, height 100, h 14
    // gives 22.86, and first 10 gives 0.4375.
    const float hidden = static_cast<float>(count) - static_cast<float>(height) / static_cast<float>(h);
    if (!(hidden > 0.f)) {
        return 0.f;
    }
    const float position = static_cast<float>(first) / hidden;
    return std::isfinite(position) ? position : 0.f;
}

int ZMBrowserRows::rowAt(VSTGUI::CCoord y) const {
    return static_cast<int>((y - top) / h);
}

int ZMBrowserRows::hitRow(VSTGUI::CCoord y, long long rows) const {
    if (y < top || rows <= 0) {
        return -1;
    }
    long long r = (y - top) / h;
    // Example: y - top = 28 with h 14 gives r 2, which becomes 1.
    if (r > 0 && (y - top) % h == 0) {
        --r;  // on a boundary: the upper row comes first
    }
    return r < rows ? static_cast<int>(r) : -1;
}

float ZMBrowserRows::wheel(int first, float distance, bool shift) const {
    const float steps = shift ? distance * 20.f : distance;
    // Example: first 10, distance 1.5 with shift gives 30 steps, n -20, position 0.
    const double n = static_cast<double>(first) - (std::isfinite(steps) ? std::trunc(steps) : 0.0);
    const float d = static_cast<float>(count) - static_cast<float>(height) / static_cast<float>(h);
    if (!(d > 0.f) || n < 0.0) {
        return 0.f;
    }
    if (static_cast<double>(d) < n) {
        return 1.f;
    }
    const float p = static_cast<float>(n) / d;
    return p < 1.f ? p : 1.f;
}

bool ZMBrowserRows::takesWheel() const {
    return !(static_cast<float>(count) < static_cast<float>(height) / static_cast<float>(h));
}

std::string zmBrowserDisplayName(const std::string& name) {
    const std::size_t slash = name.find_last_of("/\\");
    std::string shown = slash == std::string::npos ? name : name.substr(slash + 1);
    const std::size_t dot = shown.size() > 1 ? shown.find('.', 1) : std::string::npos;
    if (dot != std::string::npos) {
        shown.resize(dot);
    }
    return shown;
}
