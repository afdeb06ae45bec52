/*
 * Checks the offscreen drawing context pixel by pixel against a black background. It covers fills
 * and frames of rects, lines with width and dashes, clipping and offset, ellipses and arcs, and
 * the paths built by roundedRect. Each test draws in red into a fresh context and reads the result
 * back with getPixel, either as whole rows through rows() or as single points. The last test draws
 * every figure list twice, once as plain boxes and once with an extra vertex per figure, and
 * requires identical pixels, so any shortcut fill of boxes must match cairo's general fill
 * exactly.
 */
#include "Platform/VSTGUI/CDrawContext.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr CColor kRed{255, 0, 0, 255};
constexpr CColor kBlack{0, 0, 0, 255};

// The rows of a context as text, one character per pixel: '#' red, '.' the
// black background, '+' anything between.
std::string rows(COffscreenContext& c, CCoord w, CCoord h) {
    std::string out;
    for (CCoord y = 0; y < h; ++y) {
        for (CCoord x = 0; x < w; ++x) {
            const CColor p = c.getPixel(x, y);
            // Colours are compared whole, alpha included, so a red pixel softened by antialiasing
            // shows as '+', which makes any blur visible in the expected text.
            out += p == kRed ? '#' : (p == kBlack ? '.' : '+');
        }
        out += '\n';
    }
    return out;
}

struct Canvas : ::testing::Test {
    // Eight by six pixels filled black; the constructor sets fill and frame to red so that every
    // test draws red without further setup.
    COffscreenContext c{nullptr, 8, 6, kBlack, true};
    Canvas() {
        c.setFillColor(kRed);
        c.setFrameColor(kRed);
    }
};

TEST_F(Canvas, FillsCoverWholePixelsAndStrokesStayInsideTheirRectWithoutBlur) {
    // The filled rect covers columns 1 to 3 and rows 1 to 2, because right and bottom edges are
    // exclusive. The one-pixel frame of (4,1,8,6) lies on columns 4 and 7 and rows 1 and 5, the
    // outermost pixels inside its rect.
    c.drawRect(CRect(1, 1, 4, 3), kDrawFilled);
    c.drawRect(CRect(4, 1, 8, 6), kDrawStroked);
    EXPECT_EQ("........\n"
              ".#######\n"
              ".####..#\n"
              "....#..#\n"
              "....#..#\n"
              "....####\n",
              rows(c, 8, 6));
}

TEST_F(Canvas, LinesCoverThePixelsFromTheirStartToTheirEndAndWidthAndDashApply) {
    // Ends are exclusive here too: x 0 to 5 gives columns 0 to 4, and the lineTo from row 0 to 3
    // gives rows 0 to 2 of column 7.
    c.drawLine(CPoint(0, 0), CPoint(5, 0));
    c.moveTo(CPoint(7, 0));
    c.lineTo(CPoint(7, 3));
    c.setLineWidth(2);
    c.drawLine(CPoint(0, 3), CPoint(4, 3));  // rows 2 and 3
    c.setLineWidth(1);
    c.setLineStyle(kLineOnOffDash);
    // Two pixels on and one off, starting at x 0: on at 0-1, off at 2, on at 3-4, off at 5, on at
    // 6-7, which is the last expected row.
    c.setDashLengths({2.0, 1.0});
    c.drawLine(CPoint(0, 5), CPoint(8, 5));
    EXPECT_EQ("#####..#\n"
              ".......#\n"
              "####...#\n"
              "####....\n"
              "........\n"
              "##.##.##\n",
              rows(c, 8, 6));
}

TEST_F(Canvas, TheClipAndTheOffsetHoldForEveryPrimitive) {
    c.setClipRect(CRect(2, 1, 6, 5));
    c.setOffset(CPoint(1, 0));
    // The offset moves the rect to (0,0,9,6) in image pixels. The clip, which the offset does not
    // move, cuts it to columns 2 to 5 and rows 1 to 4.
    c.drawRect(CRect(-1, 0, 8, 6), kDrawFilled);
    EXPECT_EQ("........\n"
              "..####..\n"
              "..####..\n"
              "..####..\n"
              "..####..\n"
              "........\n",
              rows(c, 8, 6));
    // A clip beyond the image is brought inside it.
    c.setClipRect(CRect(-5, -5, 100, 100));
    EXPECT_EQ(CRect(0, 0, 8, 6), c.getClipRect());
    c.setOffset(CPoint(0, 0));
    // The offset is reset first so that the cleared pixel is image pixel (0,0). Clearing leaves it
    // transparent rather than the black background.
    c.clearRect(CRect(0, 0, 1, 1));
    EXPECT_EQ(kTransparentCColor, c.getPixel(0, 0));
}

