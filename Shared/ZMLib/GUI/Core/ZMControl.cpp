/*
 * Implements the base control the library's widgets share. It covers visibility gated by a
 * layer-mask bit, dirty tracking, hit areas grown by margins, hover information timed by the
 * frame's clock, modal display, placement helpers and undo hooks. Hover information flows through
 * three steps: onMouseEntered schedules showInfoAt, onMouseExited schedules hideInfoAt, and update
 * runs updateHoverTiming each tick, which shows or hides the attached controls once their time
 * passes. showModal makes the control the frame's modalControl and remembers the previous one,
 * which looseFocus restores. A background bitmap is remembered for the control's lifetime and
 * forgotten in the destructor.
 */
#include "Shared/ZMLib/GUI/Core/ZMControl.h"

#include "Shared/ZMLib/GUI/Core/ZMFrame.h"
#include "Shared/ZMLib/GUI/Core/ZMViewContainer.h"
#include "Shared/ZMLib/PluginBase/ZMPluginBase.h"
#include "Shared/ZMLib/SystemInfo/ZMSystemInfo.h"
#include "Shared/ZMLib/Undo/ZMUndoManager.h"

#include <algorithm>

// Side 0 places the rect left of the anchor, 1 right, 2 above and 3 below, centred on the other
// axis; any other side gives an empty rect. Example: anchor (100,100,140,120), a 20x10 rect and
// gap 5 on side 0 give (75,105,95,115). Only negative left and top are pushed back to 0.
CRect calcPosition(int side, const CRect& anchor, const CRect& size, int gap) {
    const CCoord w = size.width(), h = size.height();
    const CCoord centreX = anchor.left + anchor.width() / 2 - w / 2;
    const CCoord centreY = anchor.top + anchor.height() / 2 - h / 2;
    CRect r;
    switch (side) {
    case 0:
        r = CRect(anchor.left - gap - w, centreY, anchor.left - gap, centreY + h);
        break;
    case 1:
        r = CRect(anchor.right + gap, centreY, anchor.right + gap + w, centreY + h);
        break;
    case 2:
        r = CRect(centreX, anchor.top - gap - h, centreX + w, anchor.top - gap);
        break;
    case 3:
        r = CRect(centreX, anchor.bottom + gap, centreX + w, anchor.bottom + gap + h);
        break;
    default:
        return CRect();
    }
    if (r.left < 0) {
        r.offset(-r.left, 0);
    }
    if (r.top < 0) {
        r.offset(0, -r.top);
    }
    return r;
}

ZMControl::ZMControl(const CRect& size, CControlListener* listener, long tag, ZMFrame* frame, CBitmap* background)
    : CControl(size, listener, tag),
      frame(frame),
      fontColour(frame != nullptr ? kBlackCColor : kWhiteCColor),
      background(background) {
    parentFrame = frame;
    if (frame != nullptr) {
        font = frame->defaultFont;
        fontSize = frame->defaultFontSize;
    }
    if (background != nullptr) {
        background->remember();
    }
}

ZMControl::~ZMControl() {
    if (background != nullptr) {
        background->forget();
    }
}

bool ZMControl::layerBit() const {
    if (layerMask == nullptr || layerIndex < 0 || layerIndex > 127) {
        return false;
    }
    // 128 bits are kept in 32-bit words. Example: index 37 reads bit 5 of word 1.
    return ((layerMask[layerIndex / 32] >> (layerIndex % 32)) & 1u) != 0;
}

bool ZMControl::isVisible() const {
    // Without a mask, visibility rests on the flag alone.
    return visibleFlag && (layerMask == nullptr || layerBit());
}

void ZMControl::setVisible(bool state) {
    visibleFlag = state;
    setDirty(true);
}

bool ZMControl::isDirty() const {
    // A hidden control is never dirty; a changed value counts as dirty.
    return isVisible() && (value != oldValue || dirty);
}

bool ZMControl::hitTest(const CPoint& where, const long buttons) {
    (void)buttons;
    // Hit testing uses the margin-grown mouseableArea, while onMouseDown uses the view rect.
    return mouseableArea.pointInsideWithEdges(where) && isVisible() && getMouseEnabled();
}

CMouseEventResult ZMControl::onMouseDown(CPoint& where, const long& buttons) {
    (void)buttons;
    if (isVisible() && getMouseEnabled() && size.pointInsideWithEdges(where)) {
        return kMouseEventHandled;
    }
    return kMouseEventNotHandled;
}

