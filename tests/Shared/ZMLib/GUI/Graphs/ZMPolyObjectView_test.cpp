// The polygon object view: where each drawing mode puts its objects, the
// copies and what counts as a change, picking with the five report values,
// the sprite compositing and its blend, a group sharing one picture, and
// the pixel routines.
#include "Shared/ZMLib/GUI/Graphs/ZMPolyObjectView.h"
#include "tests/support/gui/GuiProbes.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

namespace {

using Report = std::array<float, 5>;

// Records the report at every notification.
struct ReportListener : CControlListener {
    void valueChanged(CControl* control) override {
        const auto* view = static_cast<ZMPolyObjectView*>(control);
        reports.push_back(Report{view->mouseReport[0], view->mouseReport[1], view->mouseReport[2], view->mouseReport[3],
                                 view->mouseReport[4]});
    }
    std::vector<Report> reports;
};

// x, y, width, height, alpha or line width, source x, source y, red, green, blue.
using Object = std::array<float, ZMPolyObjectView::kSourceCount>;

// A view over sources of room entries each that the fixture keeps.
struct Objects {
    explicit Objects(CRect r = CRect(100, 50, 300, 150), ZMFrame* frame = nullptr, std::size_t room = 16)
        : view(r, &listener, 7, frame) {
        for (int s = 0; s < ZMPolyObjectView::kSourceCount; ++s) {
            sources[s].assign(room, 0.f);
            view.objectSources[s] = sources[s].data();
        }
        view.objectCountSource = &objectCount;
    }
    void set(std::size_t i, const Object& o) {
        for (int s = 0; s < ZMPolyObjectView::kSourceCount; ++s) {
            sources[s][i] = o[static_cast<std::size_t>(s)];
        }
    }
    // The objects, their count, the copies taken.
    void setAll(const std::vector<Object>& objects) {
        for (std::size_t i = 0; i < objects.size(); ++i) {
            set(i, objects[i]);
        }
        objectCount = static_cast<float>(objects.size());
        view.saveLocal();
    }
    ReportListener listener;
    std::vector<float> sources[ZMPolyObjectView::kSourceCount];
    float objectCount = 0.f;
    ZMPolyObjectView view;
};

// A kit bitmap of w x h from R, G, B, A bytes, released with the holder.
struct Sprite {
    Sprite(const std::vector<unsigned char>& rgba, CCoord w, CCoord h) : bitmap(new CBitmap(rgba.data(), w, h)) {}
    ~Sprite() { bitmap->forget(); }
    // The premultiplied bytes R, G, B, A of pixel (x, y), as the kit gives them.
    std::array<unsigned char, 4> raw(CCoord x, CCoord y) const {
        std::vector<unsigned char> all(static_cast<std::size_t>(bitmap->getWidth() * bitmap->getHeight() * 4));
        bitmap->CopyRawData(all.data());
        const auto at = static_cast<std::size_t>((y * bitmap->getWidth() + x) * 4);
        return {all[at], all[at + 1], all[at + 2], all[at + 3]};
    }
    CBitmap* bitmap;
};

// A 4 x 4 sprite: every pixel different, alphas 0 (column 0 of row 1),
// 255, and in between.
std::vector<unsigned char> spriteBytes() {
    std::vector<unsigned char> rgba;
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) {
            const auto alpha = static_cast<unsigned char>(x == 0 && y == 1 ? 0 : (y == 2 ? 128 : 255 - 30 * x));
            rgba.insert(rgba.end(), {static_cast<unsigned char>(40 + 50 * x), static_cast<unsigned char>(30 + 60 * y),
                                     static_cast<unsigned char>(200 - 20 * (x + y)), alpha});
        }
    }
    return rgba;
}

bool isWhite(const CColor& c) {
    return c == kWhiteCColor;
}

constexpr CColor kScreenBack{0, 0, 0, 255};

