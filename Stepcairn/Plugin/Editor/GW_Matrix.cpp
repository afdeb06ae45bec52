/*
 * Builds and runs the pop-up that picks one lane's step object. The constructor adds a close
 * button, a name line, a drag bar, the lane's background and two marks. The step view then sizes
 * the matrix, calls doPrepare and shows it modally. While it is visible, update hit-tests the
 * mouse against the lane's entry table and moves the hover mark and name. A click on an entry sets
 * this container's value, tells the listener and closes through looseFocus. Both marks draw from
 * picture strips and read their vertical source offset from selectionFrame and hoverFrame, which
 * placeMark writes.
 */
#include "Stepcairn/Plugin/Editor/GW_Matrix.h"

#include "Shared/ZMLib/GUI/Controls/ZMDisplay.h"
#include "Shared/ZMLib/GUI/Controls/ZMImage.h"
#include "Shared/ZMLib/GUI/Core/ZMFrame.h"
#include "Stepcairn/Plugin/Editor/GW_MatrixTables.h"
#include "Stepcairn/Plugin/Editor/ZMSettingsWidgets.h"
#include "Stepcairn/Plugin/Editor/ZMStepcairnControls.h"
#include "Stepcairn/Plugin/Editor/ZMUniClientEditor.h"
#include "Stepcairn/Plugin/Effects/ZMFXNames.h"
#include "Stepcairn/Plugin/UniClient/ZMUniClient.h"

namespace {

// Source-offset steps: 37 per object frame in the selection strips, 41 per lane in the user-slot,
// random and tie hover strips.
constexpr int kObjectPitch = 37;
constexpr int kHoverPitch = 41;
// Object strips of lanes 1 to 5.
constexpr int kLaneStrips[6] = {1115, 1065, 1054, 1055, 1056, 1057};
// Matrix backgrounds by lane.
constexpr int kBackgrounds[6] = {1147, 1146, 1142, 1143, 1144, 1145};
constexpr CColor kNameColour{197, 197, 197, 255};

}  // namespace

// The slice flag is fixed here from the lane, so lane 0 uses the 18-entry table and every other
// lane the 27-entry one for the matrix's whole life.
GW_Matrix::GW_Matrix(CRect size, CControlListener* listener, int tag, ZMFrame* frame, int lane)
    : ZMViewContainer(size, listener, tag, frame),
      lane(lane),
      slice(lane == 0) {
    editor = frame != nullptr ? dynamic_cast<ZMUniClientEditor*>(frame->getEditor()) : nullptr;
    if (editor != nullptr) {
        nineSlice = editor->getBackground(1);
        backgroundFlags = 0x10;
    }
    CRect margins(3, 3, 3, 3);
    closeButton = new ZMButtonStepcairn(CRect(0, 0, 10, 10), this, kTagClose, frame, bmp(1045), margins, true, nullptr);
    addControl(closeButton, slice ? 171 : 208, 24);

    nameDisplay = new ZMDisplay(CRect(0, 0, 200, 13), nullptr, kTagName, frame, "___", false);
    nameDisplay->font = editor != nullptr ? editor->getFont(1) : nullptr;
    nameDisplay->fontSize = 13;
    nameDisplay->fontColour = kNameColour;
    nameDisplay->setMouseEnabled(false);
    addControl(nameDisplay, 22, 20);

    mover = new ZMContainerMover(CRect(0, 0, 171, 40), nullptr, kTagMover, frame);
    // Its target is this container, so dragging the top band moves the whole matrix, and
    // looseFocus later stores wherever it ended.
    mover->target = this;
    addControl(mover, 0, 0);

    const CRect bgRect = slice ? CRect(0, 0, 157, 200) : CRect(0, 0, 197, 252);
    // A lane outside 0 to 5 gets lane 1's background instead of reading past the table.
    const int bgId = lane >= 0 && lane < 6 ? kBackgrounds[lane] : kBackgrounds[1];
    backgroundImage = new ZMImage(bgRect, nullptr, kTagBackground, frame, bmp(bgId), nullptr);
    addControl(backgroundImage, 24, 50);

    selectionImage = new ZMImage(CRect(0, 0, 5, 5), nullptr, kTagSelection, frame, nullptr, nullptr);
    // The marks read their vertical offset through these pointers, so the float fields must
    // outlive the images.
    selectionImage->externSourceY = &selectionFrame;
    selectionImage->setVisible(false);
    addControl(selectionImage, 0, 0);

    hoverImage = new ZMImage(CRect(0, 0, 5, 5), nullptr, kTagHover, frame, nullptr, nullptr);
    hoverImage->externSourceY = &hoverFrame;
    hoverImage->setVisible(false);
    addControl(hoverImage, 0, 0);
}

