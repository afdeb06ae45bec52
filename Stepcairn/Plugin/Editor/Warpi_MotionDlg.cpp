/*
 * Builds the motion picker's layout and name tables and runs the picker. The tables are built once
 * at static initialisation. Entries run curves first, then the static value, follower and random,
 * while modes run 0 static, 1 to 20 curves, 21 follower, 22 random; entryMode and modeEntry
 * translate between the two. The constructor adds the close button, name display, mover, lane icon
 * strip and hidden selection and hover marks. doPrepare places the selection mark for a mode,
 * update feeds the pointer into setHovered, and onMouseDown reports the clicked entry's mode
 * through the listener.
 */
#include "Stepcairn/Plugin/Editor/Warpi_MotionDlg.h"

#include "Shared/ZMLib/GUI/Controls/ZMDisplay.h"
#include "Shared/ZMLib/GUI/Controls/ZMImage.h"
#include "Shared/ZMLib/GUI/Core/ZMFrame.h"
#include "Stepcairn/Plugin/Editor/ZMSettingsWidgets.h"
#include "Stepcairn/Plugin/Editor/ZMStepcairnControls.h"
#include "Stepcairn/Plugin/Editor/ZMUniClientEditor.h"

#include <array>

namespace {

// Entries 0 to 19 form a 5-column, 4-row grid of 40-pixel cells starting at (24, 50). For example,
// k = 7 is column 2, row 1, giving (104, 90, 144, 130). Entries 20 to 22 form a row of wider cells
// below the grid. Rectangles 21 and 22 share x 157 to 158, and since entryAt tests in order, entry
// 21 takes those points.
std::array<CRect, kNumMotionEntries> makeEntryRects() {
    std::array<CRect, kNumMotionEntries> r{};
    for (int k = 0; k < 20; ++k) {
        const int c = k % 5, row = k / 5;
        r[static_cast<std::size_t>(k)] = CRect(24 + 40 * c, 50 + 40 * row, 64 + 40 * c, 90 + 40 * row);
    }
    r[20] = CRect(24, 213, 91, 255);
    r[21] = CRect(91, 213, 158, 255);
    r[22] = CRect(157, 213, 224, 255);
    return r;
}

// Indexed by mode, not by entry: 0 "Default", 1 to 20 the curves, then 21 and 22.
std::vector<std::string> makeModeNames() {
    std::vector<std::string> names{"Default"};
    for (int n = 1; n <= 20; ++n)
        names.push_back("Motion " + std::to_string(n));
    names.push_back("Env Follower");
    names.push_back("Random");
    return names;
}

const std::array<CRect, kNumMotionEntries> kEntryRects = makeEntryRects();

// Curve-selection strips by lane; marks of the other modes.
constexpr int kCurveSelection[5] = {1374, 1369, 1370, 1371, 1372};
constexpr int kKnobSelection = 1373;
constexpr int kFollowerSelection = 1368;
constexpr int kDiceSelection = 1367;

}  // namespace

// Copied element by element from kEntryRects. Because kEntryRects is defined earlier in this file,
// it is initialised first.
const CRect s_EntryRects[kNumMotionEntries] = {
    kEntryRects[0],  kEntryRects[1],  kEntryRects[2],  kEntryRects[3],  kEntryRects[4],  kEntryRects[5],
    kEntryRects[6],  kEntryRects[7],  kEntryRects[8],  kEntryRects[9],  kEntryRects[10], kEntryRects[11],
    kEntryRects[12], kEntryRects[13], kEntryRects[14], kEntryRects[15], kEntryRects[16], kEntryRects[17],
    kEntryRects[18], kEntryRects[19], kEntryRects[20], kEntryRects[21], kEntryRects[22]};

// Indexed by entry, so a mode must go through modeEntry first; mode 0 reads entry 20, "Parameter".
const std::vector<std::string> s_InfoStripesMotion = {
    "Linear",        "Sloped",      "Sloped Inverse", "2 Steps",           "3 Steps",         "4 Steps",
    "Sine",          "Parabol",     "Sine *2 ",       "Sine *4",           "2 Steps",         "Short Attack",
    "Tie Value",     "Saw Up Down", "Sloped Peak",    "Saw Up * 2",        "Stepped Triplet", "Saw Up Down Up",
    "Parabol * 1.5", "Parabol * 2", "Parameter",      "Envelope Follower", "Random"};

const std::vector<std::string> s_MotionsStr = makeModeNames();

