/*
 * Runs the editor window's top view on top of the kit frame: each idle tick restamps frameClock,
 * polls the top-level controls, tracks hover and invalidates what became dirty. Drawing lets the
 * kit draw every child while the out-of-frame modal control and the shown hover information are
 * hidden, then draws them last so they land on top. Mouse, wheel and focus events go to
 * modalControl while one is set; for a view container its modalMode decides whether a press
 * outside closes it, passes to the views below (recorded in passThrough for the matching move and
 * release) or stays with it. hoverChild is cleared whenever its view leaves the frame, so no exit
 * is sent to a removed view.
 */
#include "Shared/ZMLib/GUI/Core/ZMFrame.h"

#include "Platform/OS/OSRunLoop.h"
#include "Shared/ZMLib/GUI/Core/ZMEditorBase.h"
#include "Shared/ZMLib/GUI/Core/ZMViewContainer.h"

#include <algorithm>
#include <vector>

ZMFrame::ZMFrame(const CRect& size, VSTGUIEditorInterface* editor, ZMPluginBase* effect)
    : CFrame(size, editor),
      frameClock(clockMilliseconds()),
      frameEffect(effect) {}

ZMFrame::~ZMFrame() {
    // A container's looseFocus hands modalControl back to the modal it covered, so each pass may
    // leave a new one; the bound of eight ends the loop even if a control never clears itself.
    for (int i = 0; i < 8 && modalControl != nullptr; ++i) {
        modalControl->looseFocus();
    }
    // Cleared even when eight passes still left a control behind.
    modalControl = nullptr;
}

std::int64_t ZMFrame::clockMilliseconds() {
    // Whole milliseconds by truncation: 2 500 999 microseconds read as 2500.
    return OSRunLoop::main().clock().nowMicroseconds() / 1000;
}

ZMEditorBase* ZMFrame::getEditorBase() const {
    // Null when the editor is not a ZMEditorBase; every caller here checks for that.
    return dynamic_cast<ZMEditorBase*>(editor);
}

int ZMFrame::getEditorExtraHeight() const {
    const ZMEditorBase* base = getEditorBase();
    return base != nullptr ? base->extraHeight : 0;
}

ZMSystemInfo* ZMFrame::getSystemInfo() {
    ZMEditorBase* base = getEditorBase();
    return base != nullptr ? base->getSystemInfo() : nullptr;
}

bool ZMFrame::isDirectChild(const CView* view) const {
    // A modal control placed inside a container fails this test and is then treated as drawn on
    // top and updated separately.
    return view != nullptr && view->isAttached() && isChild(view);
}

// ---- Idle.

void ZMFrame::idle() {
    // Stamped first, so every update in this tick sees the same time.
    frameClock = clockMilliseconds();
    // redrawAll is set by the editor's update or a closing container; clearing it after one
    // invalid makes each request cost one full redraw.
    if (redrawAll) {
        invalid();
        redrawAll = false;
    }
    // With updateModalOnly only the modal control is polled, and only while it is attached.
    if (updateModalOnly && modalControl != nullptr) {
        if (modalControl->isAttached()) {
            modalControl->update(nullptr);
        }
    } else {
        // By index: an update may show or close views.
        for (std::size_t i = 0; i < children.size(); ++i) {
            auto* control = dynamic_cast<ZMControl*>(children[i]);
            if (control == nullptr) {
                continue;
            }
            // layerMask[3] bit 31 is bit 3 * 32 + 31 = 127 of the mask; such a view is polled only
            // when its layerIndex is 100.
            const bool layer127 = control->layerMask != nullptr && ((control->layerMask[3] >> 31) & 1u) != 0;
            if (layer127 && control->layerIndex != 100) {
                continue;
            }
            control->update(nullptr);
        }
    }
    // Hover is refreshed after the updates, so it tests the views as they now stand.
    updateHover();
    // Dirty views are collected for redraw only while the frame is open.
    if (isOpen()) {
        invalidateDirtyViews();
    }
    // A modal control outside the frame's own list was not reached by the loop above, so it is
    // updated here.
    if (modalControl != nullptr && !isDirectChild(modalControl)) {
        modalControl->update(nullptr);
    }
}

