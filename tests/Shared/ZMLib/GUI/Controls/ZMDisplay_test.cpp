// The value display: which text its value part shows, the film-strip frame
// it picks, dragging, the wheel, the menu click, what the idle tick follows,
// and how text and value share the line.
#include "Shared/ZMLib/GUI/Controls/ZMDisplay.h"
#include "tests/support/gui/GuiProbes.h"
#include "tests/support/gui/StripProbes.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using testsupport::FrameRig;
using testsupport::probeStrip;
using testsupport::spotAt;

struct Counter : CControlListener {
    void valueChanged(CControl*) override { ++calls; }
    int calls = 0;
};

struct InfoControl : ZMControl {
    InfoControl() : ZMControl(CRect(), nullptr, 0, nullptr) {}
    const char* getInfoText() override { return "info"; }
};

// A menu that records how it was shown.
struct MenuProbe : ZMControl {
    explicit MenuProbe(ZMFrame* frame) : ZMControl(CRect(0, 0, 10, 10), nullptr, 0, frame) {}
    void showModal(ZMModalMode m, CPoint* p, long id, CRect*, bool) override {
        mode = m;
        point = p != nullptr ? *p : CPoint(-1, -1);
        additionalId = id;
    }
    void setAdditionalID(long id) override { setId = id; }
    int mode = -1;
    CPoint point;
    long additionalId = -2;
    long setId = -2;
};

struct Flag : ZMCondition {
    bool isTrue() override { return answer; }
    bool answer = false;
};
struct Filler : ZMTextFiller {
    void fill(std::string& t) override { t = "filled"; }
};

void convert(float v, char* out) {
    std::snprintf(out, 64, "c%.1f", static_cast<double>(v));
}
void convertUser(float v, char* out, void* user) {
    std::snprintf(out, 64, "%s%.1f", static_cast<const char*>(user), static_cast<double>(v));
}

// The cases run from the source that wins over all others down to the plain built-in text, and
// each case changes just enough to move one step down that order.
TEST(ZMDisplay, ValueTextTakesTheFirstSourceThatApplies) {
    using namespace std::string_literals;
    InfoControl info;
    // It is static so the capture-less lambdas below can name it, and its address stays valid for
    // every display that gets it as user data.
    static char user[] = "u";
    struct Case {
        const char* name;
        float value;
        void (*configure)(ZMDisplay&, InfoControl*);
        const char* expected;
    };
    const Case cases[] = {
        {"info source beats converter", 0.5f,
         [](ZMDisplay& d, InfoControl* i) {
             d.infoSource = i;
             d.setstrconvert(convert);
         },
         "info"},
        {"converter", 0.5f, [](ZMDisplay& d, InfoControl*) { d.setstrconvert(convert); }, "c0.5"},
        {"converter with prefix", 0.5f,
         [](ZMDisplay& d, InfoControl*) {
             d.setstrconvert(convert);
             d.prefix = "Gain"s;
         },
         "Gainc0.5"},
        {"converter with user data", 0.5f,
         [](ZMDisplay& d, InfoControl*) { d.setstrconvertwithuser(convertUser, user); }, "u0.5"},
        {"integer", 2.7f,
         [](ZMDisplay& d, InfoControl*) {
             d.integerValue = true;
             d.prefix = "P"s;
             d.suffix = "x"s;
         },
         "2x"},
        {"prefix format", 0.5f,
         [](ZMDisplay& d, InfoControl*) {
             d.prefix = "Gain"s;
             d.format = "%.1f"s;
         },
         "Gain 0.500"},
        {"format", 0.25f,
         [](ZMDisplay& d, InfoControl*) {
             d.format = "%.1f"s;
             d.suffix = " dB"s;
         },
         "0.2 dB"},
        {"built-in", 0.5f, [](ZMDisplay& d, InfoControl*) { d.suffix = "%"s; }, "0.500%"},
        {"width and precision", 1.5f,
         [](ZMDisplay& d, InfoControl*) {
             d.width = 6;
             d.precision = 1;
         },
         "   1.5"},
        {"below threshold beats all", -0.1f,
         [](ZMDisplay& d, InfoControl* i) {
             d.infoSource = i;
             d.belowThreshold = 0.f;
             d.belowText = "off"s;
         },
         "off"},
    };
    for (const Case& c : cases) {
        // A fresh display for each case keeps settings from leaking from one case into the next.
        ZMDisplay d(CRect(0, 0, 60, 12), nullptr, 0, nullptr);
        // The range -10..10 holds every case value (2.7, 1.5, -0.1) as set.
        d.setMin(-10.f);
        d.setMax(10.f);
        d.setValue(c.value);
        // Configuration comes after setValue, so valueText reads the stored value through
        // whichever source the case installed.
        c.configure(d, &info);
        EXPECT_EQ(c.expected, d.valueText()) << c.name;
    }
}