TEST(ZMPolyObjectView, EachKitModePutsItsObjectWhereItsGeometrySays) {
    // View (100, 50)-(300, 150), white background, red objects.
    struct Probe {
        CCoord x, y;
        bool drawn;  // not white
    };
    struct Case {
        int mode;
        Object object;
        std::vector<Probe> probes;
    };
    const Case cases[] = {
        // Filled rect: x 110 to 130, y 145 to 150 (measured up from the bottom).
        {ZMPolyObjectView::kFilledRects,
         {10, 0, 20, 5, 0, 0, 0, 255, 0, 0},
         {{110, 145, true}, {129, 149, true}, {109, 147, false}, {130, 147, false}, {115, 144, false}}},
        // Height and width as sizes from y 40 up: y 90 to 110.
        {ZMPolyObjectView::kFilledRects,
         {0, 40, 10, 20, 0, 0, 0, 255, 0, 0},
         {{100, 90, true}, {105, 109, true}, {105, 89, false}, {105, 110, false}, {110, 100, false}}},
        // Line: from the top-left corner to (left + 50, top + 50), 3 wide.
        {ZMPolyObjectView::kLines,
         {0, 0, 50, 50, 3, 0, 0, 255, 0, 0},
         {{100, 50, true}, {110, 60, true}, {111, 60, true}, {140, 90, true}, {120, 60, false}, {160, 110, false}}},
        // Ellipse in (120, 60)-(220, 140): its rim, not its middle.
        {ZMPolyObjectView::kArcs,
         {20, 10, 120, 90, 1, 0, 0, 255, 0, 0},
         {{120, 100, true}, {219, 100, true}, {170, 60, true}, {170, 139, true}, {170, 100, false}}},
        {ZMPolyObjectView::kFilledArcs,
         {20, 10, 120, 90, 1, 0, 0, 255, 0, 0},
         {{120, 100, true}, {170, 100, true}, {121, 61, false}}},
    };
    for (const Case& c : cases) {
        Objects t;
        t.view.objectMode = c.mode;
        t.setAll({c.object});
        COffscreenContext screen(nullptr, 400, 300, kScreenBack, true);
        t.view.draw(&screen);
        EXPECT_EQ(kWhiteCColor, screen.getPixel(299, 51)) << c.mode;  // the background
        EXPECT_EQ(kScreenBack, screen.getPixel(300, 100)) << c.mode;  // nothing outside the view
        for (const Probe& p : c.probes) {
            EXPECT_EQ(p.drawn, !isWhite(screen.getPixel(p.x, p.y))) << "mode " << c.mode << " at " << p.x << "," << p.y;
        }
        if (c.mode == ZMPolyObjectView::kFilledRects) {
            EXPECT_EQ((CColor{255, 0, 0, 255}), screen.getPixel(c.probes[0].x, c.probes[0].y));
        }
    }
}

TEST(ZMPolyObjectView, DashedModesLeaveGapsAndThePenIsRestored) {
    // The ink of a blue horizontal line and of a blue ellipse, solid and
    // dashed: the red taken from the white view, in whole pixels.
    const auto drawnPixels = [](int mode, const Object& o) {
        Objects t;
        t.view.objectMode = mode;
        t.setAll({o});
        COffscreenContext screen(nullptr, 400, 300, kScreenBack, true);
        screen.setLineWidth(1);
        t.view.draw(&screen);
        EXPECT_EQ(1, screen.getLineWidth());
        EXPECT_EQ(kLineSolid, screen.getLineStyle());
        int ink = 0;
        for (CCoord y = 50; y < 150; ++y) {
            for (CCoord x = 100; x < 300; ++x) {
                ink += 255 - screen.getPixel(x, y).red;
            }
        }
        return ink / 255;
    };
    const Object line{0, 20, 150, 20, 2, 0, 0, 0, 0, 255};
    const Object ellipse{20, 10, 120, 90, 2, 0, 0, 0, 0, 255};
    const int solidLine = drawnPixels(ZMPolyObjectView::kLines, line);
    const int dashedLine = drawnPixels(ZMPolyObjectView::kDashedLines, line);
    const int solidRim = drawnPixels(ZMPolyObjectView::kArcs, ellipse);
    const int dashedRim = drawnPixels(ZMPolyObjectView::kDashedArcs, ellipse);
    EXPECT_EQ(300, solidLine);  // 150 long, 2 wide
    EXPECT_GT(dashedLine, solidLine / 4);
    EXPECT_LT(dashedLine, solidLine * 3 / 4);
    EXPECT_GT(dashedRim, solidRim / 4);
    EXPECT_LT(dashedRim, solidRim * 3 / 4);
}

