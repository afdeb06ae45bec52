// The text button: every mode's press, move and release with what the
// listener and the host hear, the strip frame drawn in each state, the flash,
// labels, bound values and conditions, and the attached menu.
#include "Shared/ZMLib/GUI/Widgets/ZMButton.h"
#include "Shared/ZMLib/Services/ZMLIB.h"
#include "tests/support/gui/GuiProbes.h"
#include "tests/support/gui/StripProbes.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

using testsupport::FrameRig;
using testsupport::probeStrip;
using testsupport::spotAt;

// Turns each value change into "changed <value>" with %g, so 1.0 reads "1" and 2.0 reads "2";
// begin and end entries are pushed by LoggedButton, so this listener sees only changes.
struct Log : CControlListener {
    void valueChanged(CControl* c) override {
        char text[32];
        std::snprintf(text, sizeof text, "changed %g", c->getValue());
        events.push_back(text);
    }
    // Joins the events with ", " so that a whole sequence compares as one string; an empty log
    // joins to "".
    std::string joined() const {
        std::string out;
        for (const std::string& e : events) {
            out += (out.empty() ? "" : ", ") + e;
        }
        return out;
    }
    std::vector<std::string> events;
};

// A 40 by 20 button at (10, 10) with tag 7 and label "Go". Its beginEdit and endEdit write into
// the same log as the listener, so edit brackets and value changes show up interleaved in the
// order they happened.
struct LoggedButton : ZMButton {
    LoggedButton(Log* log, ZMFrame* frame, int mode, float start = 0.f)
        : ZMButton(CRect(10, 10, 50, 30), log, 7, frame, "Go", false, mode),
          log(log) {
        // The start value is set before the listener can hear a press; the rows that start at 1 or
        // 2 log only their later change, so this call adds nothing to the log.
        setValue(start);
    }
    void beginEdit() override { log->events.push_back("begin"); }
    void endEdit() override { log->events.push_back("end"); }
    Log* log;
};