CMouseEventResult ZMControl::onMouseUp(CPoint& where, const long& buttons) {
    (void)where;
    (void)buttons;
    return kMouseEventNotHandled;
}

CMouseEventResult ZMControl::onMouseMoved(CPoint& where, const long& buttons) {
    (void)where;
    (void)buttons;
    return kMouseEventNotHandled;
}

CMouseEventResult ZMControl::onMouseEntered(CPoint& where, const long& buttons) {
    (void)where;
    (void)buttons;
    if (frame == nullptr) {
        return kMouseEventHandled;
    }
    // -1 means nothing is scheduled. suppressInfo stops scheduling, and entering cancels any
    // pending hide.
    showInfoAt = frame->suppressInfo ? -1 : frame->frameClock + frame->infoShowDelay;
    hideInfoAt = -1;
    return kMouseEventHandled;
}

CMouseEventResult ZMControl::onMouseExited(CPoint& where, const long& buttons) {
    (void)where;
    (void)buttons;
    if (frame != nullptr) {
        hideInfoAt = frame->frameClock + frame->infoHideDelay;
    }
    showInfoAt = -1;
    return kMouseEventHandled;
}

void ZMControl::looseFocus() {
    // Only the current modal control gives focus back, restoring the one it displaced.
    if (frame == nullptr || frame->modalControl != this) {
        return;
    }
    frame->modalControl = previousModal;
    previousModal = nullptr;
    frame->setDirty(true);
}

void ZMControl::invalidRect(CRect rect) {
    if (frame != nullptr && isVisible()) {
        frame->invalidRect(rect);
    }
}

void ZMControl::setViewSize(const CRect& rect, bool invalidate) {
    (void)invalidate;
    size = rect;
    setDirty(true);
    // The margins are ordered left, top, right, bottom. Example: margins {2,3,4,5} on
    // (10,10,50,30) give (8,7,54,35).
    mouseableArea = CRect(rect.left - mouseMargins[0], rect.top - mouseMargins[1], rect.right + mouseMargins[2],
                          rect.bottom + mouseMargins[3]);
}

bool ZMControl::dropRequest(void** data, int size, int type, CPoint& where, bool flag) {
    (void)data;
    (void)size;
    (void)type;
    (void)where;
    (void)flag;
    return false;
}

void ZMControl::showModal(ZMModalMode mode, CPoint* position, long additionalId, CRect* closeRect, bool flag) {
    (void)position;
    (void)additionalId;
    (void)closeRect;
    (void)flag;
    if (frame == nullptr) {
        return;
    }
    // Pass-through modes leave previousModal untouched.
    if (mode != kZMModalPassThrough && mode != kZMModalPassThroughClose && frame->modalControl != nullptr) {
        previousModal = frame->modalControl;
    }
    frame->modalControl = this;
    frame->hideInfos();
    // The control is re-added only if removal succeeded. Keep-clicks and close modes append it
    // directly, and the others go through addView.
    if (frame->removeView(this)) {
        if (mode == kZMModalKeepClicks || mode == kZMModalCloseOutside || mode == kZMModalCloseInside) {
            frame->appendDirectly(this);
        } else {
            frame->addView(this);
        }
    }
    CRect shown = size;
    // Flag bit 8 widens the invalidated area by the shadow.
    if ((backgroundFlags & 8) != 0) {
        shown.right += shadowSize;
        shown.bottom += shadowSize;
    }
    frame->invalidRect(shown);
    setDirty(true);
}

void ZMControl::autoPlacement(const CRect& anchor) {
    if (!autoPlace) {
        return;
    }
    const CCoord w = size.width(), h = size.height();
    // The control goes 10 pixels left of the anchor when it fits there, else 10 pixels right of
    // it. Example: anchor left 50 and width 60 fails 50 > 70, so it is placed right of the anchor.
    const CCoord left = anchor.left > w + 10 ? anchor.left - 10 - w : std::max<CCoord>(0, anchor.right + 10);
    const CCoord top = std::max<CCoord>(0, anchor.top + anchor.height() / 2 - h / 2);
    setViewSize(CRect(left, top, left + w, top + h));
}

void ZMControl::update(CDrawContext* context) {
    (void)context;
    updateHoverTiming();
}

void ZMControl::updateHoverTiming() {
    if (frame == nullptr) {
        return;
    }
    const std::int64_t now = frame->frameClock;
    if (isVisible()) {
        // The times are strict: a scheduled action fires on the first tick after its time.
        if (infoShown && hideInfoAt != -1 && now > hideInfoAt) {
            hideInfo();
        }
        if (!infoShown && showInfoAt != -1 && now > showInfoAt) {
            showInfo();
        }
    } else if (infoShown) {
        hideInfo();
    }
}