TEST(ZMPolyObjectView, SpritesAreDrawnFromTheirSourcePointOpaqueKeyedOrWithTheirAlpha) {
    // A 4 x 4 sprite: white at (0, 0), opaque green elsewhere; objects of
    // 2 x 2 from the sprite's top-left corner at x 110, y 146 to 148.
    std::vector<unsigned char> rgba;
    for (int i = 0; i < 16; ++i) {
        rgba.insert(rgba.end(), {static_cast<unsigned char>(i == 0 ? 255 : 0), 255,
                                 static_cast<unsigned char>(i == 0 ? 255 : 0), 255});
    }
    Sprite sprite(rgba, 4, 4);
    struct Case {
        bool alphaFromSource, transparency;
        CColor corner, next;  // screen at (110, 146) and (111, 146)
    };
    const CColor green{0, 255, 0, 255}, black = kScreenBack;
    const Case cases[] = {
        {false, false, kWhiteCColor, green},
        {false, true, black, green},  // white keyed out: the screen beneath (no background)
        {true, false, CColor{128, 128, 128, 255}, CColor{0, 128, 0, 255}},  // alpha 128 over black
    };
    for (const Case& c : cases) {
        Objects t;
        t.view.sprite = sprite.bitmap;
        t.view.alphaFromSource = c.alphaFromSource;
        t.view.setTransparency(c.transparency);
        t.view.drawBackground = false;
        t.setAll({{10, 2, 2, 2, 128 + 256, 0, 0, 0, 0, 0}});
        COffscreenContext screen(nullptr, 400, 300, kScreenBack, true);
        t.view.draw(&screen);
        const CColor corner = screen.getPixel(110, 146), next = screen.getPixel(111, 146);
        for (int k = 0; k < 3; ++k) {
            const int got[2] = {(&corner.red)[k], (&next.red)[k]};
            const int want[2] = {(&c.corner.red)[k], (&c.next.red)[k]};
            EXPECT_NEAR(want[0], got[0], 1) << c.alphaFromSource << c.transparency << " channel " << k;
            EXPECT_NEAR(want[1], got[1], 1) << c.alphaFromSource << c.transparency << " channel " << k;
        }
        EXPECT_EQ(black, screen.getPixel(112, 146));  // two columns only
        EXPECT_EQ(black, screen.getPixel(110, 145));  // two rows only
    }
}

TEST(ZMPolyObjectView, AFallingCountKeepsTheCopiesAndARisingOneTakesThemAnew) {
    // Twelve objects 15 pixels apart, 10 x 10 at the bottom edge; object i
    // is drawn when its middle shows neither the view's white nor the screen.
    Objects t;
    t.view.objectMode = ZMPolyObjectView::kFilledRects;
    for (std::size_t i = 0; i < 12; ++i) {
        t.set(i, {15.f * static_cast<float>(i), 0, 10, 10, 0, 0, 0, 0, 0, 20.f * static_cast<float>(i + 1)});
    }
    const auto drawnWith = [&t](float count) {
        t.objectCount = count;
        t.view.saveLocal();
        COffscreenContext screen(nullptr, 400, 300, kScreenBack, true);
        t.view.draw(&screen);
        std::vector<bool> out;
        for (int i = 0; i < 12; ++i) {
            const CColor c = screen.getPixel(105 + 15 * i, 145);
            out.push_back(!isWhite(c) && c != kScreenBack);
        }
        return out;
    };
    const auto firstN = [](int n) {
        std::vector<bool> v(12, false);
        std::fill(v.begin(), v.begin() + n, true);
        return v;
    };
    EXPECT_EQ(firstN(10), drawnWith(10.f));
    EXPECT_EQ(firstN(4), drawnWith(4.9f));
    EXPECT_EQ(10u, t.view.copies[ZMPolyObjectView::kX].size());  // kept
    EXPECT_EQ(firstN(12), drawnWith(12.f));
    EXPECT_EQ(firstN(0), drawnWith(-3.f));
}

