#pragma once
// A path of the kit: a start point, straight lines and quadratic curves, in
// floating-point coordinates, drawn by CDrawContext::drawGraphicsPath.
#include "Platform/VSTGUI/CBaseObject.h"

#include <vector>

namespace VSTGUI {

class CGraphicsPath : public CBaseObject {
public:
    struct Element {
        enum Kind { kMoveTo, kLineTo, kQuadTo, kClose };
        Kind kind;
        double x = 0, y = 0;                // the end point
        double controlX = 0, controlY = 0;  // the control point of a curve
        bool operator==(const Element&) const = default;
    };

    // [main]
    void moveTo(double x, double y) { elements.push_back({Element::kMoveTo, x, y, 0, 0}); }
    void lineTo(double x, double y) { elements.push_back({Element::kLineTo, x, y, 0, 0}); }
    void quadTo(double cx, double cy, double x, double y) { elements.push_back({Element::kQuadTo, x, y, cx, cy}); }
    void close() { elements.push_back({Element::kClose, 0, 0, 0, 0}); }
    const std::vector<Element>& getElements() const { return elements; }

private:
    std::vector<Element> elements;
};

}  // namespace VSTGUI
