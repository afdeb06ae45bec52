/*
 * Roots a view tree in a window and routes input through it. The frame is its own parent frame,
 * passes edit gestures to its editor, and sends mouse, wheel and key events to the modal view, the
 * view under the pointer or the focus view. A platform view set with setPlatformView attaches the
 * children and receives invalidated rects; without one, invalidation, cursor, mouse location and
 * screen size do nothing or answer empty. Mouse moves and ups go only to the view that handled the
 * down. onViewRemoved clears the focus, modal and mouse-down views when they leave, and the zoom
 * keys reach the editor's resize helper before any view sees a key.
 */
#include "Platform/VSTGUI/CFrame.h"

#include "Platform/OS/OSDocumentOpen.h"
#include "Platform/VSTGUI/AEffGUIEditor.h"
#include "Platform/VSTGUI/CBitmap.h"
#include "Platform/VSTGUI/CDrawContext.h"
#include "Platform/VSTGUI/CTextEdit.h"
#include "Platform/VSTGUI/HostView.h"
#include "Platform/VSTGUI/ZMResizeHelper.h"

#include <algorithm>

namespace VSTGUI {

CFrame::CFrame(const CRect& size, VSTGUIEditorInterface* editor, void* systemWindowController)
    : CViewContainer(size),
      editor(editor),
      systemWindowController(systemWindowController) {
    // The frame is its own parent frame, so code that reaches the frame through parentFrame also
    // works on the frame itself.
    parentFrame = this;
}

CFrame::~CFrame() {
    destroyNSView(hostView, false);
    hostView = nullptr;
    // Detaching the platform view tells each attached child it was removed before removeAll drops
    // the children; setBackground(nullptr) gives up the frame's reference to its bitmap.
    setPlatformView(nullptr);
    setBackground(nullptr);
    focusView = nullptr;
    modalView = nullptr;
    removeAll();
}

void CFrame::setPlatformView(IPlatformFrameView* view) {
    if (view == platformView) {
        return;
    }
    // The children are told they were removed from the old platform view before it is replaced.
    if (platformView != nullptr) {
        for (CView* child : children) {
            if (child->isAttached()) {
                child->removed(this);
            }
        }
        attachedFlag = false;
    }
    platformView = view;
    if (platformView != nullptr) {
        attachedFlag = true;
        // A view added while the frame was closed is attached here, and the whole frame is then
        // repainted.
        for (CView* child : children) {
            child->setParents(this, this);
            child->attached(this);
        }
        invalid();
    }
}

bool CFrame::addView(CView* view) {
    // A null view, one already attached anywhere or one already a child is refused, and false
    // tells the caller the view was not taken.
    if (view == nullptr || view->isAttached() || isChild(view)) {
        return false;
    }
    children.push_back(view);
    view->setParents(this, this);
    if (isOpen()) {
        view->attached(this);
        view->invalid();
    }
    return true;
}

CMouseEventResult CFrame::onMouseDown(CPoint& where, const long& buttons) {
    // The previous capture is dropped first, so a down that no view handles leaves moves and ups
    // going nowhere.
    mouseDownView = nullptr;
    CView* target = modalView;
    if (target == nullptr) {
        target = getViewAt(where);
    }
    if (target == nullptr) {
        return kMouseEventNotHandled;
    }
    const CMouseEventResult result = target->onMouseDown(where, buttons);
    if (result == kMouseEventHandled) {
        mouseDownView = target;
    }
    // Only a handled down captures the view; kMouseEventNotImplemented is reported as
    // kMouseEventNotHandled.
    return result == kMouseEventNotImplemented ? kMouseEventNotHandled : result;
}

CMouseEventResult CFrame::onMouseUp(CPoint& where, const long& buttons) {
    CView* view = mouseDownView;
    mouseDownView = nullptr;
    if (view == nullptr) {
        return kMouseEventNotHandled;
    }
    // The up goes to the captured view whatever it answers, and the capture ends.
    view->onMouseUp(where, buttons);
    return kMouseEventHandled;
}

CMouseEventResult CFrame::onMouseMoved(CPoint& where, const long& buttons) {
    if (mouseDownView == nullptr) {
        return kMouseEventNotHandled;
    }
    const CMouseEventResult result = mouseDownView->onMouseMoved(where, buttons);
    // The capture ends when the view answers anything but handled or not implemented.
    if (result != kMouseEventHandled && result != kMouseEventNotImplemented) {
        mouseDownView = nullptr;
    }
    return result;
}

bool CFrame::onWheel(const CPoint& where, const float& distance, const long& buttons) {
    CView* target = modalView != nullptr ? modalView : getViewAt(where);
    return target != nullptr && target->onWheel(where, distance, buttons);
}

long CFrame::onKeyDown(VstKeyCode& key) {
    // The zoom keys come first: Ctrl (exactly) with keypad plus, minus or 0.
    if (auto* zooming = dynamic_cast<AEffGUIEditor*>(editor); zooming != nullptr && key.modifier == MODIFIER_CONTROL) {
        ZMResizeHelper& zoom = zooming->getResizeHelper();
        if (key.virt == VKEY_ADD || key.virt == VKEY_SUBTRACT) {
            if (zoom.zoomEnabled) {
                const std::size_t i = zoom.getCurrentScaleIndex();
                const bool up = key.virt == VKEY_ADD;
                // The step must stay inside factors: with 4 factors and index 3, plus does
                // nothing; with index 0, minus does nothing. The key is taken in either case.
                if (up ? i + 1 < zoom.factors.size() : i > 0) {
                    const float factor = zoom.factors[up ? i + 1 : i - 1];
                    // A zero entry in factors is never applied.
                    if (factor != 0.f) {
                        zooming->setScaleFactor(factor);
                    }
                }
            }
            return 1;
        }
        // Keypad 0, or a key with no virtual code whose character is '0'.
        if (key.virt == VKEY_NUMPAD0 || (key.virt == 0 && key.character == '0')) {
            // With zoom disabled the key is taken and does nothing, as plus
            // and minus; the host is not asked to size its window.
            if (zoom.zoomEnabled) {
                zooming->setScaleFactor(1.0f);
            }
            return 1;
        }
    }
    // The editor gets the key before any view; -1 means it did not take it.
    if (editor != nullptr) {
        const long result = editor->onKeyDown(key);
        if (result != -1) {
            return result;
        }
    }
    if (focusView != nullptr && focusView->onKeyDown(key) != -1) {
        return 1;
    }
    // The modal view is skipped when it is also the focus view, so one key is never sent to it
    // twice.
    if (modalView != nullptr && modalView != focusView && modalView->onKeyDown(key) != -1) {
        return 1;
    }
    // Tab that no one took moves the focus; with Shift it moves backwards.
    if (key.virt == VKEY_TAB) {
        advanceFocus((key.modifier & MODIFIER_SHIFT) != 0);
        return 1;
    }
    return -1;
}

long CFrame::onKeyUp(VstKeyCode& key) {
    if (editor != nullptr) {
        const long result = editor->onKeyUp(key);
        if (result != -1) {
            return result;
        }
    }
    if (focusView != nullptr && focusView->onKeyUp(key) != -1) {
        return 1;
    }
    if (modalView != nullptr && modalView != focusView && modalView->onKeyUp(key) != -1) {
        return 1;
    }
    return -1;
}

void CFrame::advanceFocus(bool backwards) {
    std::vector<CView*> candidates;
    for (CView* child : children) {
        if (child->wantsFocus() && child->isVisible()) {
            candidates.push_back(child);
        }
    }
    if (candidates.empty()) {
        return;
    }
    auto it = std::find(candidates.begin(), candidates.end(), focusView);
    const long n = static_cast<long>(candidates.size());
    // With 3 candidates and focus on index 1, forwards gives (1 + 1) % 3 = 2 and backwards gives
    // (1 + 2) % 3 = 0. Without a focused candidate, forwards starts at 0 and backwards at n - 1 =
    // 2.
    long index =
        it == candidates.end() ? (backwards ? n - 1 : 0) : (it - candidates.begin() + (backwards ? n - 1 : 1)) % n;
    setFocusView(candidates[static_cast<size_t>(index)]);
}

void CFrame::setFocusView(CView* view) {
    if (view == focusView) {
        return;
    }
    CView* old = focusView;
    // The new view is stored before the old one loses focus, so looseFocus already sees the new
    // focus view.
    focusView = view;
    if (old != nullptr) {
        old->looseFocus();
    }
    if (focusView != nullptr) {
        focusView->takeFocus();
    }
}

void CFrame::onViewRemoved(CView* view) {
    if (focusView == view) {
        focusView = nullptr;
    }
    if (modalView == view) {
        modalView = nullptr;
    }
    if (mouseDownView == view) {
        mouseDownView = nullptr;
    }
}

void CFrame::beginEdit(long index) {
    if (editor != nullptr) {
        editor->beginEdit(index);
    }
}

void CFrame::endEdit(long index) {
    if (editor != nullptr) {
        editor->endEdit(index);
    }
}

void CFrame::invalid() {
    // The frame and its children are marked clean, and the whole frame is invalidated in its own
    // coordinates (origin 0, 0).
    setDirty(false);
    for (CView* child : children) {
        child->setDirty(false);
    }
    invalidRect(CRect(0, 0, size.width(), size.height()));
}

void CFrame::invalidRect(CRect rect) {
    // Empty rects are dropped, and so is everything while no platform view exists.
    if (platformView != nullptr && !rect.isEmpty()) {
        platformView->invalidRect(rect);
    }
}

void CFrame::invalidateDirtyViews() {
    if (!isOpen()) {
        return;
    }
    for (CView* child : children) {
        // Only dirty, visible children are repainted.
        if (!child->isDirty() || !child->isVisible()) {
            continue;
        }
        child->invalid();
    }
    setDirty(false);
}

bool CFrame::getCurrentMouseLocation(CPoint& where) const {
    return platformView != nullptr && platformView->getCurrentMouseLocation(where);
}

long CFrame::getCurrentMouseButtons() const {
    return platformView != nullptr ? platformView->getCurrentMouseButtons() : 0;
}

void CFrame::setCursor(int type) {
    if (platformView == nullptr) {
        return;
    }
    // Cursor types other than these three become the default cursor.
    if (type != kCursorDefault && type != kCursorHSize && type != kCursorHand) {
        type = kCursorDefault;
    }
    platformView->setCursor(type);
}

CRect CFrame::getScreenSize() const {
    return platformView != nullptr ? platformView->getScreenSize() : CRect();
}

void CFrame::draw(CDrawContext* context) {
    const CRect whole(0, 0, size.width(), size.height());
    // A background colour with alpha 0 is not drawn; the bitmap goes over the colour, and the
    // children go over both.
    if (backgroundColor.alpha != 0) {
        context->setFillColor(backgroundColor);
        context->drawRect(whole, kDrawFilled);
    }
    if (background != nullptr) {
        background->draw(context, whole);
    }
    drawChildren(context, whole);
    setDirty(false);
}

}  // namespace VSTGUI