TEST(ZMPolyObjectView, OnlyAWholeUnitChangeBelowTheCountIsAChange) {
    struct Case {
        std::size_t object;
        int source;
        float value;
        bool dirty;
    };
    const Case cases[] = {
        {0, ZMPolyObjectView::kX, 10.9f, false},          // 10.2 and 10.9 both truncate to 10
        {0, ZMPolyObjectView::kX, 11.f, true},            //
        {1, ZMPolyObjectView::kY, 0.4f, false},           // -0.5 and 0.4 both truncate to 0
        {1, ZMPolyObjectView::kY, -1.f, true},            //
        {1, ZMPolyObjectView::kBlue, 41.f, true},         // every source counts
        {2, ZMPolyObjectView::kX, 99.f, false},           // beyond the count
        {0, ZMPolyObjectView::kAlpha, 1e30f, true},       // limited, still a change
        {0, ZMPolyObjectView::kAlpha, 0.f / 0.f, false},  // not a number counts as 0
    };
    for (const Case& c : cases) {
        Objects t;
        t.setAll({{10.2f, 3, 4, 5, 0, 0, 0, 0, 0, 40}, {1, -0.5f, 2, 2, 0, 0, 0, 0, 0, 40}});
        t.objectCount = 2.f;
        t.set(2, {3, 3, 3, 3, 0, 0, 0, 0, 0, 0});
        EXPECT_FALSE(t.view.isObjDirty());
        t.sources[c.source][c.object] = c.value;
        EXPECT_EQ(c.dirty, t.view.isObjDirty()) << c.object << " source " << c.source << " = " << c.value;
        // update marks the view dirty on a change alone.
        t.view.setDirty(false);
        t.view.update(nullptr);
        EXPECT_EQ(c.dirty, t.view.isDirty()) << c.object << " source " << c.source;
    }
    // No copies taken: never dirty.
    Objects empty;
    empty.objectCount = 3.f;
    empty.sources[0][0] = 5.f;
    EXPECT_FALSE(empty.view.isObjDirty());
}

TEST(ZMPolyObjectView, PressesPickObjectsAndReportPressMotionAndRelease) {
    // Object 0 spans x 110 to 130, y 145 to 150; object 1 x 200 to 240, y 60 to 100.
    Objects t;
    t.setAll({{10, 0, 20, 5, 0, 0, 0, 0, 0, 0}, {100, 50, 40, 40, 0, 0, 0, 0, 0, 0}});
    struct Hit {
        CCoord x, y;
        int index;
    };
    const Hit hits[] = {{110, 145, 0}, {130, 150, 0}, {120, 144, -1}, {131, 147, -1}, {109, 147, -1},
                        {220, 80, 1},  {200, 60, 1},  {200, 59, -1},  {241, 80, -1}};
    for (const Hit& h : hits) {
        CPoint p(h.x, h.y);
        EXPECT_EQ(h.index, t.view.mouseToObjectIndex(p)) << h.x << "," << h.y;
    }

    // Off every object: the position is kept, nothing told, not handled.
    CPoint off(150, 120);
    EXPECT_EQ(kMouseEventNotHandled, t.view.onMouseDown(off, kLButton));
    EXPECT_EQ(off, t.view.lastMouse);
    EXPECT_TRUE(t.listener.reports.empty());
    CPoint move(152, 121);
    EXPECT_EQ(kMouseEventNotHandled, t.view.onMouseMoved(move, kLButton));
    EXPECT_EQ(kMouseEventNotHandled, t.view.onMouseUp(move, 0));

    // On object 1 with the right button, then a drag and the release.
    CPoint on(210, 70), drag(215, 66), up(215, 66);
    EXPECT_EQ(kMouseEventHandled, t.view.onMouseDown(on, kRButton));
    EXPECT_EQ(1, t.view.selectedObject);
    t.view.setDirty(false);
    EXPECT_EQ(kMouseEventHandled, t.view.onMouseMoved(drag, kRButton));
    EXPECT_TRUE(t.view.isDirty());
    EXPECT_EQ(kMouseEventHandled, t.view.onMouseUp(up, 0));
    EXPECT_EQ(-1, t.view.selectedObject);
    EXPECT_EQ((std::vector<Report>{{1, 1, 1, 0, 0}, {1, 1, 1, 5, -4}, {0, 0, 0, 0, 0}}), t.listener.reports);

    // A left press on object 0 reports no right button.
    CPoint first(120, 147);
    EXPECT_EQ(kMouseEventHandled, t.view.onMouseDown(first, kLButton));
    EXPECT_EQ((Report{1, 0, 0, 0, 0}), t.listener.reports.back());

    // Outside the view, hidden, or with picking off: not handled, not taken.
    for (int variant = 0; variant < 3; ++variant) {
        Objects u;
        u.setAll({{10, 0, 20, 5, 0, 0, 0, 0, 0, 0}});
        CPoint p = variant == 0 ? CPoint(99, 147) : CPoint(120, 147);
        u.view.setVisible(variant != 1);
        u.view.pickingEnabled = variant != 2;
        EXPECT_EQ(kMouseEventNotHandled, u.view.onMouseDown(p, kLButton)) << variant;
        EXPECT_EQ(-1, u.view.selectedObject) << variant;
    }
}

