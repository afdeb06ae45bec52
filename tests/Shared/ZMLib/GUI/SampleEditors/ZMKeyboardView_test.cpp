// The bitmap keyboards: which keys and frames they draw (cuts, closing C,
// held keys, marks, draw modes, the current note), which note a point hits,
// what a press, glide and release ask of the key state (velocities, the
// right-button latch, value mode, the key listener), the octave buttons and
// the idle tick.
#include "Shared/ZMLib/GUI/SampleEditors/ZMKeyListener.h"
#include "Shared/ZMLib/GUI/SampleEditors/ZMKeyboardView.h"
#include "Shared/ZMLib/GUI/SampleEditors/ZMKeyboardView2.h"
#include "tests/Shared/ZMLib/GUI/SampleEditors/ZMKeyboardViewProbes.h"
#include "tests/support/RecordingMessageSink.h"
#include "tests/support/gui/GuiProbes.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <tuple>
#include <vector>

namespace {

using namespace keyboardtest;
using testsupport::pressView;

// Records each key the view reports (note, velocity, right flag) and each control value passed to
// valueChanged, in order, so tests can compare what the listeners were told.
struct KeyLog : ZMKeyListener, CControlListener {
    void keyPressed(int note, int velocity, bool right) override { keys.emplace_back(note, velocity, right); }
    void valueChanged(CControl* c) override { values.push_back(c->getValue()); }
    std::vector<std::tuple<int, int, bool>> keys;
    std::vector<float> values;
};

// A 4-octave keyboard on probe strips and a key state.
struct Rig {
    // Four octaves of 10-pixel white keys make 280 pixels. With topC the view grows by one key for
    // the closing C, so the width and the flag must agree.
    explicit Rig(bool topC = false) : view(CRect(0, 0, 7 * 4 * kW + (topC ? kW : 0), kH), &log, 3, nullptr, topC) {
        // Hangs the probe strips, the black key rectangles and the key state on the view. Without
        // a white strip, the black strip or the state, nothing is drawn.
        strips.dress(view, &state);
        view.keyListener = &log;
    }
    COffscreenContext& draw() {
        view.draw(&image);
        return image;
    }
    // These are declared before view, so they are built before it and destroyed after it. The view
    // keeps pointers to all three.
    KeyStrips strips;
    ZMKeyboardState state;
    KeyLog log;
    ZMKeyboardView view;
    // The image is wider than either keyboard, so a read just past the last key finds background
    // rather than a strip.
    COffscreenContext image{nullptr, 400, kH, kWhiteCColor};
};

TEST(ZMKeyboardView, CutsAndTheClosingCDecideTheKeysDrawn) {
    struct Case {
        unsigned cut;
        bool topC;
        int whites, blacks;
    };
    // Every cut: the white and black keys it leaves of 4 octaves (28 and 20).
    const Case cases[] = {{0, false, 28, 20},  {1, false, 27, 20}, {2, false, 27, 19},  {3, false, 26, 19},
                          {4, false, 26, 18},  {5, false, 25, 18}, {6, false, 25, 17},  {7, false, 24, 17},
                          {8, false, 23, 17},  {9, false, 23, 16}, {10, false, 22, 16}, {11, false, 22, 15},
                          {12, false, 28, 20}, {0, true, 29, 20},  {2, true, 28, 19}};
    for (const Case& c : cases) {
        Rig rig(c.topC);
        // Each cut takes semitones off the top: a cut of 3 removes B, A sharp and A, which leaves
        // 26 whites and 19 blacks. A cut of 12 draws like 0. With the closing C, a cut of 2 still
        // costs one white and one black key.
        rig.view.setSubFromRight(c.cut);
        COffscreenContext& image = rig.draw();
        int whites = 0, blacks = 0;
        // The scan covers more slots than any rig draws, so a key counts only where a strip
        // landed. Black slots count only the black strip, so a white key showing through is not
        // taken for one.
        for (int i = 0; i < 35; ++i)
            whites += whiteKey(image, i).id != -1;
        for (int k = 0; k < 5; ++k)
            for (int j = 0; j < 5; ++j)
                blacks += blackKey(image, k, j).id == kBlack;
        EXPECT_EQ(c.whites, whites) << c.cut << " " << c.topC;
        EXPECT_EQ(c.blacks, blacks) << c.cut << " " << c.topC;
        EXPECT_EQ(-1, whiteKey(image, c.whites).id);  // nothing past the last key
    }
}

TEST(ZMKeyboardView, KeysShowTheirBitmapHeldStateAndMarks) {
    struct Expect {
        bool black;
        int key, octave;  // white key index, or black key j of octave
        Shown shown;
    };
    struct Case {
        const char* name;
        std::function<void(Rig&)> setup;
        std::vector<Expect> expect;
    };
    float start36 = 36.f, start120 = 120.f;
    // White keys pick their strip by letter: C and F from one, D, G and A from another, E and B
    // from the third. A held key shows frame 1 and a mark adds its value, so held E with mark 2
    // shows frame 3, and G, unheld with mark 3, also shows 3.
    const Case cases[] = {
        {"bitmaps by key, nothing held",
         [](Rig&) {},
         {{false, 0, 0, {kCF, 0}},
          {false, 1, 0, {kDGA, 0}},
          {false, 2, 0, {kEB, 0}},
          {false, 3, 0, {kCF, 0}},
          {false, 5, 0, {kDGA, 0}},
          {false, 6, 0, {kEB, 0}},
          {false, 7, 0, {kCF, 0}},
          {true, 0, 1, {kBlack, 0}}}},
        {"first key bitmap",
         [](Rig& r) { r.view.firstKeyBitmap = r.strips.first.get(); },
         {{false, 0, 0, {kFirst, 0}}}},
        {"held keys, marks added",
         [](Rig& r) {
             r.state.setHeld(2, true);
             r.state.setHeld(4, true);
             r.state.setHeld(13, true);
             r.state.setMark(7, 3);
             r.state.setMark(4, 2);
         },
         {{false, 1, 0, {kDGA, 1}}, {false, 2, 0, {kEB, 3}}, {false, 4, 0, {kDGA, 3}}, {true, 0, 1, {kBlack, 1}}}},
        {"a pressed key beside a pressed key joins",
         [](Rig& r) {
             // With joinPressed, held E beside held D shows frame 2 while D keeps frame 1.
             r.view.joinPressed = true;
             r.state.setHeld(2, true);
             r.state.setHeld(4, true);
         },
         {{false, 1, 0, {kDGA, 1}}, {false, 2, 0, {kEB, 2}}}},
        {"draw mode 1: only pressed and marked keys, and black keys over a held neighbour",
         [](Rig& r) {
             // Draw mode 1 leaves the unheld, unmarked C undrawn. C sharp and D sharp still draw
             // frame 0 beside held D, F sharp draws nothing, and G sharp, note 8, shows its mark
             // as frame 1.
             r.view.drawMode = 1;
             r.state.setHeld(2, true);
             r.state.setMark(8, 1);
         },
         {{false, 0, 0, {-1, -1}},
          {false, 1, 0, {kDGA, 1}},
          {true, 0, 0, {kBlack, 0}},
          {true, 1, 0, {kBlack, 0}},
          {true, 2, 0, {-1, -1}},
          {true, 3, 0, {kBlack, 1}}}},
        {"draw mode 2: one frame lower",
         [](Rig& r) {
             // Mode 2 lowers every frame by one: held D shows 0 and E with mark 2 shows 1. The
             // untouched C, at frame -1, is not drawn.
             r.view.drawMode = 2;
             r.state.setHeld(2, true);
             r.state.setMark(4, 2);
         },
         {{false, 0, 0, {-1, -1}}, {false, 1, 0, {kDGA, 0}}, {false, 2, 0, {kEB, 1}}, {true, 2, 0, {-1, -1}}}},
        {"negative frames and frames the strip lacks draw nothing",
         [](Rig& r) {
             // A mark of -1 leaves C at frame -1 and brings held D back to 0. A mark of kFrames
             // asks for a sixth frame the five-frame strip lacks; the overrun check shows that
             // frame is never read.
             r.state.setMark(0, -1);
             r.state.setMark(2, -1);
             r.state.setHeld(2, true);
             r.state.setMark(4, kFrames);
         },
         {{false, 0, 0, {-1, -1}}, {false, 1, 0, {kDGA, 0}}, {false, 2, 0, {-1, -1}}}},
        {"the start note source shifts every key",
         [&start36](Rig& r) {
             // With start 36, white key 0 is note 36 and black key 0 of octave 1 is note 49, so
             // both held notes show frame 1.
             r.view.startNoteSource = &start36;
             r.state.setHeld(36, true);
             r.state.setHeld(49, true);
         },
         {{false, 0, 0, {kCF, 1}}, {true, 0, 1, {kBlack, 1}}}},
        {"keys above 127 show unpressed and unmarked",
         [&start120](Rig& r) {
             // From start 120, held 127 is G, white key 4, and shows held. White key 7 and the
             // first black key of octave 1 would be notes 132 and 133, and they stay at frame 0.
             r.view.startNoteSource = &start120;
             r.state.setHeld(120, true);
             r.state.setHeld(127, true);
         },
         {{false, 0, 0, {kCF, 1}}, {false, 4, 0, {kDGA, 1}}, {false, 7, 0, {kCF, 0}}, {true, 0, 1, {kBlack, 0}}}},
    };
    for (const Case& c : cases) {
        Rig rig;
        c.setup(rig);
        // Cleared before each draw, so the count read afterwards covers this draw alone.
        CBitmap::resetOverrunCount();
        COffscreenContext& image = rig.draw();
        EXPECT_EQ(0, CBitmap::overrunCount()) << c.name;  // no frame read past a strip
        for (const Expect& e : c.expect) {
            const Shown s = e.black ? blackKey(image, e.octave, e.key) : whiteKey(image, e.key);
            EXPECT_EQ(e.shown, s) << c.name << ": " << (e.black ? "black " : "white ") << e.key << " oct " << e.octave;
        }
    }
}

TEST(ZMKeyboardView, DrawsNothingWithoutItsBitmapsOrState) {
    // Each pass takes away one requirement: the C and F strip, the black strip or the key state,
    // or it sets paused. Any one of these leaves key 0 undrawn.
    for (int missing = 0; missing < 4; ++missing) {
        Rig rig;
        if (missing == 0)
            rig.view.whiteKeyBitmapCF = nullptr;
        if (missing == 1)
            rig.view.blackKeyBitmap = nullptr;
        if (missing == 2)
            rig.view.keyState = nullptr;
        if (missing == 3)
            rig.view.paused = true;
        EXPECT_EQ(-1, whiteKey(rig.draw(), 0).id) << missing;
    }
}

TEST(ZMKeyboardView, APointHitsTheKeyUnderIt) {
    struct Case {
        bool topC;
        unsigned cut;
        float start;
        CCoord x, y;
        int note;
        bool black;
    };
    // A point inside a black rectangle, edges included, hits the black key; otherwise it hits the
    // white key below. For example, x 127 is 57 into octave 1, inside the A sharp rectangle 57 to
    // 63, giving note 12 + 10 = 22. With start 120 the keys pass 127 from white key 7 on, and
    // those points hit no note.
    const Case cases[] = {
        {false, 0, 0, 10, 10, 1, true},                                       // C sharp
        {false, 0, 0, 7, 24, 1, true},                                        // its edges count
        {false, 0, 0, 5, 30, 0, false},                                       // C below the black keys
        {false, 0, 0, 10, 30, 0, false},                                      // the lower key wins on a shared edge
        {false, 0, 0, 75, 30, 12, false},                                     // the next octave
        {false, 0, 0, 127, 5, 22, true},                                      // A sharp of octave 1
        {false, 0, 0, 280, 30, 47, false},                                    // the right edge: the last B
        {false, 0, 0, 281, 30, -1, false},                                    // past the keys
        {false, 0, 0, -1, 30, -1, false},   {false, 0, 0, 5, 41, -1, false},  // below the view
        {true, 0, 0, 285, 30, 48, false},                                     // the closing C
        {true, 0, 0, 288, 5, 48, false},                                      // no black key beyond it
        {false, 2, 0, 268, 5, 45, false},                                     // the cut A sharp: the A beneath
        {false, 2, 0, 275, 30, -1, false},                                    // the cut B
        {false, 0, 36, 5, 30, 36, false},   {false, 0, 120, 45, 30, 127, false},
        {false, 0, 120, 75, 30, -1, false},  // note 132
        {false, 0, 120, 77, 5, -1, false},   // note 133
    };
    for (const Case& c : cases) {
        Rig rig(c.topC);
        rig.view.setSubFromRight(c.cut);
        float start = c.start;
        // The start comes through a source pointer to a local, so each case sets its own value
        // before the hit test.
        rig.view.startNoteSource = &start;
        CPoint p(c.x, c.y);
        bool black = false;
        EXPECT_EQ(c.note, rig.view.mouseToKey(p, &black)) << c.x << "," << c.y;
        EXPECT_EQ(c.black, black) << c.x << "," << c.y;
    }
}

TEST(ZMKeyboardView, PressVelocityFollowsTheHeightOfTheKey) {
    struct Case {
        CCoord x, y;
        int note, velocity;
    };
    // Velocity grows with the point's depth in the key. A white key gives 27 at its top, 77
    // halfway and 127 at its 40-pixel foot. A black key gives 77 at y 8 and 127 at its 24-pixel
    // foot.
    const Case cases[] = {{5, 0, 0, 27},  {5, 40, 0, 127}, {5, 20, 0, 77},
                          {10, 0, 1, 27}, {10, 8, 1, 77},  {10, 24, 1, 127}};
    for (const Case& c : cases) {
        Rig rig;
        // The press asks the state for the note and reports the same note and velocity to the key
        // listener, with the right flag false for the left button.
        EXPECT_EQ(kMouseEventHandled, pressView(&rig.view, c.x, c.y));
        EXPECT_EQ((Taken{{on(c.note, c.velocity)}, {}}), take(rig.state)) << c.x << "," << c.y;
        ASSERT_EQ(1u, rig.log.keys.size());
        EXPECT_EQ(std::make_tuple(c.note, c.velocity, false), rig.log.keys[0]);
    }
}

TEST(ZMKeyboardView, PressesItDoesNotTake) {
    struct Case {
        const char* name;
        std::function<void(Rig&)> setup;
        CCoord x;
        long buttons;
        CMouseEventResult result;
    };
    // The edge at x 280 still belongs to the last B, but 281 does not. A press on the cut B is
    // taken yet asks for no moved or up events. With ignoreRightButton, a right press is declined.
    const Case cases[] = {
        {"outside", [](Rig&) {}, 281, kLButton, kMouseEventNotHandled},
        {"on the edge", [](Rig&) {}, 280, kLButton, kMouseEventHandled},
        {"invisible", [](Rig& r) { r.view.setVisible(false); }, 5, kLButton, kMouseEventNotHandled},
        {"no key bitmap", [](Rig& r) { r.view.whiteKeyBitmapCF = nullptr; }, 5, kLButton, kMouseEventNotHandled},
        {"right button ignored", [](Rig& r) { r.view.ignoreRightButton = true; }, 5, kRButton, kMouseEventNotHandled},
        {"off the keys", [](Rig& r) { r.view.setSubFromRight(2); }, 275, kLButton,
         kMouseDownEventHandledButDontNeedMovedOrUpEvents},
    };
    for (const Case& c : cases) {
        Rig rig;
        c.setup(rig);
        EXPECT_EQ(c.result, pressView(&rig.view, c.x, 30, c.buttons)) << c.name;
        // Only a plain kMouseEventHandled may have asked for a note; every other result must leave
        // both the state and the listener untouched.
        if (c.result != kMouseEventHandled) {
            EXPECT_EQ(Taken{}, take(rig.state)) << c.name;
            EXPECT_TRUE(rig.log.keys.empty()) << c.name;
        }
    }
}

TEST(ZMKeyboardView, PressGlideAndReleasePlayNotes) {
    using testsupport::dragView;
    using testsupport::releaseView;
    Rig rig;
    // D at y 20 gives velocity 77.
    pressView(&rig.view, 15, 20);  // D
    EXPECT_EQ((Taken{{on(2, 77)}, {}}), take(rig.state));
    // Marks D as sounding, as a consumer would after taking its on, so the glide has a note to
    // stop.
    rig.state.setHeld(2, true);
    dragView(&rig.view, 25, 30);  // E at velocity 100
    dragView(&rig.view, 26, 10);  // still E
    // Moving onto E asks to stop D and to start E at the new depth's velocity. A second point on
    // the same key asks for nothing more.
    EXPECT_EQ((Taken{{on(4, 100)}, {2}}), take(rig.state));
    rig.state.setHeld(2, false);
    rig.state.setHeld(4, true);
    // Right-button glides and glides off the keys ask for nothing, so only the release's off for E
    // follows.
    dragView(&rig.view, 35, 30, kRButton);  // not the left button
    dragView(&rig.view, 290, 30);           // outside
    releaseView(&rig.view, 25, 30);
    EXPECT_EQ((Taken{{}, {4}}), take(rig.state));
    // After the release no press is in progress, so a left glide is ignored.
    dragView(&rig.view, 5, 30);  // no press in progress
    EXPECT_EQ(Taken{}, take(rig.state));
    EXPECT_EQ(1u, rig.log.keys.size());  // glides tell the key listener nothing

    // A left press on a sounding note asks for nothing; its release stops it.
    rig.state.setHeld(7, true);
    // x 45 is G, note 7, which is already held. The press asks for no new on, yet its release
    // still stops the note.
    pressView(&rig.view, 45, 20);
    EXPECT_EQ(Taken{}, take(rig.state));
    releaseView(&rig.view, 45, 20);
    EXPECT_EQ((Taken{{}, {7}}), take(rig.state));
}

TEST(ZMKeyboardView, TheRightButtonLatchesANoteAndReleasesItOnASecondPress) {
    using testsupport::releaseView;
    // A left press with kApple counts as a right press, and both latch.
    for (long right : {static_cast<long>(kRButton), kLButton | kApple}) {
        Rig rig;
        pressView(&rig.view, 5, 40, right);
        // Releasing a right press leaves the note on.
        releaseView(&rig.view, 5, 40);
        EXPECT_EQ((Taken{{on(0, 127)}, {}}), take(rig.state));  // stays on
        rig.state.setHeld(0, true);
        // A second right press on the now held note asks for nothing, and its release sends the
        // off. Both presses still reach the listener with velocity 127 and the right flag set.
        pressView(&rig.view, 5, 40, right);
        EXPECT_EQ(Taken{}, take(rig.state));
        releaseView(&rig.view, 5, 40);
        EXPECT_EQ((Taken{{}, {0}}), take(rig.state));
        EXPECT_EQ((std::vector<std::tuple<int, int, bool>>{{0, 127, true}, {0, 127, true}}), rig.log.keys);
    }
    // Without a key state a right press tells no one.
    Rig rig;
    // Without a state the right press is still handled, but the listener hears nothing.
    rig.view.keyState = nullptr;
    EXPECT_EQ(kMouseEventHandled, pressView(&rig.view, 5, 40, kRButton));
    EXPECT_TRUE(rig.log.keys.empty());
}

TEST(ZMKeyboardView, ValueModeReportsNotesInsteadOfPlayingThem) {
    using testsupport::dragView;
    using testsupport::releaseView;
    Rig rig;
    // In value mode the view reports notes to its control listener instead of playing them:
    // pressing D gives 2, the glide to E gives 4 and the release gives -1. The state gets no
    // request, and the key listener hears only the press.
    rig.view.valueMode = true;
    rig.view.whiteKeyBitmapCF = nullptr;  // not needed in value mode
    pressView(&rig.view, 15, 20);
    dragView(&rig.view, 25, 20);
    releaseView(&rig.view, 25, 20);
    EXPECT_EQ((std::vector<float>{2.f, 4.f, -1.f}), rig.log.values);
    EXPECT_EQ(Taken{}, take(rig.state));
    EXPECT_EQ(1u, rig.log.keys.size());
}

// Octave buttons and unknown tags, for both bitmap keyboards.
template <class View>
void checkOctaveButtons(const char* message) {
    struct Case {
        long tag;
        float value, start, after;
        bool unknown;
    };
    // Tag 10055 moves the start up an octave and 10056 moves it down, and only when the value is
    // 1. Up from 67 reaches 79, but from 68 the start stays. Down from 24 reaches 12, but from 12
    // it stays. Every tag, known or not, marks the view dirty, and an unknown tag sends the given
    // message.
    const Case cases[] = {{10055, 1, 0, 12, false},  {10055, 1, 67, 79, false}, {10055, 1, 68, 68, false},
                          {10055, 0, 0, 0, false},   {10056, 1, 24, 12, false}, {10056, 1, 12, 12, false},
                          {10056, 0, 24, 24, false}, {4711, 1, 24, 24, true}};
    for (const Case& c : cases) {
        testsupport::RecordingMessageSink sink;
        View view(CRect(0, 0, 280, kH), nullptr, 0, nullptr);
        float start = c.start;
        view.startNoteSource = &start;
        // Cleared here, so the isDirty check can only pass through valueChanged.
        view.setDirty(false);
        testsupport::ProbeControl button(CRect(0, 0, 1, 1), "b", nullptr, nullptr, c.tag);
        button.setValue(c.value);
        view.valueChanged(&button);
        EXPECT_EQ(c.after, start) << c.tag << " " << c.start;
        EXPECT_EQ(c.unknown ? std::vector<std::string>{message} : std::vector<std::string>{}, sink.texts());
        EXPECT_TRUE(view.isDirty());
    }
}

struct View1Maker : ZMKeyboardView {
    // Gives the plain keyboard the four-argument constructor the template calls, passing false
    // where Rig passes topC.
    View1Maker(const CRect& r, CControlListener* l, long t, ZMFrame* f) : ZMKeyboardView(r, l, t, f, false) {}
};

TEST(ZMKeyboardView, OctaveButtonsKeepTheKeysInTheNoteRange) {
    checkOctaveButtons<View1Maker>("unknown value in ZMKeyboardView::valueChanged : val:");
    checkOctaveButtons<ZMKeyboardView2>("unknown value in ZMKeyboardView2::valueChanged : val:");
    KeyLog log;
    ZMKeyboardView view(CRect(0, 0, 280, kH), &log, 0, nullptr, false);
    view.setValue(5);
    // A change whose control is the view itself is forwarded to its listener with the view's
    // value.
    view.valueChanged(&view);  // its own change goes to its listener
    EXPECT_EQ(std::vector<float>{5.f}, log.values);
    EXPECT_TRUE(view.isTypeOf("ZMKV"));
    EXPECT_FALSE(view.isTypeOf("ZMVC"));
    EXPECT_EQ(kZMKeyboardControl, view.controlType);
}

TEST(ZMKeyboardView, TheIdleTickRedrawsWhenHeldKeysOrTheStartNoteChange) {
    Rig rig;
    float start = 0.f;
    rig.view.startNoteSource = &start;
    rig.draw();
    rig.view.setDirty(false);
    // Nothing has changed since the draw, so the tick leaves the view clean.
    rig.view.update(nullptr);
    EXPECT_FALSE(rig.view.isDirty());

    rig.state.setHeld(0, true);
    // A held key has changed since the last draw, so the tick marks the view dirty without
    // drawing.
    rig.view.update(nullptr);
    EXPECT_TRUE(rig.view.isDirty());
    // Given a context, the tick draws and the view ends clean; C now shows held frame 1.
    rig.view.update(&rig.image);  // draws now
    EXPECT_FALSE(rig.view.isDirty());
    EXPECT_EQ((Shown{kCF, 1}), whiteKey(rig.image, 0));

    start = 12.f;
    // A new start note read from the source also calls for a redraw.
    rig.view.update(nullptr);
    EXPECT_TRUE(rig.view.isDirty());

    rig.view.setDirty(false);
    // While the view is paused, the tick does not mark it dirty for a newly held key.
    rig.view.paused = true;
    rig.state.setHeld(5, true);
    rig.view.update(nullptr);
    EXPECT_FALSE(rig.view.isDirty());
}

TEST(ZMKeyboardView, AReleaseTheConsumerCouldNotTakeArrivesAtTheNextTick) {
    using testsupport::releaseView;
    // The wait hook is a static shared by every state, so it is saved here and put back at the
    // end.
    const auto saved = ZMKeyboardState::waitStep;
    // Static, so the captureless lambda can count into it. It is reset because it outlives a
    // single run.
    static int waits = 0;
    waits = 0;
    ZMKeyboardState::waitStep = [] { ++waits; };
    Rig rig;
    pressView(&rig.view, 5, 20);
    // A readerBusy of 1 stands for a consumer in the middle of a read. The release then waits
    // kMaxWaits steps and gives up rather than block.
    rig.state.readerBusy.store(1);
    releaseView(&rig.view, 5, 20);
    EXPECT_EQ(ZMKeyboardState::kMaxWaits, waits);
    // The reader is still busy here, so this tick cannot hand the off over either.
    rig.view.update(nullptr);
    rig.state.readerBusy.store(0);
    // The consumer takes the press's on first. The held-back off arrives only after the next tick.
    EXPECT_EQ((Taken{{on(0, 77)}, {}}), take(rig.state));
    rig.view.update(nullptr);
    EXPECT_EQ((Taken{{}, {0}}), take(rig.state));
    ZMKeyboardState::waitStep = saved;
}

// ---- The simpler keyboard.

struct Rig2 {
    // 280 pixels wide: four octaves of 28 white keys, with no closing C.
    Rig2() : view(CRect(0, 0, 280, kH), &log, 3, nullptr) {
        strips.dress(view, &state);
        view.keyListener = &log;
        view.currentNoteSource = &current;
    }
    KeyStrips strips;
    ZMKeyboardState state;
    KeyLog log;
    // Starts at -1, which shows no current note. It is declared before the view that points to it.
    float current = -1.f;
    ZMKeyboardView2 view;
    COffscreenContext image{nullptr, 400, kH, kWhiteCColor};
};

TEST(ZMKeyboardView2, ShowsTheCurrentNoteAndMarksButNotTheHeldKeys) {
    Rig2 rig;
    // 13.7 shows on note 13, C sharp of octave 1, where its mark 1 plus the current note gives
    // frame 2. Held C stays at frame 0, since this view ignores held keys, and D shows its mark 2.
    rig.current = 13.7f;
    rig.state.setHeld(0, true);
    rig.state.setMark(2, 2);
    rig.state.setMark(13, 1);
    rig.view.draw(&rig.image);
    EXPECT_EQ((Shown{kCF, 0}), whiteKey(rig.image, 0));
    EXPECT_EQ((Shown{kDGA, 2}), whiteKey(rig.image, 1));
    EXPECT_EQ((Shown{kEB, 0}), whiteKey(rig.image, 27));
    EXPECT_EQ((Shown{kBlack, 2}), blackKey(rig.image, 1, 0));
    EXPECT_EQ((Shown{kBlack, 0}), blackKey(rig.image, 3, 4));
    EXPECT_EQ(-1, whiteKey(rig.image, 28).id);
    EXPECT_FALSE(rig.view.isTypeOf("ZMKV"));

    // Without a current-note source nothing is drawn.
    Rig2 none;
    none.view.currentNoteSource = nullptr;
    none.view.draw(&none.image);
    EXPECT_EQ(-1, whiteKey(none.image, 0).id);
}

TEST(ZMKeyboardView2, PlaysWithTheFullHeightAndLatchesOnlyWhenAsked) {
    using testsupport::dragView;
    using testsupport::releaseView;
    Rig2 rig;
    // Without rightLatch, a right press is declined.
    EXPECT_EQ(kMouseEventNotHandled, pressView(&rig.view, 10, 8, kRButton));
    // This view spreads velocity over the whole 40-pixel height, so y 8 on a black key gives 47
    // rather than the first keyboard's 77.
    pressView(&rig.view, 10, 8);  // a black key, velocity over the whole height
    EXPECT_EQ((Taken{{on(1, 47)}, {}}), take(rig.state));
    releaseView(&rig.view, 10, 8);
    EXPECT_EQ((Taken{{}, {1}}), take(rig.state));

    // Glides need no press of this view, only the left button.
    dragView(&rig.view, 25, 30);
    EXPECT_EQ((Taken{{on(4, 100)}, {}}), take(rig.state));

    // With rightLatch, a right press at the foot of C, note 12, plays it at 127, and its release
    // leaves it on. The same take also holds the off for E, which had sounded since the glide.
    rig.view.rightLatch = true;
    EXPECT_EQ(kMouseEventHandled, pressView(&rig.view, 75, 40, kRButton));
    releaseView(&rig.view, 75, 40);
    EXPECT_EQ((Taken{{on(12, 127)}, {4}}), take(rig.state));
    // The black-key press and the right press reach the key listener; the glide does not.
    EXPECT_EQ(2u, rig.log.keys.size());
}

TEST(ZMKeyboardView2, TheIdleTickFollowsTheCurrentNote) {
    Rig2 rig;
    rig.view.draw(&rig.image);
    rig.view.setDirty(false);
    rig.view.update(nullptr);
    EXPECT_FALSE(rig.view.isDirty());
    rig.current = 5.f;
    // With the current note moved to 5, F, the tick that gets a context redraws: white key 3 shows
    // frame 1 and the view ends clean.
    rig.view.update(&rig.image);
    EXPECT_EQ((Shown{kCF, 1}), whiteKey(rig.image, 3));
    EXPECT_FALSE(rig.view.isDirty());
}

}  // namespace