namespace VSTGUI {

void CFrame::openWeblink(const char* address) {
    // A null or empty address is ignored.
    if (address != nullptr && *address != '\0') {
        OSDocumentOpen::open(address);
    }
}

}  // namespace VSTGUI

namespace VSTGUI {

bool CFrame::onDrop(CDragContainer* drag, const CPoint& where) {
    CViewContainer::onDragEnter(drag, where);
    return CViewContainer::onDrop(drag, where);
}

bool CFrame::onWheelAxis(const CPoint& where, int axis, const float& distance, const long& buttons) {
    // Only axis 1 scrolls; any other axis answers false.
    return axis == 1 && onWheel(where, distance, buttons);
}

void CFrame::createHostView() {
    // An existing host view is kept.
    if (hostView == nullptr) {
        hostView = createNSView(this, size);
    }
}

void CFrame::recreateNSView() {
    if (hostView == nullptr) {
        return;
    }
    // A running text edit goes on in the new view's field.
    auto* entry = dynamic_cast<CTextEdit*>(focusView);
    // Whether a text edit is running is read before the old view is destroyed, because its field
    // goes with that view.
    const bool editing = entry != nullptr && entry->isEditing();
    destroyNSView(hostView, s_isAudioUnit);
    hostView = nullptr;
    // A new view is made only while a native parent exists; the frame's rect is then moved to the
    // origin of that view.
    if (nativeParent != nullptr) {
        hostView = createNSView(this, size);
        size.moveTo(0, 0);
    }
    // The edit resumes only when a new view was made.
    if (editing && hostView != nullptr) {
        hostView->openTextField(entry);
    }
}

void CFrame::reinit(int dw, int dh) {
    // Without a host view the scale is taken as 1.
    zoomNSView(hostView, hostView != nullptr ? hostView->getScale() : 1.f, dw, dh);
}

void CFrame::getScreenSize(int* width, int* height) const {
    getMainScreenSize(width, height);
}

void CFrame::setBackground(CBitmap* bitmap) {
    if (bitmap == background) {
        return;
    }
    // The new bitmap is remembered before the old one is forgotten; null just clears the
    // background.
    if (bitmap != nullptr) {
        bitmap->remember();
    }
    if (background != nullptr) {
        background->forget();
    }
    background = bitmap;
}

}  // namespace VSTGUI