TEST(ZMPolyObjectView, WithPickingOffEveryMoveAndReleaseIsReported) {
    Objects t;
    t.setAll({{10, 0, 20, 5, 0, 0, 0, 0, 0, 0}});
    t.view.pickingEnabled = false;
    t.view.lastMouse = CPoint(100, 100);
    CPoint p(103, 98);
    EXPECT_EQ(kMouseEventHandled, t.view.onMouseMoved(p, 0));
    EXPECT_EQ(kMouseEventHandled, t.view.onMouseUp(p, 0));
    EXPECT_EQ((std::vector<Report>{{0, 0, 0, 3, -2}, {0, 0, 0, 0, 0}}), t.listener.reports);
}

TEST(ZMPolyObjectView, ACountRaisedSinceTheCopiesPicksOnlyCopiedObjects) {
    // Copies of 2 objects; the count source then says 5 while the owner's
    // arrays already hold object 3 at the pressed point.
    Objects t(CRect(100, 50, 300, 150), nullptr, 5);
    t.setAll({{10, 0, 20, 5, 0, 0, 0, 0, 0, 0}, {40, 0, 20, 5, 0, 0, 0, 0, 0, 0}});
    t.set(3, {80, 0, 20, 5, 0, 0, 0, 0, 0, 0});
    t.objectCount = 5.f;
    CPoint p(190, 147);
    EXPECT_EQ(-1, t.view.mouseToObjectIndex(p));
    EXPECT_EQ(kMouseEventNotHandled, t.view.onMouseDown(p, kLButton));
    // A count source below the copies' count limits the objects too.
    t.objectCount = 1.f;
    CPoint second(145, 147);
    EXPECT_EQ(-1, t.view.mouseToObjectIndex(second));
    t.objectCount = 2.f;
    EXPECT_EQ(1, t.view.mouseToObjectIndex(second));
}

TEST(ZMPolyObjectView, SpritePixelsAreCopiedAlphaFirstInAlignedWords) {
    Sprite sprite(spriteBytes(), 4, 4);
    Objects t;
    t.view.sprite = sprite.bitmap;
    t.view.initUseBmpData();
    ASSERT_NE(nullptr, t.view.spritePixels);
    EXPECT_EQ(0u, reinterpret_cast<std::uintptr_t>(t.view.spritePixels) % 16);
    const auto* bytes = reinterpret_cast<const unsigned char*>(t.view.spritePixels);
    for (CCoord y = 0; y < 4; ++y) {
        for (CCoord x = 0; x < 4; ++x) {
            const std::array<unsigned char, 4> rgba = sprite.raw(x, y);
            const unsigned char* p = bytes + (y * 4 + x) * 4;
            EXPECT_EQ((std::array<unsigned char, 4>{rgba[3], rgba[0], rgba[1], rgba[2]}),
                      (std::array<unsigned char, 4>{p[0], p[1], p[2], p[3]}))
                << x << "," << y;
        }
    }
}