TEST(DrawContextShapes, EllipsesAndArcsStayInsideTheirRectAndFollowTheirAngles) {
    COffscreenContext c(nullptr, 40, 40, kBlack, true);
    c.setFillColor(kRed);
    // The rect spans pixels 10 to 29, so on row 20 columns 9 and 30 stay black while 11 and 28,
    // just inside the edge, are red.
    c.drawEllipse(CRect(10, 10, 30, 30), kDrawFilled);
    EXPECT_EQ(kRed, c.getPixel(20, 20));
    EXPECT_EQ(kBlack, c.getPixel(10, 10));  // corners stay clear
    EXPECT_EQ(kBlack, c.getPixel(9, 20));
    EXPECT_EQ(kBlack, c.getPixel(30, 20));
    EXPECT_EQ(kRed, c.getPixel(11, 20));
    EXPECT_EQ(kRed, c.getPixel(28, 20));

    // A quarter pie from 3 o'clock clockwise to 6 o'clock: the lower right only.
    COffscreenContext a(nullptr, 40, 40, kBlack, true);
    a.setFillColor(kRed);
    // Angles grow clockwise on screen because y points down. A sweep from 0 to 90 runs from the
    // right to the bottom, so only the lower right quadrant around the centre (20,20) is filled.
    a.drawArc(CRect(0, 0, 40, 40), 0.f, 90.f, kDrawFilled);
    EXPECT_EQ(kRed, a.getPixel(30, 30));
    EXPECT_EQ(kBlack, a.getPixel(10, 30));
    EXPECT_EQ(kBlack, a.getPixel(30, 10));
    EXPECT_EQ(kBlack, a.getPixel(10, 10));

    // A stroked ellipse leaves its centre and touches its rect's edges.
    COffscreenContext s(nullptr, 40, 40, kBlack, true);
    s.setFrameColor(kRed);
    // With no style given the checks show a frame: the centre is untouched and both horizontal
    // ends are marked.
    s.drawEllipse(CRect(0, 0, 40, 40));
    EXPECT_EQ(kBlack, s.getPixel(20, 20));
    EXPECT_NE(kBlack, s.getPixel(0, 20));
    EXPECT_NE(kBlack, s.getPixel(39, 20));
}

TEST(DrawContextShapes, AnArcWithEqualAnglesIsTheWholeEllipse) {
    // Whatever the angle and the style: the same pixels as drawEllipse.
    for (const float angle : {0.f, 90.f, -45.f}) {
        for (const CDrawStyle style : {kDrawStroked, kDrawFilled, kDrawFilledAndStroked}) {
            COffscreenContext arc(nullptr, 30, 20, kBlack, true), ellipse(nullptr, 30, 20, kBlack, true);
            for (COffscreenContext* c : {&arc, &ellipse}) {
                c->setFillColor(kRed);
                c->setFrameColor(CColor{0, 255, 0, 255});
                c->setLineWidth(2);
            }
            // Equal start and end angles give a full sweep rather than nothing, for each of the
            // three styles.
            arc.drawArc(CRect(2, 3, 28, 17), angle, angle, style);
            ellipse.drawEllipse(CRect(2, 3, 28, 17), style);
            EXPECT_EQ(rows(ellipse, 30, 20), rows(arc, 30, 20)) << angle << " " << style;
            // The rect spans x 2 to 27 and its vertical centre is row 10, so these are the two
            // horizontal extremes of the ellipse.
            EXPECT_NE(kBlack, arc.getPixel(2, 10)) << angle << " " << style;  // left and right ends drawn
            EXPECT_NE(kBlack, arc.getPixel(27, 10)) << angle << " " << style;
        }
    }
}

TEST(DrawContextSize, AMeasuringContextNeedsNoWindowAndHasAtLeastOnePixel) {
    // Sizes of 0 and -3 are both raised to one pixel, and drawing a far larger rect must stay
    // within that pixel.
    CDrawContext c(nullptr, 0, -3);
    EXPECT_EQ(1, c.getWidth());
    EXPECT_EQ(1, c.getHeight());
    c.drawRect(CRect(0, 0, 10, 10), kDrawFilled);  // nothing beyond the pixel is touched
}

}  // namespace