TEST(ZMDisplay, FilmStripFrameFollowsTheExternalValueAndItsRange) {
    constexpr int kPitch = 4;
    auto strip = probeStrip(5, 8, 50 * kPitch);
    struct Case {
        float external;
        float min, max;
        bool nearest, isFrame, useExternal;
        float kitValue;
        int frame;
    };
    // The expected frames match the fraction times 49, the last index, truncated, or rounded when
    // nearest is set. 0.5 gives 24.5, so 24 or 25. A value of 5 in 0..10 is also 0.5.
    // externalIsFrame takes 7 as the frame itself. Without an external value, the kit value 0.99
    // gives 48.51, so 48. The 2..2 range gives fraction 0.
    const Case cases[] = {
        {0.5f, 0.f, 1.f, false, false, true, 0.f, 24}, {0.5f, 0.f, 1.f, true, false, true, 0.f, 25},
        {1.f, 0.f, 1.f, false, false, true, 0.f, 49},  {7.f, 0.f, 1.f, false, true, true, 0.f, 7},
        {5.f, 0.f, 10.f, false, false, true, 0.f, 24}, {0.f, 0.f, 0.f, false, false, false, 0.99f, 48},
        {0.3f, 2.f, 2.f, true, false, true, 0.f, 0},  // empty range: fraction 0, no NaN
    };
    // Resetting the counter lets the final check see only reads past a strip's end made in this
    // test.
    CBitmap::resetOverrunCount();
    for (const Case& c : cases) {
        ZMDisplay d(CRect(0, 0, 8, kPitch), nullptr, 0, nullptr, nullptr, false);
        d.frameBitmap = strip.get();
        d.framePitch = kPitch;
        d.frameCount = 50;
        d.externalMin = c.min;
        d.externalMax = c.max;
        d.nearestFrame = c.nearest;
        d.externalIsFrame = c.isFrame;
        float ext = c.external;
        // Only with an external value set does lastFrameOffset take the frame's row; otherwise it
        // stays -1, as checked below.
        if (c.useExternal) {
            d.externalValue = &ext;
        }
        d.setValue(c.kitValue);
        COffscreenContext image(nullptr, 8, kPitch, kWhiteCColor);
        d.draw(&image);
        // The spot at x 2 of row 0 names the strip (id 5) and the source row drawn, which must be
        // the frame index times the pitch.
        EXPECT_EQ((testsupport::PictureSpot{5, c.frame * kPitch}), spotAt(image, 2, 0)) << c.external;
        EXPECT_EQ(c.useExternal ? c.frame * kPitch : -1, d.lastFrameOffset);
    }
    // Swept through and past its range, the strip shows frame starts only,
    // in order, ending on the last frame.
    ZMDisplay d(CRect(0, 0, 8, kPitch), nullptr, 0, nullptr, nullptr, false);
    d.frameBitmap = strip.get();
    d.framePitch = kPitch;
    d.frameCount = 50;
    d.nearestFrame = true;
    float ext = 0.f;
    d.externalValue = &ext;
    int last = -1;
    // i from -10 to 210 sweeps ext from -0.05 to 1.05, past both ends of the 0..1 range.
    for (int i = -10; i <= 210; ++i) {
        ext = static_cast<float>(i) / 200.f;
        COffscreenContext image(nullptr, 8, kPitch, kWhiteCColor);
        d.draw(&image);
        const testsupport::PictureSpot s = spotAt(image, 2, 0);
        ASSERT_EQ(5, s.id) << i;
        ASSERT_EQ(0, s.row % kPitch) << i;
        ASSERT_GE(s.row, last) << i;
        last = s.row;
    }
    EXPECT_EQ(49 * kPitch, last);
    // No drawing in the sweep read past the strip, not even for values above 1.
    EXPECT_EQ(0, CBitmap::overrunCount());
}