TEST(ZMPolyObjectView, CompositingBlendsEachSpritePixelOverWhatIsThere) {
    // View 10 x 6: destination rows of 12. Every destination byte is checked
    // against d = (d x (255 - s0) + s x I) >> 8 applied object by object.
    Sprite sprite(spriteBytes(), 4, 4);
    Objects t(CRect(0, 0, 10, 6));
    t.view.sprite = sprite.bitmap;
    t.view.alphaFromSource = true;
    const std::vector<Object> objects = {
        {2, 1, 4, 4, 255, 0, 0},     // whole, opaque
        {3, 2, 4, 4, 0x1064, 0, 0},  // over it at I = 0x64 (the low byte)
        {-2, -1, 4, 4, 255, 0, 0},   // cut at the left and top: sprite columns 2, 3 and rows 1 to 3
        {7, 3, 9, 9, 200, 1, 1},     // cut to the sprite (3 x 3 from (1, 1)) and the view
        {0, 0, 4, 4, 255, -1, 0},    // a negative source point: skipped
        {10, 0, 4, 4, 255, 0, 0},    // wholly outside
    };
    t.setAll(objects);
    t.view.setupSuperBlit(nullptr, false);
    ASSERT_NE(nullptr, t.view.destination);
    ASSERT_EQ(12, t.view.destination->getWidth());
    ASSERT_EQ(6, t.view.destination->getHeight());
    t.view.DrawSuperBlit();

    std::vector<int> expected(12 * 6 * 4, 0);  // cleared first
    for (const Object& o : objects) {
        const int x0 = static_cast<int>(o[0]), y0 = static_cast<int>(o[1]), sx = static_cast<int>(o[5]),
                  sy = static_cast<int>(o[6]);
        if (sx < 0 || sy < 0) {
            continue;
        }
        const int strength = static_cast<int>(o[4]) & 0xFF;
        for (int y = std::max(y0, 0); y < std::min(y0 + static_cast<int>(o[3]), 6); ++y) {
            for (int x = std::max(x0, 0); x < std::min(x0 + static_cast<int>(o[2]), 10); ++x) {
                const int px = sx + x - x0, py = sy + y - y0;
                if (px >= 4 || py >= 4) {
                    continue;
                }
                const std::array<unsigned char, 4> rgba = sprite.raw(px, py);
                const int s[4] = {rgba[3], rgba[0], rgba[1], rgba[2]};
                if (s[0] == 0) {
                    continue;
                }
                for (int k = 0; k < 4; ++k) {
                    int& d = expected[static_cast<std::size_t>((y * 12 + x) * 4 + k)];
                    d = (d * (255 - s[0]) + s[k] * strength) >> 8;
                }
            }
        }
    }
    const unsigned char* memory = t.view.destination->memory();
    for (std::size_t i = 0; i < expected.size(); ++i) {
        ASSERT_EQ(expected[i], memory[i]) << "pixel " << (i / 4) % 12 << "," << i / 48 << " byte " << i % 4;
    }
}

TEST(ZMPolyObjectView, ADestinationOfAnotherSizeGetsNothing) {
    Sprite sprite(spriteBytes(), 4, 4);
    for (const int width : {11, 13}) {  // one pixel narrower or wider than 12
        Objects t(CRect(0, 0, 10, 6));
        t.view.sprite = sprite.bitmap;
        t.setAll({{0, 0, 4, 4, 255, 0, 0}});
        ZMBitmap* given = new ZMBitmap();
        given->setSize(nullptr, width, 6, false);
        std::fill(given->memory(), given->memory() + width * 6 * 4, 7);
        t.view.setupSuperBlit(given, false);
        EXPECT_TRUE(t.view.destinationShared);
        t.view.DrawSuperBlit();
        t.view.BlitFun();  // fewer than 1000 pixels: nothing
        t.view.setPixel(width, 0, kWhiteCColor);
        t.view.setPixel(-1, 0, kWhiteCColor);
        t.view.setPixel(0, 6, kWhiteCColor);
        EXPECT_EQ(std::vector<unsigned char>(static_cast<std::size_t>(width * 6 * 4), 7),
                  std::vector<unsigned char>(given->memory(), given->memory() + width * 6 * 4))
            << width;
        t.view.clearDestination();
        EXPECT_EQ(1, given->getNbReference());  // the caller's reference is left
        given->forget();
    }
}