// Each row gives a mode, a start value, a state count, the buttons at the press and at an optional
// move, whether the release lands inside, and the value and log expected after the press and after
// the release.
TEST(ZMButton, EveryModeAnswersPressMoveAndReleaseAsAPlayerExpects) {
    // None (-1) marks a row with no move step; L and R are button flags and can be or'ed together,
    // as in the three-state row.
    constexpr long L = kLButton, R = kRButton, None = -1;
    struct Row {
        int mode;
        float start;
        int states;
        long press;
        long move;  // None: no move
        bool releaseInside;
        bool sendEdit;
        float afterPress;
        float afterRelease;
        const char* log;
        CMouseEventResult pressResult;
    };
    // Worked row for mode 8 with 3 states: from 0 the press leaves 0 and a release inside sets 1;
    // from 2 the press shows 2 and the release wraps round to 0; released outside, nothing changes
    // and nothing is logged.
    const Row rows[] = {
        {0, 0, 2, L, None, true, true, 1, 0, "begin, changed 1, end, begin, changed 0, end", kMouseEventHandled},
        {0, 0, 2, L, None, true, false, 1, 0, "changed 1, changed 0", kMouseEventHandled},
        {1, 0, 2, L, None, true, true, 1, 1, "begin, changed 1, end", kMouseEventHandled},
        {1, 1, 2, L, None, true, false, 0, 0, "changed 0", kMouseEventHandled},  // alternates 0, 1, 0
        {1, 1, 3, L, None, true, false, 2, 2, "changed 2", kMouseEventHandled},
        {1, 1, 3, L | R, None, true, false, 0, 0, "changed 0", kMouseEventHandled},  // right flag with 3 states
        {2, 0, 2, L, None, true, true, 1, 1, "begin, changed 1, end", kMouseEventHandled},
        {3, 0, 2, L, None, true, false, 1, 1, "changed 1", kMouseEventHandled},
        {4, 0, 2, L, None, true, false, 1, 0, "changed 1, changed 0", kMouseEventHandled},
        {5, 0, 2, L, 0, true, false, 1, 0, "changed 1, changed 1, changed 0", kMouseEventHandled},  // repeats
        {5, 0, 2, L, L, true, false, 1, 0, "changed 1, changed 0", kMouseEventHandled},             // not while held
        {6, 0, 2, L, None, true, true, 1, 0, "begin, changed 0, end", kMouseEventHandled},
        {7, 0, 2, L, None, true, false, 1, 1, "changed 1", kMouseEventHandled},
        {7, 0, 2, R, None, true, false, 2, 2, "changed 2", kMouseEventHandled},
        {7, 2, 2, L, None, true, false, 0, 0, "changed 0", kMouseEventHandled},
        {7, 1, 2, R, None, true, false, 0, 0, "changed 0", kMouseEventHandled},
        {8, 0, 3, L, None, true, true, 0, 1, "begin, changed 1, end", kMouseEventHandled},
        {8, 2, 3, L, None, true, false, 2, 0, "changed 0", kMouseEventHandled},
        {8, 0, 3, L, None, false, false, 0, 0, "", kMouseEventHandled},          // released outside: nothing
        {9, 0, 2, L, None, true, false, 1, 1, "changed 1", kMouseEventHandled},  // no menu: as 3
        {12, 0, 2, L, None, true, false, 1, 1, "changed 1", kMouseEventHandled},
        {0, 0, 2, R, None, true, false, 0, 0, "", kMouseDownEventHandledButDontNeedMovedOrUpEvents},
        {3, 0, 2, kMButton, None, true, false, 0, 0, "", kMouseDownEventHandledButDontNeedMovedOrUpEvents},
    };
    // A fresh log and button for every row, so no pressed state or log entry carries over to the
    // next row.
    for (const Row& r : rows) {
        Log log;
        LoggedButton button(&log, nullptr, r.mode, r.start);
        // The state count and the begin/end switch are overwritten after construction, whatever
        // defaults the constructor chose.
        button.stateCount = r.states;
        button.sendBeginEnd = r.sendEdit;
        const std::string name = "mode " + std::to_string(r.mode) + " from " + std::to_string(r.start);
        // (20, 20) and (25, 20) lie inside the rect 10..50 by 10..30, and (80, 80) lies outside;
        // that is how releaseInside is produced.
        CPoint at(20, 20);
        EXPECT_EQ(r.pressResult, button.onMouseDown(at, r.press)) << name;
        EXPECT_EQ(r.afterPress, button.getValue()) << name;
        // Move and release only follow a press that asked for them; the right press in mode 0 and
        // the middle press in mode 3 return "don't need moved or up events" and leave the value at
        // 0.
        if (r.pressResult == kMouseEventHandled) {
            if (r.move != None) {
                CPoint to(22, 20);
                // In mode 5 a move with no button flags logs a second "changed 1", while a move
                // with the left button held adds nothing.
                EXPECT_EQ(kMouseEventHandled, button.onMouseMoved(to, r.move));
            }
            CPoint up = r.releaseInside ? CPoint(25, 20) : CPoint(80, 80);
            EXPECT_EQ(kMouseEventHandled, button.onMouseUp(up, 0)) << name;
            // Every mode that takes the press must clear pressed on the release, whether it lands
            // inside or outside.
            EXPECT_FALSE(button.pressed);
        }
        EXPECT_EQ(r.afterRelease, button.getValue()) << name;
        EXPECT_EQ(std::string(r.log), log.joined()) << name;
    }
}

// A release asks for a redraw, except in mode 4 (momentary, always
// released); the value going back to 0 is still there for the kit to see.
TEST(ZMButton, AReleaseAsksForARedrawExceptInMode4) {
    // These four modes all end at 0 after a press and a release, so only the dirty flag tells mode
    // 4 apart.
    for (const int mode : {0, 4, 5, 6}) {
        Log log;
        LoggedButton button(&log, nullptr, mode);
        CPoint at(20, 20);
        ASSERT_EQ(kMouseEventHandled, button.onMouseDown(at, kLButton)) << mode;
        // Clearing the flag after the press isolates the redraw request made by onMouseUp alone.
        button.setDirty(false);
        button.onMouseUp(at, 0);
        EXPECT_EQ(0.f, button.getValue()) << mode;
        // The base CView flag is read directly, bypassing any isDirty override in the button.
        EXPECT_EQ(mode != 4, button.CView::isDirty()) << "mode " << mode;
    }
}

// With 4 states and a bound value of 2, the press counts on to 3 rather than from the control's
// own value of 0.
TEST(ZMButton, ACycleCountsOnFromTheBoundValue) {
    Log log;
    LoggedButton button(&log, nullptr, kZMButtonCycle);
    button.stateCount = 4;
    float bound = 2.f;
    button.boundValue = &bound;
    CPoint at(20, 20);
    button.onMouseDown(at, kLButton);
    EXPECT_EQ(3.f, button.getValue());
}