CBitmap* GW_Matrix::bmp(int id) const {
    return editor != nullptr ? editor->getBmp(id) : nullptr;
}

int GW_Matrix::entries() const {
    return slice ? kZMSliceMatrixEntries : kZMOtherMatrixEntries;
}

// Unchecked index: callers keep k in 0 to entries() - 1.
CRect GW_Matrix::entryRect(int k) const {
    return slice ? s_SliceMatrixRects[static_cast<std::size_t>(k)] : s_OtherMatrixRects[static_cast<std::size_t>(k)];
}

// The offset record and the child's own frame rectangle are both set, so the two cannot disagree.
void GW_Matrix::placeChild(ZMControl* child, const CRect& at, CCoord w, CCoord h) {
    // The container keeps its children at offsets from its corner.
    if (ZMChildRecord* record = getControlPosByTag(static_cast<int>(child->getTag()))) {
        record->x = static_cast<int>(at.left);
        record->y = static_cast<int>(at.top);
    }
    // The corner of size plus the offset, so size must already be set: with a corner of (300, 200)
    // and an offset of (64, 90), a 37-pixel mark lands at (364, 290, 401, 327).
    const CRect r(size.left + at.left, size.top + at.top, size.left + at.left + w, size.top + at.top + h);
    child->setViewAndMouseSize(r);
    child->moveHomeRect(r);
    child->setDirty(true);
}

void GW_Matrix::placeMark(ZMImage* mark, const CRect& at, CCoord w, CCoord h, CBitmap* picture, CCoord sourceY) {
    mark->bitmap = picture;
    mark->sourceX = 0;
    // The image follows its source offset from this float at every tick.
    *mark->externSourceY = static_cast<float>(sourceY);
    mark->sourceY = static_cast<std::int64_t>(sourceY);
    placeChild(mark, at, w, h);
}

// With hovered reset, the next update redraws the hover mark even over the entry hovered last
// time.
void GW_Matrix::doPrepare(int object, int forStep) {
    hovered = -1;
    selected = object;
    step = forStep;
    hoverImage->setVisible(false);
    if (editor != nullptr && editor->overlay != nullptr)
        editor->overlay->setVisible(true);
    // Off (-1) and the delete entries (17 on the Slice lane, 26 on the others) get no mark, nor
    // does any object past the table.
    const bool known = slice ? object >= 0 && object <= 16 : object >= 0 && object <= 25;
    selectionImage->setVisible(known);
    if (!known) {
        setDirty(true);
        return;
    }
    const CRect at = entryRect(object);
    if (slice) {
        if (object <= 15) {
            // Slice example: object 5 is cell (64, 90) and shows frame 185 of the slice strip.
            selectionFrame = static_cast<float>(kObjectPitch * object);
            placeMark(selectionImage, at, 37, 37, bmp(1115), selectionFrame);
        } else {
            selectionFrame = 0.f;
            placeMark(selectionImage, at, 77, 37, bmp(1154), 0);
        }
    } else if (object <= 19) {
        selectionFrame = static_cast<float>(kObjectPitch * object);
        placeMark(selectionImage, at, 37, 37, bmp(kLaneStrips[lane]), selectionFrame);
    } else {
        // User slots, random and tie use per-lane frames 37 * (lane - 1); lane 3's object 22 draws
        // picture 1152 at offset 74.
        selectionFrame = static_cast<float>(kObjectPitch * (lane - 1));
        if (object <= 23)
            placeMark(selectionImage, at, 47, 37, bmp(1150 + object - 20), selectionFrame);
        else if (object == 24)
            placeMark(selectionImage, at, 64, 37, bmp(1148), selectionFrame);
        else
            placeMark(selectionImage, at, 63, 37, bmp(1149), selectionFrame);
    }
    setDirty(true);
}

// Edges count as inside and the first match wins: on the other lanes, y 265 to 268 lies in both
// the user-slot row and the bottom row and resolves to the user slot, and x 157 to 158 in the
// bottom row resolves to tie (25) rather than delete.
int GW_Matrix::entryAt(const CPoint& where) const {
    const CPoint rel(where.x - size.left, where.y - size.top);
    for (int k = 0; k < entries(); ++k) {
        if (entryRect(k).pointInsideWithEdges(rel))
            return k;
    }
    return -1;
}

// The Slice delete reports 0 (off) at once; the others' delete reports kDeleteValue, which the
// step view turns into 0. Every other entry reports k + 1, so slice random (16) gives 17 and tie
// (25) gives 26.
int GW_Matrix::valueOfEntry(int k) const {
    if (slice && k == 17)
        return 0;
    if (!slice && k == 26)
        return kDeleteValue;
    return k + 1;
}