void ZMFrame::hideInfos() {
    for (CView* view : children) {
        if (auto* container = dynamic_cast<ZMViewContainer*>(view)) {
            container->hideInfos();
        }
        if (auto* control = dynamic_cast<ZMControl*>(view)) {
            control->hideInfo();
        }
    }
}

// ---- Drawing.

namespace {

// Takes the views drawn on top out of the kit's drawing for its lifetime:
// the modal control when it is not one of the frame's views, and the shown
// hover information among them.
class DrawnOnTop {
public:
    // Collects the visible children with hoverInfo set, then hides them and the modal so the kit's
    // drawing skips them.
    DrawnOnTop(ZMControl* modal, const std::vector<CView*>& children) : modal_(modal) {
        for (CView* view : children) {
            if (auto* info = dynamic_cast<ZMControl*>(view); info != nullptr && info->hoverInfo && info->isVisible()) {
                infos_.push_back(info);
            }
        }
        setShown(false);
    }
    // Visibility comes back when the guard leaves scope, on every path out of draw and drawRect.
    ~DrawnOnTop() { setShown(true); }
    DrawnOnTop(const DrawnOnTop&) = delete;
    DrawnOnTop& operator=(const DrawnOnTop&) = delete;

    // The modal control, then the hover information over it.
    void draw(CDrawContext* context, const CRect* updateRect) {
        // Shown again before they draw; the modal returns to the state it had on entry.
        setShown(true);
        // With no update rect the whole view is drawn; otherwise only a view overlapping the rect,
        // clipped to it.
        if (modal_ != nullptr && (updateRect == nullptr || modal_->getViewSize().rectOverlap(*updateRect))) {
            updateRect != nullptr ? modal_->drawRect(context, *updateRect) : modal_->draw(context);
        }
        for (ZMControl* info : infos_) {
            if (updateRect == nullptr || info->getViewSize().rectOverlap(*updateRect)) {
                updateRect != nullptr ? info->drawRect(context, *updateRect) : info->draw(context);
            }
        }
    }

private:
    void setShown(bool shown) {
        if (modal_ != nullptr) {
            // A modal that was hidden before the guard stays hidden.
            modal_->visibleFlag = shown && modalShown_;
        }
        for (ZMControl* info : infos_) {
            info->visibleFlag = shown;
        }
    }
    ZMControl* modal_;
    // Initialised from modal_, which is declared above it and so is already set.
    bool modalShown_ = modal_ != nullptr && modal_->visibleFlag;
    std::vector<ZMControl*> infos_;
};

}  // namespace

void ZMFrame::draw(CDrawContext* context) {
    ++drawCount;
    // A modal that is a direct child is drawn by the kit in its own place in the list.
    DrawnOnTop onTop(modalControl != nullptr && !isDirectChild(modalControl) ? modalControl : nullptr, children);
    CFrame::draw(context);
    onTop.draw(context, nullptr);
}

void ZMFrame::drawRect(CDrawContext* context, const CRect& updateRect) {
    ++drawCount;
    // The count still goes up for an empty rect, but nothing is drawn.
    if (updateRect.isEmpty()) {
        return;
    }
    DrawnOnTop onTop(modalControl != nullptr && !isDirectChild(modalControl) ? modalControl : nullptr, children);
    CFrame::drawRect(context, updateRect);
    onTop.draw(context, &updateRect);
}

// ---- Mouse.

CMouseEventResult ZMFrame::onMouseDown(CPoint& where, const long& buttons) {
    // The hook gets the point by reference and may move it before routing.
    if (ZMEditorBase* base = getEditorBase()) {
        base->preMouseDown(where, buttons);
    }
    // Reset on each press; only the pass-through branch below sets it, and moves and the release
    // read it.
    passThrough = 0;
    // The tip of the control pressed would cover what the press changes or
    // opens.
    if (auto* pressed = dynamic_cast<ZMControl*>(getViewAt(where, true)); pressed != nullptr) {
        pressed->dismissTips();
    }
    ZMControl* modal = modalControl;
    if (modal == nullptr) {
        return CFrame::onMouseDown(where, buttons);
    }
    // Only a view container has a modal mode; any other modal control gets every press.
    if (modal->controlType == kZMViewContainerControl) {
        auto* container = static_cast<ZMViewContainer*>(modal);
        const int mode = container->modalMode;
        const bool insideView = container->getSizeDirect().pointInsideWithEdges(where);
        const bool insideClose = container->getSizeForClose().pointInsideWithEdges(where);
        // Close-and-pass closes the container, then lets the kit route the same press to the views
        // below.
        if (mode == kZMModalCloseAndPass && !insideView) {
            container->looseFocus();
            return CFrame::onMouseDown(where, buttons);
        }
        // Pass-through modes remember that the press went below, so moves and the release follow
        // it there.
        if ((mode == kZMModalPassThrough || mode == kZMModalPassThroughClose) && !insideView) {
            passThrough = 1;
            return CFrame::onMouseDown(where, buttons);
        }
        // These modes test the close rect, not the view rect; a press inside the close rect stays
        // with the container.
        if ((mode == kZMModalPassOutside || mode == kZMModalAskOnRelease) && !insideClose) {
            return CFrame::onMouseDown(where, buttons);
        }
    }
    return modal->onMouseDown(where, buttons);
}