Warpi_MotionDlg::Warpi_MotionDlg(CRect size, CControlListener* listener, int tag, ZMFrame* frame, int lane)
    : ZMViewContainer(size, listener, tag, frame),
      lane(lane) {
    // editor is null when there is no frame or the frame's editor is another type; every bitmap
    // and font lookup then yields null.
    editor = frame != nullptr ? dynamic_cast<ZMUniClientEditor*>(frame->getEditorBase()) : nullptr;
    auto bmp = [this](int id) { return editor != nullptr ? editor->getBmp(id) : nullptr; };
    CRect margins(3, 3, 3, 3);
    closeButton = new ZMButtonStepcairn(CRect(0, 0, 10, 10), this, kTagClose, frame, bmp(1045), margins, true, nullptr);
    addControl(closeButton, 208, 24);
    nameDisplay = new ZMDisplay(CRect(0, 0, 200, 13), this, kTagName, frame, "___", false);
    if (editor != nullptr)
        nameDisplay->font = editor->getFont(1);
    nameDisplay->fontSize = 13;
    nameDisplay->fontColour = CColor{197, 197, 197, 255};
    nameDisplay->setMouseEnabled(false);
    addControl(nameDisplay, 22, 20);
    auto* mover = new ZMContainerMover(CRect(0, 0, 171, 40), this, kTagMover, frame);
    mover->target = this;
    addControl(mover, 0, 0);
    icons = new ZMImage(CRect(0, 0, 197, 200), this, kTagIcons, frame, bmp(1375), nullptr);
    // The icon strip takes its vertical source offset from backgroundFrame, which doPrepare sets
    // to 200 per lane.
    icons->externSourceY = &backgroundFrame;
    addControl(icons, 24, 50);
    // Both marks start as hidden 5 × 5 images at the origin and are sized only when placed.
    selection = new ZMImage(CRect(0, 0, 5, 5), this, kTagSelection, frame, nullptr, nullptr);
    selection->externSourceY = &selectionSource;
    selection->setVisible(false);
    addControl(selection, 0, 0);
    hover = new ZMImage(CRect(0, 0, 5, 5), this, kTagHover, frame, nullptr, nullptr);
    hover->externSourceY = &hoverSource;
    hover->setVisible(false);
    addControl(hover, 0, 0);
    if (editor != nullptr)
        nineSlice = editor->getBackground(1);
    backgroundFlags = 0x10;
}

int Warpi_MotionDlg::entryAt(const CPoint& relative) {
    for (int k = 0; k < kNumMotionEntries; ++k)
        if (s_EntryRects[k].pointInsideWithEdges(relative))
            return k;
    return -1;
}

// Entries 0 to 19 become modes 1 to 20, entry 20 becomes 0, and 21 and 22 pass through; entry 4
// gives mode 5.
int Warpi_MotionDlg::entryMode(int entry) {
    return entry < 20 ? entry + 1 : entry == 20 ? 0 : entry;
}

// Inverse of entryMode: mode 0 gives entry 20, mode 5 gives entry 4.
int Warpi_MotionDlg::modeEntry(int m) {
    return m == 0 ? 20 : m <= 20 ? m - 1 : m;
}

void Warpi_MotionDlg::getMotionName(unsigned m, std::string& name) {
    if (m < static_cast<unsigned>(kNumMotionEntries))
        name = s_InfoStripesMotion[static_cast<std::size_t>(modeEntry(static_cast<int>(m)))];
}

void Warpi_MotionDlg::doPrepare(int m, int ex, int l) {
    if (editor != nullptr && editor->overlay != nullptr)
        editor->overlay->setVisible(true);
    // Selects the lane's 200-pixel block of the icon strip.
    backgroundFrame = 200.f * static_cast<float>(l);
    lane = l;
    mode = m;
    extra = ex;
    hovered = -1;
    selection->setVisible(m >= 0);
    icons->update(nullptr);
    auto bmp = [this](int id) { return editor != nullptr ? editor->getBmp(id) : nullptr; };
    // Only the curve-strip lookup uses the clamped lane; the frame offsets below use l as given.
    const int safeLane = l >= 0 && l < 5 ? l : 0;
    // For curve modes the strip frame is 37 × (m − 1), so mode 3 reads offset 74, and a 37 × 37
    // mark sits on entry m − 1. Other modes use a wider 64 × 37 mark with the frame picked by
    // lane. A mode outside 0 to 22 keeps the mark's previous bitmap and place.
    if (m >= 1 && m <= 20) {
        selectionFrame = 37.f * static_cast<float>(m - 1);
        selectionSource = selectionFrame;
        selection->bitmap = bmp(kCurveSelection[safeLane]);
        const CRect& e = s_EntryRects[m - 1];
        selection->setViewSize(CRect(0, 0, 37, 37).offset(size.left + e.left, size.top + e.top));
    } else if (m == 0 || m == 21 || m == 22) {
        const int entry = modeEntry(m);
        selection->bitmap = bmp(m == 0 ? kKnobSelection : m == 21 ? kFollowerSelection : kDiceSelection);
        selectionSource = 37.f * static_cast<float>(l);
        const CRect& e = s_EntryRects[entry];
        selection->setViewSize(CRect(0, 0, 64, 37).offset(size.left + e.left, size.top + e.top));
    }
    // The child position is given relative to the container, so the absolute view rectangle has
    // size's origin subtracted.
    readjustControl(selection, static_cast<long>(selection->getViewSize().left - size.left),
                    static_cast<long>(selection->getViewSize().top - size.top));
    selection->setViewAndMouseSize(selection->getViewSize());
    selection->update(nullptr);
    selection->setDirty(true);
}