namespace {

using Element = CGraphicsPath::Element;

// The end points of a path's elements.
std::vector<std::pair<double, double>> ends(const CGraphicsPath& p) {
    std::vector<std::pair<double, double>> out;
    for (const Element& e : p.getElements()) {
        // Only x and y, the end point, are kept; the control point a quadratic element carries in
        // its further fields is dropped here.
        out.emplace_back(e.x, e.y);
    }
    return out;
}

TEST(RoundedRect, TracesTheRectWithQuadraticCornersAndSquareFirstCornersWhenAsked) {
    CDrawContext c(nullptr, 1, 1);
    const CRect r(10, 20, 110, 70);

    // With radius 0 the corner curves collapse onto their neighbours' points, so repeated end
    // points are folded before comparing. What remains is the four corners clockwise from the top
    // left, then back at the start.
    CGraphicsPath* plain = c.roundedRect(r, 0, true);
    std::vector<std::pair<double, double>> corners;
    for (const auto& p : ends(*plain)) {
        if (corners.empty() || corners.back() != p) {
            corners.push_back(p);
        }
    }
    EXPECT_EQ((std::vector<std::pair<double, double>>{{10, 20}, {110, 20}, {110, 70}, {10, 70}, {10, 20}}), corners);
    plain->forget();

    // With false, the top right and top left corners stay square: the top edge runs straight from
    // 15,20 to 110,20 and the left edge ends at 10,20. Each bottom corner is a quad whose control
    // point is the corner itself, e.g. to 105,70 via 110,70, after the side stops 5 short at
    // 110,65.
    CGraphicsPath* square = c.roundedRect(r, 5, false);
    const std::vector<Element> expected = {
        {Element::kMoveTo, 15, 20},           {Element::kLineTo, 110, 20}, {Element::kLineTo, 110, 65},
        {Element::kQuadTo, 105, 70, 110, 70}, {Element::kLineTo, 15, 70},  {Element::kQuadTo, 10, 65, 10, 70},
        {Element::kLineTo, 10, 20},
    };
    EXPECT_EQ(expected, square->getElements());
    square->forget();

    CGraphicsPath* round = c.roundedRect(r, 5, true);
    const std::vector<Element>& e = round->getElements();
    // Nine elements: a move, four sides and four corner quads. The last quad ends at 15,20, the
    // move's point, through control 10,20, and no close element follows.
    ASSERT_EQ(9u, e.size());
    EXPECT_EQ((Element{Element::kQuadTo, 110, 25, 110, 20}), e[2]);
    EXPECT_EQ((Element{Element::kQuadTo, 15, 20, 10, 20}), e[8]);  // back at the start, not closed
    for (const Element& el : e) {
        EXPECT_NE(Element::kClose, el.kind);
    }
    round->forget();
}

TEST(RoundedRect, DrawsFilledInsideItsRectWithTheCornersCut) {
    COffscreenContext c(nullptr, 30, 30, kBlack, true);
    c.setFillColor(kRed);
    // Radius 6 on a 20-pixel square: the corner pixels (5,5) and (24,24) fall outside the curves,
    // while (15,5) on the top edge is inside; x 25 is past the exclusive right edge.
    CGraphicsPath* p = c.roundedRect(CRect(5, 5, 25, 25), 6, true);
    c.drawGraphicsPath(p, kDrawFilled);
    p->forget();
    EXPECT_EQ(kRed, c.getPixel(15, 15));
    EXPECT_EQ(kRed, c.getPixel(15, 5));
    EXPECT_EQ(kBlack, c.getPixel(5, 5));  // a rounded corner
    EXPECT_EQ(kBlack, c.getPixel(24, 24));
    EXPECT_EQ(kBlack, c.getPixel(25, 15));
}

// Figures of four corners; with `roundAbout` each figure goes once more
// through its first corner before closing, which covers the same pixels but
// keeps the path off the direct box fill, so cairo itself draws the
// reference.
struct Figure {
    double x[4], y[4];
};

Figure box(double l, double t, double r, double b, bool clockwise = true) {
    // Clockwise starts along the top edge; the other way starts down the left edge, so the two
    // windings have opposite sign.
    return clockwise ? Figure{{l, r, r, l}, {t, t, b, b}} : Figure{{l, l, r, r}, {t, b, b, t}};
}

CGraphicsPath* figures(const std::vector<Figure>& list, bool roundAbout) {
    // Each figure becomes a move, three lines and a close; callers release the returned path with
    // forget after drawing.
    auto* path = new CGraphicsPath;
    for (const Figure& f : list) {
        path->moveTo(f.x[0], f.y[0]);
        for (int k = 1; k < 4; ++k)
            path->lineTo(f.x[k], f.y[k]);
        if (roundAbout)
            path->lineTo(f.x[0], f.y[0]);
        path->close();
    }
    return path;
}

TEST(FilledBoxes, CoverTheSamePixelsAsCairosOwnFill) {
    struct Case {
        const char* name;
        std::vector<Figure> list;
        CColor colour;
        CRect clip;
        CPoint offset;
    };
    const CColor translucent{255, 0, 0, 128};
    const CRect all(0, 0, 40, 30);
    std::vector<Figure> columns;
    // Thirty one-pixel-wide columns of varying height. Column i lies at x 3+i and covers rows
    // 15-(i%7) to 15+(i%7); for example, i = 3 gives rows 12 to 18.
    for (int i = 0; i < 30; ++i)
        columns.push_back(box(3 + i, 15 - (i % 7), 4 + i, 16 + (i % 7)));
    // Each case targets an edge of box filling: overlap, a figure starting with a vertical edge, a
    // hole from opposite winding, clip, offset, boxes partly outside the image, partial alpha,
    // half-pixel edges and a zero-width figure.
    const std::vector<Case> cases = {
        {"waveform columns", columns, kRed, all, CPoint(0, 0)},
        {"two boxes in one column", {box(2, 2, 20, 12), box(10, 6, 30, 25)}, kRed, all, CPoint(0, 0)},
        {"either first edge", {box(2, 2, 20, 12), {{25, 25, 35, 35}, {15, 5, 5, 15}}}, kRed, all, CPoint(0, 0)},
        {"opposite winding cuts a hole", {box(2, 2, 30, 25), box(10, 8, 20, 18, false)}, kRed, all, CPoint(0, 0)},
        {"cut by the clip", columns, kRed, CRect(10, 12, 25, 17), CPoint(0, 0)},
        {"moved by the offset", columns, kRed, all, CPoint(5, -3)},
        {"outside the image", {box(-10, -10, 20, 5), box(25, 20, 60, 60)}, kRed, all, CPoint(0, 0)},
        {"translucent", {box(2, 2, 20, 12)}, translucent, all, CPoint(0, 0)},
        {"half pixels", {box(2.5, 2, 20, 12.5)}, kRed, all, CPoint(0, 0)},
        {"empty figure", {box(5, 5, 5, 20), box(8, 8, 12, 12)}, kRed, all, CPoint(0, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        COffscreenContext fast(nullptr, 40, 30, kBlack, true), cairo(nullptr, 40, 30, kBlack, true);
        // Pass 0 draws the plain boxes into fast and pass 1 the round-about figures into cairo,
        // both with the same colour, clip and offset.
        for (int pass = 0; pass < 2; ++pass) {
            COffscreenContext& context = pass == 0 ? fast : cairo;
            context.setFillColor(c.colour);
            context.setClipRect(c.clip);
            context.setOffset(c.offset);
            CGraphicsPath* path = figures(c.list, pass == 1);
            context.drawGraphicsPath(path, kDrawFilled);
            path->forget();
        }
        // Counting the differing pixels reports one failure per case instead of one per pixel.
        int differing = 0;
        for (CCoord y = 0; y < 30; ++y)
            for (CCoord x = 0; x < 40; ++x)
                differing += fast.getPixel(x, y) == cairo.getPixel(x, y) ? 0 : 1;
        EXPECT_EQ(0, differing);
    }
    // The hole really is one: the inner box, wound the other way, is left out.
    COffscreenContext c(nullptr, 40, 30, kBlack, true);
    c.setFillColor(kRed);
    // Without the extra vertex, and checked directly: equal pixels alone would also pass if both
    // contexts ignored the hole.
    CGraphicsPath* path = figures({box(2, 2, 30, 25), box(10, 8, 20, 18, false)}, false);
    c.drawGraphicsPath(path, kDrawFilled);
    path->forget();
    EXPECT_EQ(kBlack, c.getPixel(15, 12));
    EXPECT_EQ(kRed, c.getPixel(5, 12));
}

}  // namespace
