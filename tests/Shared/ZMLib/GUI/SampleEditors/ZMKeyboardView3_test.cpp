// The display keyboard: yellow white keys and green black keys (red while
// marked, by their own note), no black key after E and B, the hit test, the
// white-key count and the start note kept in the note range, the octave
// buttons, the hold switch that releases every held note, the highlight fed
// from a source, and an idle tick that never draws.
#include "Shared/ZMLib/GUI/SampleEditors/ZMKeyboardView3.h"
#include "tests/Shared/ZMLib/GUI/SampleEditors/ZMKeyboardViewProbes.h"
#include "tests/support/RecordingMessageSink.h"
#include "tests/support/gui/GuiProbes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using namespace keyboardtest;

constexpr CColor kYellow{255, 255, 0, 255};
constexpr CColor kGreen{0, 255, 0, 255};
constexpr CColor kRed{255, 0, 0, 255};

// 25 white keys of 10 x 40 from note 36.
struct Rig3 {
    Rig3() : view(CRect(0, 0, 250, 40), nullptr, 7, nullptr) { view.keyState = &state; }
    COffscreenContext& draw() {
        view.draw(&image);
        return image;
    }
    ZMKeyboardState state;
    ZMKeyboardView3 view;
    COffscreenContext image{nullptr, 260, 40, kWhiteCColor};
};

TEST(ZMKeyboardView3, DrawsYellowWhiteKeysAndBlackKeysMarkedByTheirOwnNote) {
    Rig3 rig;
    rig.state.setMark(37, 1);  // C sharp of the first octave
    rig.state.setMark(36, 1);  // a white key shows no state
    rig.state.setHeld(38, true);
    COffscreenContext& image = rig.draw();
    for (int i = 0; i < 25; ++i)
        EXPECT_EQ(kYellow, image.getPixel(i * 10 + 5, 35)) << i;
    EXPECT_EQ(kRed, image.getPixel(10, 12));     // after C
    EXPECT_EQ(kGreen, image.getPixel(20, 12));   // after D
    EXPECT_EQ(kYellow, image.getPixel(28, 12));  // none after E
    EXPECT_EQ(kYellow, image.getPixel(32, 12));
    EXPECT_EQ(kGreen, image.getPixel(40, 12));
    EXPECT_EQ(kYellow, image.getPixel(68, 12));  // none after B
    EXPECT_EQ(kYellow, image.getPixel(72, 12));
    EXPECT_EQ(kGreen, image.getPixel(248, 12));  // after the last key, an F: cut at the edge
    EXPECT_EQ(kYellow, image.getPixel(12, 28));  // below the black keys
    EXPECT_EQ(kWhiteCColor, image.getPixel(255, 12));

    Rig3 none;
    none.view.keyState = nullptr;
    EXPECT_EQ(kWhiteCColor, none.draw().getPixel(5, 35));
}

TEST(ZMKeyboardView3, APointHitsTheKeyUnderItAndTheMouseIsDeclined) {
    struct Case {
        int start;
        CCoord x, y;
        int note;
        bool black;
    };
    const Case cases[] = {
        {36, 5, 30, 36, false},    {36, 8, 5, 37, true},     {36, 2, 5, 36, false},   // no black key left of C
        {36, 12, 5, 37, true},     {36, 18, 5, 39, true},    {36, 28, 5, 40, false},  // none right of E
        {36, 32, 5, 41, false},    {36, 250, 30, 77, false}, {36, 251, 30, -1, false},
        {120, 45, 30, 127, false}, {120, 55, 30, -1, false},
    };
    for (const Case& c : cases) {
        Rig3 rig;
        rig.view.startNote = c.start;
        CPoint p(c.x, c.y);
        bool black = false;
        EXPECT_EQ(c.note, rig.view.mouseToKey(p, &black)) << c.x << "," << c.y;
        EXPECT_EQ(c.black, black) << c.x << "," << c.y;
    }
    Rig3 rig;
    EXPECT_EQ(kMouseEventNotHandled, testsupport::pressView(&rig.view, 5, 30));
    EXPECT_EQ(kMouseEventNotHandled, testsupport::dragView(&rig.view, 5, 30));
    EXPECT_EQ(kMouseEventNotHandled, testsupport::releaseView(&rig.view, 5, 30));
    EXPECT_EQ(Taken{}, take(rig.state));
}