void Warpi_MotionDlg::setHovered(int entry) {
    // Hiding redraws on every call, while showing the entry already hovered returns at once.
    if (entry < 0) {
        hover->setVisible(false);
        hovered = -1;
        setDirty(true);
        return;
    }
    if (entry == hovered)
        return;
    hovered = entry;
    auto bmp = [this](int id) { return editor != nullptr ? editor->getBmp(id) : nullptr; };
    const CRect& e = s_EntryRects[entry];
    CRect r;
    // The hover ring is 4 pixels larger than the entry and offset by −2 to surround it. Curve
    // entries read frame 82 × (lane + 1) and the wide entries 41 × (lane + 1). Entries 20 and 22
    // share the last branch.
    if (entry < 20) {
        r = CRect(0, 0, 41, 41);
        hover->bitmap = bmp(1058);
        hoverSource = 82.f * static_cast<float>(lane + 1);
    } else if (entry == 21) {
        r = CRect(0, 0, 67, 41);
        hover->bitmap = bmp(1159);
        hoverSource = 41.f * static_cast<float>(lane + 1);
    } else {
        r = CRect(0, 0, 68, 41);
        hover->bitmap = bmp(1155);
        hoverSource = 41.f * static_cast<float>(lane + 1);
    }
    readjustControl(hover, static_cast<long>(e.left - 2), static_cast<long>(e.top - 2));
    r.offset(size.left + e.left - 2, size.top + e.top - 2);
    hover->setViewAndMouseSize(r);
    hover->update(nullptr);
    nameDisplay->setstr(s_InfoStripesMotion[static_cast<std::size_t>(entry)].c_str());
    hover->setVisible(true);
}

void Warpi_MotionDlg::update(CDrawContext* context) {
    if (isVisible() && frame != nullptr) {
        CPoint where;
        // Only runs while visible with a known pointer. An entry found also redraws, whereas
        // setHovered(−1) marks itself dirty.
        if (frame->getCurrentMouseLocation(where)) {
            const int entry = entryAt(CPoint(where.x - size.left, where.y - size.top));
            setHovered(entry);
            if (entry >= 0)
                setDirty(true);
        }
    }
    ZMViewContainer::update(context);
}

CMouseEventResult Warpi_MotionDlg::onMouseDown(CPoint& where, const long& buttons) {
    // Children such as the close button and the mover get the click first, and any click they
    // answer stops here.
    const CMouseEventResult byChild = ZMViewContainer::onMouseDown(where, buttons);
    if (byChild == kMouseEventHandled || byChild == kMouseDownEventHandledButDontNeedMovedOrUpEvents)
        return byChild;
    // Clicks outside the picker, or while it is hidden or disabled, are passed on unchanged.
    if (!size.pointInsideWithEdges(where) || !isVisible() || !getMouseEnabled())
        return byChild;
    const int entry = entryAt(CPoint(where.x - size.left, where.y - size.top));
    if (entry < 0)
        return byChild;
    // value is set before the listener is called, because the listener reads the mode from it.
    // looseFocus then follows, and the click is answered as not handled.
    value = static_cast<float>(entryMode(entry));
    if (listener != nullptr)
        listener->valueChanged(this);
    looseFocus();
    return kMouseEventNotHandled;
}

void Warpi_MotionDlg::valueChanged(CControl* control) {
    // Every child change redraws the picker, but only the close button calls looseFocus.
    if (control != nullptr && control->getTag() == kTagClose)
        looseFocus();
    setDirty(true);
}