std::string GW_Matrix::entryName(int k) const {
    const char* fx = nullptr;
    // Only lanes 4 and 5 with a client look up a slot: slot k - 20 of engine lane lane - 1, so
    // lane 5's entry 22 reads slot 2 of lane 4.
    if (!slice && k >= 20 && k <= 23 && lane >= 4 && editor != nullptr && editor->getClient() != nullptr) {
        const ZM_SLM_SPECIAL* slot = editor->getClient()->engine.getUserSlot(lane - 1, k - 20);
        if (slot != nullptr) {
            // A type outside the table plays the bank's fallback module, DELAY.
            const int type = slot->type >= 0 && slot->type < kNumFXTypes ? slot->type : kFXDelay;
            fx = s_FXNames[type];
        }
    }
    return zmMatrixEntryName(lane, k, fx);
}

void GW_Matrix::update(CDrawContext* context) {
    if (isVisible() && frame != nullptr) {
        CPoint where;
        const int k = frame->getCurrentMouseLocation(where) ? entryAt(where) : -1;
        if (k < 0) {
            hoverImage->setVisible(false);
            hovered = -1;
        } else if (k != hovered) {
            hovered = k;
            const CRect cell = entryRect(k);
            CRect at = cell;
            // Hover marks are 4 pixels larger than their cells, so they start 2 up and 2 left to
            // frame them.
            at.offset(-2, -2);
            // Hover frames: Slice cells use 0, and random and delete share one picture at 0 and
            // 41; presets use 82 * lane (lane 2: 164), user slots, random and tie use 41 * lane,
            // and delete a fixed 246.
            if (slice && k <= 15)
                placeMark(hoverImage, at, 41, 41, bmp(1058), 0);
            else if (slice)
                placeMark(hoverImage, at, 81, 41, bmp(1161), k == 16 ? 0 : 41);
            else if (k <= 19)
                placeMark(hoverImage, at, 41, 41, bmp(1058), 82 * lane);
            else if (k <= 23)
                placeMark(hoverImage, at, 51, 41, bmp(1156), kHoverPitch * lane);
            else if (k == 24)
                placeMark(hoverImage, at, 68, 41, bmp(1155), kHoverPitch * lane);
            else if (k == 25)
                placeMark(hoverImage, at, 67, 41, bmp(1159), kHoverPitch * lane);
            else
                placeMark(hoverImage, at, 68, 41, bmp(1158), 246);
            const std::string name = entryName(k);
            if (!name.empty())
                nameDisplay->setstr(name.c_str());
            hoverImage->setVisible(true);
        }
        setDirty(true);
    }
    ZMViewContainer::update(context);
}

CMouseEventResult GW_Matrix::onMouseDown(CPoint& where, const long& buttons) {
    const CMouseEventResult children = ZMViewContainer::onMouseDown(where, buttons);
    if (children != kMouseEventNotHandled)
        return children;
    if (!size.pointInsideWithEdges(where) || !isVisible() || !getMouseEnabled())
        return kMouseEventNotHandled;
    const int k = entryAt(where);
    if (k < 0)
        return kMouseEventNotHandled;
    // The value is set and the listener told before looseFocus removes the matrix, so the step
    // view writes the cell while the matrix is still open.
    setValue(static_cast<float>(valueOfEntry(k)));
    if (listener != nullptr)
        listener->valueChanged(this);
    looseFocus();
    return kMouseEventNotHandled;
}

void GW_Matrix::valueChanged(CControl* control) {
    if (control != nullptr && control->getTag() == kTagClose)
        looseFocus();
    setDirty(true);
}

void GW_Matrix::looseFocus() {
    if (editor != nullptr && editor->overlay != nullptr)
        editor->overlay->setVisible(false);
    // A locked open reuses this corner, so a matrix moved with the mover reopens where it was
    // left.
    zmStoreMatrixPosition(static_cast<int>(size.left), static_cast<int>(size.top));
    if (frame != nullptr && frame->modalControl == this) {
        frame->modalControl = previousModal;
        previousModal = nullptr;
        frame->setDirty(true);
    }
    if (frame != nullptr)
        frame->redrawAll = true;
    setVisible(false);
    if (shownFlag != nullptr)
        *shownFlag = 0.f;
    if (frame != nullptr)
        frame->removeView(this);
    // Cleared so a reopened matrix starts without a stale drag, hover or pressed child.
    dragChild = nullptr;
    hoverChild = nullptr;
    mouseDownChild = nullptr;
}

CRect GW_Matrix::getSizeForClose() const {
    CRect r = size;
    r.left += 14;
    r.right -= 14;
    return r;
}