TEST(ZMButton, ClicksOutsideOrOnAHiddenButtonAreNotTaken) {
    Log log;
    LoggedButton button(&log, nullptr, kZMButtonTrigger);
    button.sendBeginEnd = false;
    // (5, 5) lies above and left of the rect that starts at (10, 10), so the press misses.
    CPoint outside(5, 5);
    EXPECT_EQ(kMouseEventNotHandled, button.onMouseDown(outside, kLButton));
    button.setVisible(false);
    CPoint inside(20, 20);
    EXPECT_EQ(kMouseEventNotHandled, button.onMouseDown(inside, kLButton));
    EXPECT_TRUE(log.events.empty());
    // The same inside click that a hidden button refused goes through once clickableWhenHidden is
    // set, and it triggers with "changed 1".
    button.clickableWhenHidden = true;
    EXPECT_EQ(kMouseEventHandled, button.onMouseDown(inside, kLButton));
    EXPECT_EQ("changed 1", log.joined());
}

// The strip frame a drawing shows: each frame of the probe strip is the
// button's 10 rows high, so the row drawn at the top names the frame.
int shownFrame(ZMButton& button) {
    // A 60 by 40 white image covers the button at (10, 10). The probe point (12, 10) sits at the
    // button's top edge, so a strip row of 25 found there would mean frame 2, and -1 means no
    // strip row was seen.
    COffscreenContext image(nullptr, 60, 40, kWhiteCColor);
    // Every call redraws the same button, so it is marked dirty each time, including the repeated
    // calls in the flash test.
    button.setDirty(true);
    button.draw(&image);
    const auto spot = spotAt(image, 12, 10);
    return spot.row < 0 ? -1 : spot.row / 10;
}

TEST(ZMButton, DrawsTheStripFrameOfItsValueAndState) {
    // Twelve frames of 10 rows each, enough for the highest expected frame, 8.
    auto strip = probeStrip(5, 40, 10 * 12);
    // Worked rows: layout 1 at value 1 shows 2 at rest and 3 pressed; layout 3 at value 2 shows 6,
    // 7 and 8. Layout 4 ignores the value and shows 0, 1, 2. Layouts 6 and 12 behave as layout 4.
    struct Row {
        int layout;
        float value;
        int rest, pressed, hovered;
    };
    const Row rows[] = {
        {0, 0, 0, 0, 0}, {0, 1, 1, 1, 1}, {0, 2, 2, 2, 2}, {1, 0, 0, 1, 0},  {1, 1, 2, 3, 2}, {1, 2, 4, 5, 4},
        {2, 0, 0, 0, 1}, {2, 2, 4, 4, 5}, {3, 0, 0, 1, 2}, {3, 1, 3, 4, 5},  {3, 2, 6, 7, 8}, {4, 0, 0, 1, 2},
        {4, 2, 0, 1, 2}, {8, 0, 0, 0, 2}, {8, 2, 1, 1, 1}, {12, 2, 0, 1, 2},  // bit 2 wins over bit 3
        {6, 1, 0, 1, 2},
    };
    for (const Row& r : rows) {
        ZMButton button(CRect(10, 10, 50, 20), nullptr, 0, nullptr, "", false, kZMButtonSet);
        button.setBackground(strip.get());
        button.stripLayout = r.layout;
        button.setValue(r.value);
        const std::string name = "layout " + std::to_string(r.layout) + " value " + std::to_string(r.value);
        EXPECT_EQ(r.rest, shownFrame(button)) << name;
        // The pressed flag is set directly rather than by a click, so only the drawing changes and
        // the listener is never called.
        button.pressed = true;
        EXPECT_EQ(r.pressed, shownFrame(button)) << name << " pressed";
        button.pressed = false;
        CPoint p(20, 15);
        button.onMouseEntered(p, 0);
        EXPECT_EQ(r.hovered, shownFrame(button)) << name << " hovered";
        // Leaving must bring back the rest frame, not the pressed or hovered one.
        button.onMouseExited(p, 0);
        EXPECT_EQ(r.rest, shownFrame(button)) << name << " left";
    }
}