TEST(ZMDisplay, DragAndWheelEditTheValue) {
    struct Case {
        float start, factor;
        long buttons;
        bool horizontal;
        CPoint to;
        float expected;
    };
    // Every drag starts at (5,10). Ten pixels up add 0.1 with factor 1, that is 0.01 per pixel.
    // dragFactor 2 doubles that to 0.2. Shift gives 0.005, a twentieth. 0.95 + 0.1 stops at 1. Ten
    // pixels down subtract 0.1. In horizontal mode, ten pixels right add 0.1.
    const Case cases[] = {
        {0.2f, 1.f, kLButton, false, CPoint(5, 0), 0.3f},             // 10 up
        {0.2f, 2.f, kLButton, false, CPoint(5, 0), 0.4f},             // dragFactor
        {0.2f, 1.f, kLButton | kShift, false, CPoint(5, 0), 0.205f},  // Shift
        {0.95f, 1.f, kRButton, false, CPoint(5, 0), 1.f},             // clamped
        {0.5f, 1.f, kLButton, false, CPoint(5, 20), 0.4f},            // down
        {0.2f, 1.f, kLButton, true, CPoint(15, 10), 0.3f},            // right
    };
    for (const Case& c : cases) {
        Counter counter;
        ZMDisplay d(CRect(0, 0, 40, 40), &counter, 0, nullptr);
        d.setValue(c.start);
        d.dragFactor = c.factor;
        d.horizontalDrag = c.horizontal;
        CPoint down(5, 10), to = c.to;
        // The press always uses the left button alone; Shift and the right button only arrive with
        // the move.
        EXPECT_EQ(kMouseEventHandled, d.onMouseDown(down, kLButton));
        EXPECT_EQ(kMouseEventHandled, d.onMouseMoved(to, c.buttons));
        EXPECT_NEAR(c.expected, d.getValue(), 1e-6f) << c.expected;
        // Exactly one report per case: the move reports and the press does not.
        EXPECT_EQ(1, counter.calls);
    }
    // Without showValue nothing drags, but the wheel still steps 0.0175.
    Counter counter;
    ZMDisplay label(CRect(0, 0, 40, 40), &counter, 0, nullptr, "L", false);
    CPoint down(5, 10), up(5, 0);
    label.onMouseDown(down, kLButton);
    EXPECT_EQ(kMouseEventNotHandled, label.onMouseMoved(up, kLButton));
    // Two wheel units at 0.0175 each give 0.035, and this is the first report on the counter.
    EXPECT_TRUE(label.onWheel(down, 2.f, 0));
    EXPECT_NEAR(0.035f, label.getValue(), 1e-6f);
    EXPECT_EQ(1, counter.calls);
    label.setMouseEnabled(false);
    // Once mouse input is disabled, the wheel is refused.
    EXPECT_FALSE(label.onWheel(down, 1.f, 0));
    // An integer display drops the fraction at the release, telling nobody.
    ZMDisplay whole(CRect(0, 0, 40, 40), &counter, 0, nullptr);
    whole.integerValue = true;
    whole.setMax(10.f);
    whole.setValue(2.f);
    whole.onMouseDown(down, kLButton);
    CPoint seven(5, 3);
    // The move reports once, taking the counter to 2. The release truncates the value back to 2,
    // sends no report and answers not handled.
    whole.onMouseMoved(seven, kLButton);
    EXPECT_EQ(kMouseEventNotHandled, whole.onMouseUp(seven, kLButton));
    EXPECT_FLOAT_EQ(2.f, whole.getValue());
    EXPECT_EQ(2, counter.calls);
    EXPECT_FALSE(whole.dragging);
}