TEST(ZMPolyObjectView, AGroupOfThreeClearsOnceAndCopiesOncePerPassByTheThird) {
    // Three 20 x 10 views at (40, 20) share one picture; each draws one
    // opaque sprite pixel (sprite (1, 0)) at its own column.
    testsupport::FrameRig rig;
    std::vector<unsigned char> rgba(4 * 4 * 4, 255);
    Sprite sprite(rgba, 4, 4);
    ZMPolyBlitGroup group;
    std::vector<std::unique_ptr<Objects>> views;
    for (int v = 0; v < 3; ++v) {
        views.push_back(std::make_unique<Objects>(CRect(40, 20, 60, 30), rig.frame));
        Objects& o = *views.back();
        o.view.sprite = sprite.bitmap;
        o.view.blitGroup = &group;
        o.setAll({{static_cast<float>(2 + 5 * v), 0, 1, 1, 255, 1, 0}});
        o.view.setupSuperBlit(nullptr, false);
    }
    EXPECT_EQ(&views[0]->view, group.owner);
    EXPECT_EQ(3, group.memberCount);
    EXPECT_EQ(views[0]->view.destination, views[2]->view.destination);

    COffscreenContext screen(nullptr, 100, 50, CColor{255, 0, 0, 255}, true);
    // An opaque white sprite pixel blends to 254 (255 x 255 >> 8) over red.
    const CColor red{255, 0, 0, 255}, white{255, 254, 254, 255};
    // The screen at the three objects' pixels (row 20, columns 42, 47, 52).
    const auto shown = [&screen]() {
        return std::vector<CColor>{screen.getPixel(42, 20), screen.getPixel(47, 20), screen.getPixel(52, 20)};
    };
    const auto pass = [&](std::int32_t stamp, const std::vector<std::vector<CColor>>& afterEach) {
        rig.frame->drawCount = stamp;
        for (int v = 0; v < 3; ++v) {
            views[static_cast<std::size_t>(v)]->view.drawRect(&screen, CRect(40, 20, 60, 30));
            EXPECT_EQ(afterEach[static_cast<std::size_t>(v)], shown()) << "pass " << stamp << " view " << v;
        }
    };
    pass(1, {{red, red, red}, {red, red, red}, {white, white, white}});
    EXPECT_EQ(red, screen.getPixel(43, 20));  // the clear picture lets the screen show
    // View 0's object moves: the next pass starts from a clear picture.
    views[0]->sources[ZMPolyObjectView::kX][0] = 17.f;
    views[0]->view.update(nullptr);
    screen.setFillColor(red);
    screen.drawRect(CRect(0, 0, 100, 50), kDrawFilled);
    pass(2, {{red, red, red}, {red, red, red}, {red, white, white}});
    EXPECT_EQ(white, screen.getPixel(57, 20));
}