bool ZMControl::isWithin(const CView* view) const {
    const CView* v = this;
    // A view counts as within itself.
    while (v != nullptr && v != view) {
        v = v->getParentView();
    }
    return v != nullptr;
}

bool ZMControl::uncovered() const {
    if (frame == nullptr) {
        return true;
    }
    // While a modal control is up, only controls inside it count as uncovered; otherwise the
    // topmost view under the pointer decides.
    if (frame->modalControl != nullptr) {
        return isWithin(frame->modalControl);
    }
    CPoint where;
    if (!frame->getCurrentMouseLocation(where)) {
        return true;
    }
    const CView* top = frame->getViewAt(where, true);
    return top == nullptr || isWithin(top);
}

void ZMControl::showInfo() {
    if (!uncovered()) {
        // A covered control drops its pending show rather than retrying.
        showInfoAt = -1;
        return;
    }
    for (ZMControl* info : mouseOverControls) {
        if (info->layerMask != nullptr && !info->layerBit()) {
            continue;
        }
        info->setVisible(true);
        info->setDirty(true);
        info->invalidRect(info->getViewSize());
    }
    // Tips already showing are skipped; the rest are placed beside this control first.
    for (ZMControl* info : mouseControls) {
        if (info->isVisible()) {
            continue;
        }
        info->autoPlacement(size);
        info->setVisible(true);
        info->setDirty(true);
        info->invalidRect(info->getViewSize());
    }
    showInfoAt = -1;
    hideInfoAt = -1;
    infoShown = true;
}

void ZMControl::hideInfo() {
    for (auto* list : {&mouseControls, &mouseOverControls}) {
        for (ZMControl* info : *list) {
            if (info->isVisible()) {
                // The rect is invalidated before hiding, because invalidRect does nothing for a
                // hidden control.
                info->invalidRect(info->getViewSize());
                info->setVisible(false);
            }
        }
    }
    infoShown = false;
}

void ZMControl::dismissTips() {
    // infoShown stays set: nothing shows them again before the pointer has
    // left the control.
    for (ZMControl* tip : mouseControls) {
        if (tip->isVisible()) {
            tip->invalidRect(tip->getViewSize());
            tip->setVisible(false);
        }
    }
}

void ZMControl::setViewAndMouseSize(const CRect& rect) {
    mouseableArea = rect;
    setViewSize(rect);
}

void ZMControl::moveTo(CCoord x, CCoord y) {
    const CCoord dx = x - size.left, dy = y - size.top;
    size.offset(dx, dy);
    mouseableArea.offset(dx, dy);
    // Image controls also move their home rect.
    if (controlType == kZMImageControl) {
        moveHomeRect(CRect(size));
    }
    setDirty(true);
}

void ZMControl::setViewAndMouseSizeVCAware(const CRect& rect) {
    if (auto* container = dynamic_cast<ZMViewContainer*>(getParentView());
        container != nullptr && container->isTypeOf("ZMVC")) {
        container->readjustControl(this, rect.left, rect.top);
        return;
    }
    const CRect oldView = size;
    const CRect oldArea = mouseableArea;
    if (controlType == kZMImageControl) {
        CRect home = getHomeRect();
        home.moveTo(rect.left, rect.top);
        moveHomeRect(home);
    } else {
        setViewSize(rect);
    }
    // Each edge of the mouseable area moves by as much as the matching view edge moved, so the
    // margins survive the change.
    mouseableArea = CRect(oldArea.left + size.left - oldView.left, oldArea.top + size.top - oldView.top,
                          oldArea.right + size.right - oldView.right, oldArea.bottom + size.bottom - oldView.bottom);
}

void ZMControl::setMouseOverControl(ZMControl* info) {
    // There is no duplicate check; attaching twice lists the control twice.
    mouseOverControls.push_back(info);
    info->hoverInfo = true;
    info->setVisible(false);
}

void ZMControl::setMouseControl(ZMControl* info) {
    mouseControls.push_back(info);
    info->hoverInfo = true;
    info->setVisible(false);
}

void ZMControl::adjustAlignment(int mode, int dy, int dx) {
    CRect r = size;
    // Halving truncates: dy 5 in mode 2 moves the rect by 2.
    switch (mode) {
    case 1:
        r.offset(0, dy);
        break;
    case 2:
        r.offset(0, dy / 2);
        break;
    case 3:
        r.bottom += dy;
        break;
    case 4:
    case 6:
        r.offset(dx, 0);
        break;
    case 5:
        r.offset(dx / 2, 0);
        break;
    default:
        return;
    }
    setViewAndMouseSize(r);
}