TEST(ZMDisplay, RightClickShowsTheMenuAtThePointAndReportsNothing) {
    FrameRig rig;
    Counter counter;
    MenuProbe menu(rig.frame);
    // Tag 7 is what the menu later receives as its additional id.
    ZMDisplay d(CRect(10, 10, 50, 30), &counter, 7, rig.frame);
    d.addMenu(&menu);
    CPoint at(20, 15);
    // A right click opens the menu at the click point in close-outside mode, starts no drag and
    // reports nothing.
    EXPECT_EQ(kMouseDownEventHandledButDontNeedMovedOrUpEvents, d.onMouseDown(at, kRButton));
    EXPECT_EQ(kZMModalCloseOutside, menu.mode);
    EXPECT_EQ(at, menu.point);
    EXPECT_EQ(7, menu.additionalId);
    EXPECT_FALSE(d.dragging);
    EXPECT_EQ(0, counter.calls);
    CPoint outside(51, 15);
    // x 51 lies past the right edge 50, so the press is not handled.
    EXPECT_EQ(kMouseEventNotHandled, d.onMouseDown(outside, kLButton));
}

TEST(ZMDisplay, IdleTickFollowsExternalTextValueAndFiller) {
    FrameRig rig;
    ZMDisplay d(CRect(0, 0, 40, 12), nullptr, 0, rig.frame);
    std::string external = "mirrored";
    float value = 5.f;
    d.externalText = &external;
    d.externalValue = &value;
    d.externalMax = 10.f;
    // externalMin is left as it is here, and 5 against externalMax 10 reads as 0.5, the midpoint
    // of 0..10.
    d.update(nullptr);
    EXPECT_EQ("mirrored", d.text);
    EXPECT_FLOAT_EQ(0.5f, d.getValue());
    d.externalMin = d.externalMax = 10.f;  // an empty range reads as 0
    d.update(nullptr);
    EXPECT_FLOAT_EQ(0.f, d.getValue());
    // The filler runs only while the condition holds.
    d.externalText = nullptr;
    auto* flag = new Flag;
    d.textCondition = flag;
    d.textFiller = new Filler;
    d.update(nullptr);
    EXPECT_EQ("mirrored", d.text);
    flag->answer = true;
    d.update(nullptr);
    EXPECT_EQ("filled", d.text);
    // No click in progress is overwritten by the external value.
    value = 2.f;
    d.externalMin = 0.f;
    CPoint p(1, 1);
    d.onMouseDown(p, kLButton);
    d.update(nullptr);
    EXPECT_FLOAT_EQ(0.f, d.getValue());
}

TEST(ZMDisplay, ViewVisibleConditionAsksTheView) {
    ZMControl view(CRect(), nullptr, 0, nullptr);
    // The condition answers with the view's visibility, and a null view answers false.
    ZMViewVisibleCondition condition(&view);
    EXPECT_TRUE(condition.isTrue());
    view.setVisible(false);
    EXPECT_FALSE(condition.isTrue());
    EXPECT_FALSE(ZMViewVisibleCondition(nullptr).isTrue());
}

// Columns and rows holding ink (non-white) in a drawing.
struct Ink {
    // The starting values are sentinels: right at -1 means no ink was found, and left and top
    // start beyond any drawing.
    int left = 1 << 20, right = -1, top = 1 << 20, bottom = -1;
    std::vector<bool> rows;
};
// inkOf scans every pixel once. Any non-white pixel widens the bounds and marks its row.
Ink inkOf(COffscreenContext& image, int w, int h) {
    Ink ink;
    ink.rows.assign(static_cast<std::size_t>(h), false);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            if (!(image.getPixel(x, y) == kWhiteCColor)) {
                ink.left = std::min(ink.left, x);
                ink.right = std::max(ink.right, x);
                ink.top = std::min(ink.top, y);
                ink.bottom = std::max(ink.bottom, y);
                ink.rows[static_cast<std::size_t>(y)] = true;
            }
        }
    }
    return ink;
}