TEST(ZMButton, AFlashShowsTheOnStateForTwoRedrawsAndLeavesAThird) {
    auto strip = probeStrip(5, 40, 10 * 4);
    Log log;
    ZMButton button(CRect(10, 10, 50, 20), &log, 0, nullptr, "", false, kZMButtonTrigger);
    button.setBackground(strip.get());
    // One flash on a trigger. Even after the value is reset to 0, the next two draws still show
    // frame 1 and the third shows frame 0.
    button.flashCount = 1;
    CPoint at(20, 15);
    button.onMouseDown(at, kLButton);
    button.onMouseUp(at, 0);
    button.setValue(0.f);
    EXPECT_EQ(1, shownFrame(button));
    EXPECT_EQ(1, shownFrame(button));
    EXPECT_EQ(0, shownFrame(button));
    EXPECT_FLOAT_EQ(0.33f, button.getValue());
}

// Whether text of a pure red, green or blue ink shows in r on a black image.
bool inkIn(COffscreenContext& image, CRect r, CColor ink) {
    // Each pixel of r is tested. An ink channel of 255 needs the pixel channel above 120 and an
    // ink channel of 0 needs it below 60, so red ink matches (200, 30, 10) but not (200, 90, 10).
    for (CCoord y = r.top; y < r.bottom; ++y) {
        for (CCoord x = r.left; x < r.right; ++x) {
            const CColor c = image.getPixel(x, y);
            const auto strong = [](std::uint8_t inkChannel, std::uint8_t channel) {
                return inkChannel == 255 ? channel > 120 : channel < 60;
            };
            if (strong(ink.red, c.red) && strong(ink.green, c.green) && strong(ink.blue, c.blue)) {
                return true;
            }
        }
    }
    return false;
}

// The label ink and the blue entry ink are distinct pure colours, so each can be looked for on its
// own against the black image.
TEST(ZMButton, ShowsItsLabelOrElseTheColouredTextOfItsValue) {
    const CColor labelInk{255, 0, 0, 255}, entryInk{0, 0, 255, 255};
    struct Row {
        const char* text;
        const char* fallback;
        bool coloredOnly;
        bool label, entry;
    };
    // A null or empty label falls back to the fallback text, or else to the coloured value text;
    // coloredTextOnly shows the coloured text even when a label is set.
    const Row rows[] = {
        {"Play", nullptr, false, true, false},
        {nullptr, "Stop", false, true, false},  // fallback when the label is empty
        {nullptr, nullptr, false, false, true},
        {"", nullptr, false, false, true},
        {"Play", nullptr, true, false, true},
    };
    for (const Row& r : rows) {
        ZMButton button(CRect(0, 0, 80, 20), nullptr, 0, nullptr, r.text, true, kZMButtonSet);
        button.fallbackText = r.fallback;
        button.coloredTextOnly = r.coloredOnly;
        button.fontColour = labelInk;
        button.fontSize = 14;
        button.coloredText.entries = {{"off", CColor{0, 255, 0, 255}}, {"on", entryInk}};
        button.coloredText.fontSize = 16;
        COffscreenContext image(nullptr, 80, 20, kBlackCColor);
        button.draw(&image);
        EXPECT_EQ(r.label, inkIn(image, CRect(0, 0, 80, 20), labelInk)) << (r.text ? r.text : "null");
        EXPECT_EQ(r.entry, inkIn(image, CRect(0, 0, 80, 20), entryInk)) << (r.text ? r.text : "null");
    }
}

TEST(ZMButton, AValueTextComesFromTheCallbackOnTheBoundValue) {
    ZMButton button(CRect(0, 0, 80, 20), nullptr, 0, nullptr, "", false, kZMButtonSet);
    float bound = 3.f;
    button.boundValue = &bound;
    button.backgroundColour = CColor{0, 0, 0, 255};
    button.fontColour = CColor{255, 0, 0, 255};
    button.fontSize = 14;
    // The variable is static because a lambda without a capture list can still reach a static
    // local, so the callback can report the value it was handed.
    static float seen = -1.f;
    button.setstrconvert([](float v, char* out) {
        seen = v;
        std::snprintf(out, 256, "%.0f bars", v);
    });
    COffscreenContext image(nullptr, 80, 20, kWhiteCColor);
    button.draw(&image);
    EXPECT_EQ(3.f, seen);
    EXPECT_EQ(3.f, button.getValue());
    // The top-right pixel shows the black background fill instead of the white image, so the whole
    // rect was filled.
    EXPECT_EQ(kBlackCColor, image.getPixel(79, 0)) << "filled with the first colour";
    EXPECT_TRUE(inkIn(image, CRect(0, 0, 80, 20), CColor{255, 0, 0, 255}));
}