TEST(ZMPolyObjectView, ThePixelRoutines) {
    Sprite sprite(spriteBytes(), 4, 4);
    Objects t(CRect(0, 0, 40, 30));  // 44 x 30 = 1320 pixels
    t.view.sprite = sprite.bitmap;
    t.view.setupSuperBlit(nullptr, false);
    unsigned char* m = t.view.destination->memory();
    const auto pixel = [m](int i) { return std::array<int, 4>{m[4 * i], m[4 * i + 1], m[4 * i + 2], m[4 * i + 3]}; };
    const auto put = [m](int i, std::array<unsigned char, 4> b) { std::copy(b.begin(), b.end(), m + 4 * i); };

    // setPixel: bytes 0 to 2 (p x (255 - a) + c x 255) >> 8, byte 3 (a x 255 + p3 x (255 - a)) >> 8.
    put(44 * 2 + 3, {10, 20, 30, 40});
    t.view.setPixel(3, 2, CColor{200, 100, 50, 128});
    EXPECT_EQ((std::array<int, 4>{204, 109, 64, 147}), pixel(44 * 2 + 3));

    // preMultDestination: bytes 0 to 2 times byte 3, where byte 3 is not 0.
    put(5, {100, 200, 50, 128});
    put(6, {7, 8, 9, 0});
    t.view.preMultDestination();
    EXPECT_EQ((std::array<int, 4>{50, 100, 25, 128}), pixel(5));
    EXPECT_EQ((std::array<int, 4>{7, 8, 9, 0}), pixel(6));

    // BlitFun: pixels 100 to 999 hold (0, 99, 244, 149) premultiplied.
    put(99, {1, 2, 3, 0});
    put(1000, {1, 2, 3, 0});
    t.view.BlitFun();
    EXPECT_EQ((std::array<int, 4>{0, 57, 142, 149}), pixel(100));
    EXPECT_EQ((std::array<int, 4>{0, 57, 142, 149}), pixel(999));
    EXPECT_EQ((std::array<int, 4>{1, 2, 3, 0}), pixel(99));
    EXPECT_EQ((std::array<int, 4>{1, 2, 3, 0}), pixel(1000));

    struct ColourCase {
        CColor a, b;
        CColor mixedA, mixedB;  // after mixColor(a, b)
    };
    const ColourCase mixes[] = {
        {{100, 50, 0, 200}, {60, 30, 90, 120}, {79, 38, 55, 161}, {127, 63, 191, 120}},
        {{9, 9, 9, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}},  // clear over clear
        {{10, 20, 30, 255}, {40, 40, 40, 255}, {38, 38, 38, 254}, {40, 40, 40, 255}},
    };
    for (const ColourCase& c : mixes) {
        CColor a = c.a, b = c.b;
        t.view.mixColor(a, b);
        EXPECT_EQ(c.mixedA, a) << int(c.a.red);
        EXPECT_EQ(c.mixedB, b) << int(c.a.red);
    }

    struct AlphaCase {
        CColor c;
        unsigned char alpha;
        CColor result;
    };
    const AlphaCase alphas[] = {
        {{100, 50, 0, 200}, 100, {49, 24, 0, 100}},
        {{5, 6, 7, 0}, 80, {5, 6, 7, 80}},  // no alpha to divide by
        {{128, 64, 0, 128}, 255, {254, 126, 0, 255}},
    };
    for (const AlphaCase& c : alphas) {
        CColor colour = c.c;
        t.view.setNewAlpha(colour, c.alpha);
        EXPECT_EQ(c.result, colour) << int(c.c.red);
    }
}

TEST(ZMPolyObjectView, ResizesAreToldAndUnsetPartsDrawNothing) {
    float w = 0.f, h = 0.f;
    Objects t;
    t.view.widthOutput = &w;
    t.view.heightOutput = &h;
    t.view.setViewSize(CRect(10, 10, 130, 70));
    EXPECT_EQ(120.f, w);
    EXPECT_EQ(60.f, h);

    // Before saveLocal, without a count source, hidden, or sprites without
    // a sprite: the screen is untouched.
    for (int variant = 0; variant < 4; ++variant) {
        Objects u;
        if (variant != 0) {
            u.setAll({{10, 0, 20, 5, 0, 0, 0, 255, 0, 0}});
        }
        if (variant == 1) {
            u.view.objectCountSource = nullptr;
        }
        u.view.setVisible(variant != 2);
        u.view.drawBackground = variant != 3;
        COffscreenContext screen(nullptr, 400, 300, kScreenBack, true);
        u.view.draw(&screen);
        u.view.setupSuperBlit(nullptr, false);  // no sprite: still kit drawing
        EXPECT_EQ(nullptr, u.view.destination);
        EXPECT_EQ(kScreenBack, screen.getPixel(110, 145)) << variant;
        EXPECT_EQ(kScreenBack, screen.getPixel(200, 100)) << variant;
    }
}

}  // namespace