TEST(ZMDisplay, TextAndValueShareTheLineAndTheSelectorChoosesBetweenThem) {
    CFontDesc courier{"CourierNew", 10};  // 6-pixel glyphs
    struct Case {
        const char* text;
        float* selector;
        int inkFrom, inkTo;  // -1: nothing drawn
    };
    float zero = 0.f, one = 1.f, half = 0.5f;
    // With 6-pixel glyphs and a left margin of 2, "AB" covers 2..14. With no selector the value
    // "7" follows after a second margin, ending by 22. Selector 0 draws the text only. Selector 1
    // draws the value alone from 2 to 8. Selector 0.5 draws nothing.
    const Case cases[] = {
        {"AB", nullptr, 2, 2 + 12 + 2 + 6},  // value "7" starts after the text, inset again
        {"AB", &zero, 2, 2 + 12},
        {"AB", &one, 2, 2 + 6},  // value alone: the view rect inset once
        {"AB", &half, -1, -1},
    };
    for (const Case& c : cases) {
        ZMDisplay d(CRect(0, 0, 80, 14), nullptr, 0, nullptr, c.text, true);
        d.font = &courier;
        d.fontSize = 10;
        // With integerValue set, the value 7 draws as the single glyph "7".
        d.integerValue = true;
        d.setMax(10.f);
        d.setValue(7.f);
        d.textMargins[0] = 2;
        d.textValueSelector = c.selector;
        COffscreenContext image(nullptr, 80, 14, kWhiteCColor);
        d.draw(&image);
        const Ink ink = inkOf(image, 80, 14);
        if (c.inkFrom < 0) {
            EXPECT_EQ(-1, ink.right);
            continue;
        }
        EXPECT_GE(ink.left, c.inkFrom) << c.inkTo;
        EXPECT_LE(ink.right, c.inkTo) << c.inkTo;
        // The right edge must fall inside the last glyph's cell, which shows that the last glyph
        // was really drawn.
        EXPECT_GT(ink.right, c.inkTo - 6) << c.inkTo;
    }
}

TEST(ZMDisplay, LineHeightSplitsAtNewlinesAndBackslashN) {
    CFontDesc courier{"CourierNew", 10};
    // A literal backslash-n splits like a real newline, and a trailing newline leaves an empty
    // last line.
    EXPECT_EQ((std::vector<std::string>{"A", "B"}), splitDisplayLines("A\\nB"));
    EXPECT_EQ((std::vector<std::string>{"A", "B", ""}), splitDisplayLines("A\nB\n"));
    for (const char* text : {"A\\nB", "A\nB"}) {
        ZMDisplay d(CRect(0, 0, 40, 24), nullptr, 0, nullptr, text, false);
        d.font = &courier;
        d.fontSize = 10;
        d.lineHeight = 12;
        COffscreenContext image(nullptr, 40, 24, kWhiteCColor);
        d.draw(&image);
        const Ink ink = inkOf(image, 40, 24);
        // With lineHeight 12, ink begins above row 12 and reaches row 12 or lower, so two lines
        // were drawn.
        EXPECT_LT(ink.top, 12) << text;
        EXPECT_GE(ink.bottom, 12) << text;
        EXPECT_LT(ink.right, 6) << text;  // one glyph per line
    }
}

// Index 5 lies outside the three entries, so the picture font draws text starting with 'E'; the
// probe's glyph ids count from the space character, 32.
TEST(ZMDisplay, BitmapFontEntryOutsideTheColouredTextsShowsErr) {
    testsupport::ProbeGlyphFont glyphs;
    float index = 5.f;
    ZMDisplay d(CRect(0, 0, 60, 10), nullptr, 0, nullptr, "x", false);
    d.pictureFont = &glyphs.font;
    d.colouredTexts.entries = {{"a", kRedCColor}, {"b", kRedCColor}, {"c", kRedCColor}};
    d.externalValue = &index;
    COffscreenContext image(nullptr, 60, 10, kWhiteCColor);
    d.draw(&image);
    EXPECT_EQ('E' - 32, spotAt(image, 0, 0).id);
    // With the draw context, an index outside the entries draws nothing.
    CFontDesc courier{"CourierNew", 10};
    d.pictureFont = nullptr;
    d.font = &courier;
    // The text is cleared so that any ink could only come from the out-of-range entry.
    d.text.clear();
    COffscreenContext plain(nullptr, 60, 10, kWhiteCColor);
    d.draw(&plain);
    EXPECT_EQ(-1, inkOf(plain, 60, 10).right);
}

TEST(ZMDisplay, AsteriskIsAppendedOnlyWhereNoneIs) {
    // An asterisk anywhere in the text stops the append, and an empty text stays empty.
    const std::pair<const char*, const char*> cases[] = {{"Preset", "Preset*"}, {"A*B", "A*B"}, {"", ""}};
    for (const auto& [from, to] : cases) {
        ZMDisplay d(CRect(), nullptr, 0, nullptr, from, false);
        d.addAsterixToStringIfNotThere();
        EXPECT_EQ(to, d.text);
    }
}

}  // namespace