CMouseEventResult ZMFrame::releaseToMouseDownView(CPoint& where, const long& buttons) {
    // Cleared before the call, so a handler that reenters sees no press holder.
    CView* view = mouseDownView;
    mouseDownView = nullptr;
    if (view == nullptr) {
        return kMouseEventNotHandled;
    }
    // Frame-local point: a frame at (100, 50) turns (130, 70) into (30, 20).
    CPoint local(where.x - size.left, where.y - size.top);
    view->onMouseUp(local, buttons);
    return kMouseEventHandled;
}

CMouseEventResult ZMFrame::onMouseUp(CPoint& where, const long& buttons) {
    ZMControl* modal = modalControl;
    if (modal == nullptr) {
        return releaseToMouseDownView(where, buttons);
    }
    // A menu helper that wants releases is offered it first; if it declines, the menu closes and
    // the press holder gets the release.
    if (modal->controlType == kZMMenuHelperControl && modal->getPassMouseUp()) {
        if (modal->onMouseUp(where, buttons) == kMouseEventNotHandled) {
            modal->looseFocus();
            return releaseToMouseDownView(where, buttons);
        }
        // If handling the release closed the menu, the press holder gets it too.
        return modalControl == nullptr ? releaseToMouseDownView(where, buttons) : kMouseEventHandled;
    }
    if (modal->controlType != kZMViewContainerControl) {
        return modal->onMouseUp(where, buttons);
    }
    auto* container = static_cast<ZMViewContainer*>(modal);
    const int mode = container->modalMode;
    // A press that passed through has its release follow it to the kit's press holder.
    if ((mode == kZMModalPassThrough || mode == kZMModalPassThroughClose) && passThrough != 0) {
        return releaseToMouseDownView(where, buttons);
    }
    // An ask-on-release container released outside its close rect is asked to close; the base
    // container always closes and consumes it.
    if (!container->getSizeForClose().pointInsideWithEdges(where) && mode == kZMModalAskOnRelease) {
        if (container->looseFocusWanted()) {
            return kMouseEventHandled;
        }
        return releaseToMouseDownView(where, buttons);
    }
    return container->onMouseUp(where, buttons);
}

CMouseEventResult ZMFrame::onMouseMoved(CPoint& where, const long& buttons) {
    if (ZMEditorBase* base = getEditorBase()) {
        base->preMouseMove(where, buttons);
    }
    // Moves after a pass-through press go to the kit as well.
    if (modalControl == nullptr || passThrough != 0) {
        return CFrame::onMouseMoved(where, buttons);
    }
    return modalControl->onMouseMoved(where, buttons);
}

bool ZMFrame::onWheel(const CPoint& where, const float& distance, const long& buttons) {
    if (modalControl != nullptr) {
        return modalControl->onWheel(where, distance, buttons);
    }
    // A plain wheel turn counts as vertical.
    return onWheel(where, kZMWheelAxisY, distance, buttons);
}