TEST(ZMButton, IdleFollowsTheBoundValueAndTheCondition) {
    // The condition reads through a pointer, so flipping the local bool between updates changes
    // what isTrue reports.
    struct Flag : ZMCondition {
        bool isTrue() override { return *state; }
        bool* state;
    };
    FrameRig rig;
    auto* button = new ZMButton(CRect(0, 0, 20, 20), nullptr, 0, rig.frame, "x", false, kZMButtonSet);
    rig.frame->addView(button);
    bool state = false;
    auto* condition = new Flag;
    condition->state = &state;
    button->valueCondition = condition;
    COffscreenContext image(nullptr, 20, 20);
    // The first draw followed by clearing the flag sets a baseline. An update with a false
    // condition leaves the button clean; once the condition is true, the update marks it dirty and
    // the next draw shows value 1.
    button->draw(&image);
    button->setDirty(false);
    button->update(nullptr);
    EXPECT_FALSE(button->isDirty());
    state = true;
    button->update(nullptr);
    EXPECT_TRUE(button->isDirty());
    button->draw(&image);
    EXPECT_EQ(1.f, button->getValue());
    float bound = 0.f;
    // The condition is detached before it is deleted, so the button never holds a pointer to freed
    // memory.
    button->valueCondition = nullptr;
    delete condition;
    button->boundValue = &bound;
    button->draw(&image);
    button->setDirty(false);
    // The bound value changes after the baseline draw, so the tick at 100 sets hideInfoAt to 100
    // plus the frame's infoHideDelay.
    bound = 0.5f;
    rig.tickAt(100);
    EXPECT_EQ(100 + rig.frame->infoHideDelay, button->hideInfoAt) << "a bound change arms the hide deadline";
}

TEST(ZMButton, LabelTextsAreCopiedAndCompared) {
    // A null label: buttonText stays null, comparing with null or "" gives 1, and "A" compares
    // below 0.
    ZMButton none(CRect(0, 0, 10, 10), nullptr, 0, nullptr, nullptr, false, 0);
    EXPECT_EQ(nullptr, none.buttonText);
    EXPECT_EQ(1, none.cmpButtonText(nullptr));
    EXPECT_EQ(1, none.cmpButtonText(""));
    EXPECT_LT(none.cmpButtonText("A"), 0) << "without a label the button compares \"\"";
    std::string text = "Tap";
    ZMButton button(CRect(0, 0, 10, 10), nullptr, 0, nullptr, text.c_str(), false, 0);
    // The label was copied at construction, so changing the caller's string afterwards leaves
    // "Tap".
    text[0] = 'Z';
    EXPECT_EQ(0, button.cmpButtonText("Tap"));
    // Setting "" or null leaves the previous label in place.
    button.setButtonText("");
    button.setButtonText(nullptr);
    EXPECT_EQ(0, button.cmpButtonText("Tap"));
    button.setButtonText("Tempo");
    EXPECT_EQ(0, button.cmpButtonText("Tempo"));
    EXPECT_TRUE(button.isTypeOf("ZMBUTTON"));
    EXPECT_FALSE(button.isTypeOf("ZMVC"));
    EXPECT_EQ(kZMButtonControl, button.controlType);
}

// A menu that records how it was shown instead of opening.
struct ShownMenu : ZMOptionMenu {
    explicit ShownMenu(ZMFrame* frame) : ZMOptionMenu(CRect(0, 0, 60, 40), nullptr, 0, frame, "", 0) {}
    // A null point or close rect is recorded as (-1, -1) or an empty rect, so the checks can tell
    // whether the button passed one.
    void showModal(ZMModalMode m, CPoint* where, long id, CRect* close, bool) override {
        ++shows;
        mode = m;
        at = where != nullptr ? *where : CPoint(-1, -1);
        shownId = id;
        closeRect = close != nullptr ? *close : CRect();
    }
    int shows = 0;
    ZMModalMode mode = kZMModalPassOutside;
    CPoint at;
    long shownId = 0;
    CRect closeRect;
};