TEST(ZMKeyboardView3, TheWhiteKeyCountAndStartNoteStayInTheNoteRange) {
    struct Case {
        float n;
        int start, keys, startAfter;
    };
    const Case cases[] = {{25, 36, 25, 36}, {52, 36, 52, 36},     {53, 36, 53, 24},  {60, 36, 60, 12},
                          {0, 36, 1, 36},   {-5, 36, 1, 36},      {1000, 36, 75, 0}, {75, 5, 75, 5},
                          {NAN, 36, 1, 36}, {INFINITY, 36, 75, 0}};
    for (const Case& c : cases) {
        Rig3 rig;
        rig.view.startNote = c.start;
        rig.view.setNumWhiteKeys(c.n);
        EXPECT_EQ(c.keys, rig.view.numWhiteKeys) << c.n;
        EXPECT_EQ(c.startAfter, rig.view.startNote) << c.n;
        rig.draw();  // every count draws
    }
    // A count source is applied at the tick.
    Rig3 rig;
    float count = 60.f;
    rig.view.numWhiteKeysSource = &count;
    rig.view.setDirty(false);
    rig.view.update(nullptr);
    EXPECT_EQ(60, rig.view.numWhiteKeys);
    EXPECT_EQ(12, rig.view.startNote);
    EXPECT_TRUE(rig.view.isDirty());
    count = 500.f;
    rig.view.update(nullptr);
    rig.view.setDirty(false);
    rig.view.update(nullptr);  // held to 75 once, not again at every tick
    EXPECT_EQ(75, rig.view.numWhiteKeys);
    EXPECT_FALSE(rig.view.isDirty());
}

TEST(ZMKeyboardView3, OctaveButtonsAndTheHoldSwitch) {
    struct Case {
        long tag;
        float value;
        int keys, start, startAfter;
        bool unknown;
    };
    const Case cases[] = {{10056, 1, 25, 24, 12, false},
                          {10056, 1, 25, 12, 12, false},
                          {10055, 1, 25, 36, 48, false},
                          {10055, 1, 52, 36, 36, false},
                          {4711, 1, 25, 36, 36, true}};
    for (const Case& c : cases) {
        testsupport::RecordingMessageSink sink;
        Rig3 rig;
        rig.view.numWhiteKeys = c.keys;
        rig.view.startNote = c.start;
        testsupport::ProbeControl button(CRect(0, 0, 1, 1), "b", nullptr, nullptr, c.tag);
        button.setValue(c.value);
        rig.view.setDirty(false);
        rig.view.valueChanged(&button);
        EXPECT_EQ(c.startAfter, rig.view.startNote) << c.tag << " " << c.start;
        EXPECT_EQ(c.unknown ? std::vector<std::string>{"unknown value in ZMKeyboardView::valueChanged : val:"}
                            : std::vector<std::string>{},
                  sink.texts());
        EXPECT_TRUE(rig.view.isDirty());
    }

    Rig3 rig;
    testsupport::ProbeControl hold(CRect(0, 0, 1, 1), "hold", nullptr, nullptr, ZMKeyboardView3::kHoldTag);
    hold.setValue(1);
    rig.view.valueChanged(&hold);
    EXPECT_TRUE(rig.view.hold);
    rig.state.requestPress(70, 90);
    for (int n : {127, 0, 60, 33})
        rig.state.setHeld(n, true);
    EXPECT_EQ((Taken{{on(70, 90)}, {}}), take(rig.state));
    rig.state.requestPress(71, 90);
    hold.setValue(0);
    rig.view.valueChanged(&hold);
    EXPECT_FALSE(rig.view.hold);
    EXPECT_EQ((Taken{{}, {0, 33, 60, 127}}), take(rig.state));
}

TEST(ZMKeyboardView3, TheHighlightSourceMovesItsMarkAtTheTick) {
    Rig3 rig;
    float highlight = 61.f;
    rig.view.highlightSource = &highlight;
    rig.view.update(nullptr);
    EXPECT_EQ(1, rig.state.mark(61));
    EXPECT_EQ(kRed, rig.draw().getPixel(10 + 7 * 10 * 2, 12));  // C sharp two octaves up
    rig.view.setDirty(false);
    rig.view.update(&rig.image);  // never draws itself
    EXPECT_FALSE(rig.view.isDirty());

    highlight = 0.f;
    rig.view.update(nullptr);
    EXPECT_EQ(0, rig.state.mark(61));
    EXPECT_EQ(1, rig.state.mark(0));
    EXPECT_TRUE(rig.view.isDirty());
    for (float outside : {-1.f, 128.f, 1e12f}) {
        highlight = outside;
        rig.view.update(nullptr);
    }
    EXPECT_EQ(0, rig.state.mark(0));

    rig.view.setDirty(false);
    rig.state.setHeld(40, true);
    rig.view.update(nullptr);
    EXPECT_TRUE(rig.view.isDirty());

    rig.view.setDirty(false);
    rig.view.setVisible(false);
    highlight = 5.f;
    rig.view.update(nullptr);
    EXPECT_EQ(0, rig.state.mark(5));
}

}  // namespace