bool ZMFrame::onWheel(const CPoint& where, ZMWheelAxis axis, const float& distance, const long& buttons) {
    (void)axis;
    if (modalControl != nullptr) {
        return modalControl->onWheel(where, distance, buttons);
    }
    // No wheel while a view holds the click.
    if (mouseDownView != nullptr) {
        return false;
    }
    // The kit's modal view, when set, is asked before the view under the point.
    CView* candidate = modalView != nullptr ? modalView : getViewAt(where, false);
    // The top-level view the candidate belongs to: the search goes on below it.
    auto topLevelIndex = [this](const CView* view) -> long {
        for (const CView* v = view; v != nullptr; v = v->getParentView()) {
            auto it = std::find(children.begin(), children.end(), v);
            if (it != children.end()) {
                return static_cast<long>(it - children.begin());
            }
        }
        return -1;
    };
    bool answer = false;
    while (candidate != nullptr) {
        answer = candidate->onWheel(where, distance, buttons);
        if (answer) {
            return true;
        }
        CView* next = nullptr;
        // Views lower in the list lie beneath: with the candidate at index 3, indices 2, 1 and 0
        // are tried in that order, the first visible, mouse-enabled one holding the point being
        // asked next.
        for (long i = topLevelIndex(candidate) - 1; i >= 0; --i) {
            CView* view = children[static_cast<std::size_t>(i)];
            if (view->isVisible() && view->getMouseEnabled() && view->getMouseableArea().pointInsideWithEdges(where)) {
                next = view;
                break;
            }
        }
        candidate = next;
    }
    return answer;
}

CView* ZMFrame::getViewAt(const CPoint& where, bool deep) const {
    (void)deep;
    const CPoint local(where.x - size.left, where.y - size.top);
    // From the end of the list, so the topmost view wins.
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        CView* view = *it;
        if (!view->getMouseableArea().pointInsideWithEdges(local) || !view->isVisible() || !view->getMouseEnabled()) {
            continue;
        }
        // A container answers with its topmost hit child; with none, the search goes on below it
        // instead of stopping at the container.
        if (auto* container = dynamic_cast<ZMViewContainer*>(view)) {
            if (ZMControl* child = container->getViewAt(local)) {
                return child;
            }
            continue;
        }
        return view;
    }
    return nullptr;
}

void ZMFrame::looseFocus() {
    // With a modal control only it loses focus; the other views keep theirs.
    if (modalControl != nullptr) {
        modalControl->looseFocus();
        return;
    }
    for (std::size_t i = 0; i < children.size(); ++i) {
        children[i]->looseFocus();
    }
}

bool ZMFrame::addView(CView* view) {
    return CFrame::addView(view);
}

bool ZMFrame::removeView(CView* view) {
    // Cleared so updateHover never sends an exit to a view no longer in the frame.
    if (view != nullptr && view == hoverChild) {
        hoverChild = nullptr;
    }
    return CFrame::removeView(view);
}

void ZMFrame::removeAll() {
    hoverChild = nullptr;
    CFrame::removeAll();
}

void ZMFrame::updateHover() {
    // Hover is frozen while a view is modal or a button is held.
    if (modalControl != nullptr || getCurrentMouseButtons() != 0) {
        return;
    }
    CPoint where;
    ZMControl* found = nullptr;
    // If the location cannot be read, found stays null and the current hover exits.
    if (getCurrentMouseLocation(where)) {
        const CPoint local(where.x - size.left, where.y - size.top);
        for (auto it = children.rbegin(); it != children.rend(); ++it) {
            CView* view = *it;
            if (view->isVisible() && view->getMouseEnabled() && view->getMouseableArea().pointInsideWithEdges(local)) {
                // A container gives its own children their hover.
                found = dynamic_cast<ZMViewContainer*>(view) != nullptr ? nullptr : dynamic_cast<ZMControl*>(view);
                break;
            }
        }
    }
    // Same view as before: no enter or exit.
    if (found == hoverChild) {
        return;
    }
    CPoint none(0, 0);
    if (hoverChild != nullptr) {
        // The exit gets the point (0, 0), not the mouse location.
        hoverChild->onMouseExited(none, 0);
    }
    hoverChild = found;
    if (found != nullptr) {
        found->onMouseEntered(where, 0);
    }
}

void ZMFrame::appendDirectly(CView* view) {
    // Null or already-listed views are ignored.
    if (view == nullptr || isChild(view)) {
        return;
    }
    // Goes on top of the list without passing through CFrame::addView.
    children.push_back(view);
    view->setParents(this, this);
    // Attached and invalidated only when the frame is open, so the view is drawn at the next
    // redraw.
    if (isOpen() && !view->isAttached()) {
        view->attached(this);
        view->invalid();
    }
}