bool ZMControl::getVCRelatedPosition(int& x, int& y) {
    auto* container = dynamic_cast<ZMViewContainer*>(getParentView());
    if (container == nullptr) {
        return false;
    }
    return container->getRelativeCtrlPos(this, x, y);
}

void ZMControl::fixPosition() {
    if (frame == nullptr) {
        return;
    }
    CRect r = size;
    // Left and top are fixed before right and bottom. Example: a control 500 wide in a frame 400
    // wide ends at left -100, right 400.
    if (r.left < 0) {
        r.offset(-r.left, 0);
    }
    if (r.top < 0) {
        r.offset(0, -r.top);
    }
    const CCoord frameW = frame->getWidth(), frameH = frame->getHeight();
    if (r.right > frameW) {
        r.offset(frameW - r.right, 0);
    }
    if (r.bottom > frameH) {
        r.offset(0, frameH - r.bottom);
    }
    if (!(r == size)) {
        setViewAndMouseSize(r);
    }
}

bool ZMControl::checkForOverlapAndFail(const CRect& r) {
    // The bottom edge is not checked.
    return r.left < 0 || r.top < 0 || (frame != nullptr && frame->getWidth() < r.right);
}

namespace {

ZMUndoManager* undoManagerOf(ZMFrame* frame) {
    if (frame == nullptr || frame->frameEffect == nullptr) {
        return nullptr;
    }
    ZMSystemInfo* info = frame->frameEffect->getSysInfo();
    return info != nullptr ? info->undoManager : nullptr;
}

}  // namespace

void ZMControl::ZMBeginEdit() {
    // Mode 2 makes a general undo, mode 1 one keyed by the tag, and any other mode nothing.
    if (undoMode == 0) {
        return;
    }
    ZMUndoManager* manager = undoManagerOf(frame);
    if (manager == nullptr) {
        return;
    }
    if (undoMode == 2) {
        manager->createUndo();
    } else if (undoMode == 1) {
        manager->createUndo(static_cast<long>(tag));
    }
}

void ZMControl::ZMBeginEditChunkClass(ZMChunkableClass* object) {
    if (undoMode == 0) {
        return;
    }
    ZMUndoManager* manager = undoManagerOf(frame);
    if (manager == nullptr) {
        return;
    }
    if (object != nullptr) {
        manager->createUndo(object);
    } else {
        manager->createUndo();
    }
}

void ZMControl::drawShadow(CDrawContext* context, CRect* rect) {
    if (context == nullptr || shadowSize <= 0) {
        return;
    }
    const CRect r = rect != nullptr ? *rect : CRect();
    CBitmap* pixel = frame != nullptr ? frame->shadowPixel : nullptr;
    CBitmap* temporary = nullptr;
    if (pixel == nullptr) {
        static constexpr unsigned char kDark[4] = {0, 0, 0, 255};
        temporary = new CBitmap(kDark, 1, 1);
        pixel = temporary;
    }
    // Each ring's alpha keeps only the low 8 bits. Example: alpha 100 with step 50 gives 100, 150,
    // 200, 250 and then 44.
    const auto alphaOf = [this](int ring) {
        return static_cast<unsigned char>((shadowAlpha + ring * shadowAlphaStep) & 0xFF);
    };
    // A null rect is treated as empty, so neither the column nor the row is drawn.
    if (r.top < r.bottom) {
        for (int i = 0; i < shadowSize; ++i) {
            const CCoord x = r.right + i;
            for (CCoord y = r.top + i + 1; y <= r.top + i + r.height(); ++y) {
                pixel->drawAlphaBlend(context, CRect(x, y, x + 1, y + 1), CPoint(0, 0), alphaOf(i));
            }
        }
    }
    if (r.left < r.right - 1) {
        for (int i = 0; i < shadowSize; ++i) {
            const CCoord y = r.bottom + i;
            for (CCoord x = r.left + i + 1; x <= r.left + i + (r.width() - 1); ++x) {
                pixel->drawAlphaBlend(context, CRect(x, y, x + 1, y + 1), CPoint(0, 0), alphaOf(i));
            }
        }
    }
    // The 1x1 fallback pixel is made per call and released here.
    if (temporary != nullptr) {
        temporary->forget();
    }
}