TEST(ZMButton, ARightClickShowsTheAttachedMenuAtTheClick) {
    struct Row {
        long buttons;
        bool anyClick;
        bool atClick;
        int shows;
    };
    // Rows: a right click, a left click with kApple, or any click with menuOnAnyClick shows the
    // menu, and a plain left click does not. When menuAtClick is off, no point is passed and the
    // menu keeps its own rect.
    const Row rows[] = {
        {kRButton, false, true, 1}, {kLButton | kApple, false, true, 1},  // the Control flag
        {kLButton, true, true, 1},                                        // menuOnAnyClick
        {kLButton, false, true, 0}, {kRButton, false, false, 1},
    };
    for (const Row& r : rows) {
        FrameRig rig;
        Log log;
        ShownMenu menu(rig.frame);
        LoggedButton button(&log, rig.frame, kZMButtonSet);
        button.addMenu(&menu);
        button.menuOnAnyClick = r.anyClick;
        button.menuAtClick = r.atClick;
        CPoint at(30, 25);
        const CMouseEventResult result = button.onMouseDown(at, r.buttons);
        EXPECT_EQ(r.shows, menu.shows);
        if (r.shows == 0) {
            EXPECT_EQ(kMouseEventHandled, result);
            continue;
        }
        EXPECT_EQ(kMouseDownEventHandledButDontNeedMovedOrUpEvents, result);
        EXPECT_EQ(kZMModalCloseOutside, menu.mode);
        // 7 is LoggedButton's tag; it is passed as the shown id and stored as the additional id.
        EXPECT_EQ(7, menu.shownId);
        EXPECT_EQ(7, menu.additionalId);
        EXPECT_EQ(0, menu.additionalIdOffset);
        EXPECT_EQ(button.getMouseableArea(), menu.closeRect);
        EXPECT_EQ(r.atClick ? CPoint(30, 25) : CPoint(-1, -1), menu.at);
        // At the click, the 60 by 40 menu is moved so that its corner sits at (30, 25), giving
        // (30, 25, 90, 65).
        EXPECT_EQ(r.atClick ? CRect(30, 25, 90, 65) : CRect(0, 0, 60, 40), menu.getViewSize());
        // Opening the menu leaves the value at 0 and logs neither a change nor an edit bracket.
        EXPECT_EQ(0.f, button.getValue());
        EXPECT_TRUE(log.events.empty());
    }
}

TEST(ZMButton, AMenuButtonOpensItsOptionMenuAtTheMenusCorner) {
    FrameRig rig;
    Log log;
    ZMOptionMenu menu(CRect(120, 80, 200, 100), nullptr, 0, rig.frame, "", 0);
    menu.addEntry("Straight");
    menu.addEntry("Triplet");
    LoggedButton button(&log, rig.frame, kZMButtonMenu);
    button.addMenu(&menu);
    CPoint at(20, 20);
    // A menu-mode press returns not handled but opens the option menu. Its list is placed at the
    // menu's own corner (120, 80), not at the click (20, 20).
    EXPECT_EQ(kMouseEventNotHandled, button.onMouseDown(at, kLButton));
    EXPECT_TRUE(menu.isOpen);
    EXPECT_EQ(120, menu.listRect.left);
    EXPECT_EQ(80, menu.listRect.top);
    EXPECT_TRUE(log.events.empty());
    menu.close();
    // A mode 9 menu that is no option menu counts as none: the button triggers.
    testsupport::ProbeControl other(CRect(0, 0, 5, 5), "other", nullptr, rig.frame);
    LoggedButton plain(&log, rig.frame, kZMButtonMenu);
    plain.sendBeginEnd = false;
    // A ProbeControl is not an option menu, so the mode 9 button triggers as if it had no menu.
    plain.addMenu(&other);
    EXPECT_EQ(kMouseEventHandled, plain.onMouseDown(at, kLButton));
    EXPECT_EQ("changed 1", log.joined());
}

TEST(ZMButton, LightsWhileARegisteredMenuIsOpen) {
    ZMButton button(CRect(0, 0, 10, 10), nullptr, 0, nullptr, "", false, kZMButtonSet);
    // A null menu is passed in both calls; opening lights the button at 1 and closing returns it
    // to 0.
    button.onMenuOpen(nullptr);
    EXPECT_EQ(1.f, button.getValue());
    button.onMenuClose(nullptr);
    EXPECT_EQ(0.f, button.getValue());
}

}  // namespace
