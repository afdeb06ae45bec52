/*
 * Connects window-system input and drawing to a CFrame: X-style button, motion, key and drop
 * events are turned into frame coordinates, go first to the open in-window text field, and
 * otherwise reach the frame. The view owns at most one HostTextField, which the entry opens,
 * resizes and closes through openTextField, syncTextField and closeTextField; clipboard pastes are
 * matched to it by a serial and the field's id. Invalidated rects gather in dirty until redraw
 * paints the frame and the field into the offscreen image and presents them. Calls that can zoom
 * the editor compare the parent's viewsCreated count before and after, because a zoom builds a new
 * view.
 */
#include "Platform/VSTGUI/HostView.h"

#include "Platform/VSTGUI/AEffGUIEditor.h"
#include "Platform/VSTGUI/CBitmap.h"
#include "Platform/VSTGUI/CDrawContext.h"
#include "Platform/VSTGUI/CTextEdit.h"
#include "Platform/VSTGUI/Headless/HeadlessHostView.h"
#include "Platform/VSTGUI/HostUtf8.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace VSTGUI {

namespace {

AEffGUIEditor* zoomingEditor(const CFrame* frame) {
    return frame != nullptr ? dynamic_cast<AEffGUIEditor*>(frame->getEditor()) : nullptr;
}

}  // namespace

// ---------------------------------------------------------------- host view

HostView::HostView(CFrame* frame, HostNativeParent* parent)
    : frame(frame),
      parent(parent),
      image(std::make_unique<COffscreenContext>(frame, frame->getWidth(), frame->getHeight(), kTransparentCColor)) {
    if (parent != nullptr) {
        // The parent points at its current view, and viewsCreated counts each view made, which
        // lets callers detect that a call created another view.
        parent->view = this;
        ++parent->viewsCreated;
    }
    frame->setPlatformView(this);
}

HostView::~HostView() {
    if (field != nullptr) {
        // The field keeps a raw pointer to its entry; clearing it stops the field touching the
        // entry while it is destroyed.
        field->detach();
    }
    // A newer view may already own the frame and the parent; only this view's own links are
    // cleared.
    if (frame->getPlatformView() == this) {
        frame->setPlatformView(nullptr);
    }
    if (parent != nullptr && parent->view == this) {
        parent->view = nullptr;
    }
}

float HostView::getScale() const {
    const AEffGUIEditor* editor = zoomingEditor(frame);
    const float s = editor != nullptr ? editor->getResizeHelper().scale : 1.f;
    // A scale that is zero, negative or not finite falls back to 1, so toFrame never divides by
    // it.
    return s > 0.f && std::isfinite(s) ? s : 1.f;
}

CPoint HostView::toFrame(int x, int y) const {
    const double s = getScale();
    // Window pixels are divided by the zoom scale and floored; at scale 1.5, x = 100 gives frame x
    // 66.
    return CPoint(std::floor(x / s), std::floor(y / s));
}

void HostView::buttonPress(int xButton, int x, int y, unsigned state, std::int64_t timeMs) {
    pressAt(toFrame(x, y), xButton, state, timeMs);
}

void HostView::buttonRelease(int xButton, int x, int y, unsigned state) {
    releaseAt(toFrame(x, y), xButton, state);
}

void HostView::pointerMotion(int x, int y, unsigned state) {
    motionAt(toFrame(x, y), state);
}

void HostView::pressAt(CPoint where, int xButton, unsigned state, std::int64_t timeMs) {
    HostWheelAxis axis = kHostWheelVertical;
    float distance = 0.f;
    // Buttons 4 to 7 are wheel steps and never become presses, held buttons or clicks.
    if (hostWheelStep(xButton, axis, distance)) {
        wheel(where, axis == kHostWheelHorizontal ? distance : 0.f, axis == kHostWheelVertical ? distance : 0.f,
              hostModifierBits(state));
        return;
    }
    const bool doubleClick = clicks.press(xButton, static_cast<int>(where.x), static_cast<int>(where.y), timeMs);
    heldButtons |= hostButtonBit(xButton);
    mouseDown(where, hostPressButtons(xButton, state, doubleClick));
}

void HostView::releaseAt(CPoint where, int xButton, unsigned state) {
    // Releases of the wheel buttons are ignored, matching pressAt.
    if (xButton >= 4 && xButton <= 7) {
        return;
    }
    heldButtons &= ~hostButtonBit(xButton);
    mouseUp(where, hostPressButtons(xButton, state, false));
}

void HostView::motionAt(CPoint where, unsigned state) {
    long buttons = (heldButtons & (kLButton | kMButton | kRButton | kButton4 | kButton5)) | hostModifierBits(state);
    // As hostPressButtons does for presses, a left drag with kApple is reported as a right drag.
    if ((buttons & (kLButton | kApple)) == (kLButton | kApple)) {
        buttons = (buttons & ~(kLButton | kApple)) | kRButton;
    }
    mouseMoved(where, buttons);
}

void HostView::pointerLeft(int x, int y, unsigned state) {
    CPoint where = toFrame(x, y);
    pointerKnown = false;
    // The pointer position is unknown after leaving, until the next mouse event.
    frame->onMouseExited(where, hostHeldButtons(state));
}

bool HostView::keyPress(std::uint32_t keysym, unsigned state, const std::string& text) {
    const std::vector<std::int32_t> typed = utf8Characters(text);
    const bool typable = !typed.empty() && std::all_of(typed.begin(), typed.end(), typableCharacter);
    const unsigned chord = kHostControlMask | kHostAltMask | kHostSuperMask;
    // Plain typing while a field is open goes straight in as text, which keeps characters that
    // have no key code.
    if (field != nullptr && typable && (state & chord) == 0) {
        typeText(text, state);
        return true;
    }
    VstKeyCode key;
    if (!hostKeyCode(keysym, state, key)) {
        // Without a key code the text is sent only when it is exactly one typable character.
        if (!typable || typed.size() != 1) {
            return false;
        }
        key.character = typed[0];
    }
    return keyDown(key);
}

bool HostView::keyRelease(std::uint32_t keysym, unsigned state) {
    VstKeyCode key;
    if (!hostKeyCode(keysym, state, key)) {
        return false;
    }
    return keyUp(key);
}

void HostView::typeText(const std::string& utf8, unsigned state) {
    if (field != nullptr) {
        field->insertText(utf8);
        invalidRect(field->redrawRect());
        return;
    }
    HostNativeParent* p = parent;
    // Each character becomes a keyDown/keyUp pair; the count is compared after each call because a
    // key that zooms builds a new view.
    const int generation = p != nullptr ? p->viewsCreated : 0;
    for (std::int32_t c : utf8Characters(utf8)) {
        VstKeyCode key;
        key.modifier = hostKeyModifiers(state);
        if (c == ' ') {
            key.virt = VKEY_SPACE;
        } else {
            key.character = c;
        }
        keyDown(key);
        // A key that zoomed made a new view: the rest is not this view's.
        if (p != nullptr && p->viewsCreated != generation) {
            return;
        }
        keyUp(key);
        if (p != nullptr && p->viewsCreated != generation) {
            return;
        }
    }
}

bool HostView::drop(const HostDropItems& items, int x, int y) {
    return dropAt(items, toFrame(x, y));
}

bool HostView::dropAt(const HostDropItems& items, CPoint where) {
    // The container is reference counted; forget drops this method's reference after the frame has
    // had it.
    auto* drag = new CDragContainer();
    for (const auto& item : items) {
        drag->addItem(item.first, item.second);
    }
    const bool taken = frame->onDrop(drag, where);
    drag->forget();
    return taken;
}

CMouseEventResult HostView::mouseDown(CPoint where, long buttons) {
    pointerPoint = where;
    pointerKnown = true;
    if (field != nullptr) {
        if (field->fieldRect().pointInside(where)) {
            HostTextField* open = field.get();
            // A left press in the field starts a field drag, so later motion and the release go to
            // the field, not the frame.
            if (buttons & kLButton) {
                open->press(where, (buttons & kShift) != 0, (buttons & kDoubleClick) != 0);
                fieldDrag = true;
                // A Shift press or double click selects at once, so its text becomes the primary
                // selection now.
                if ((buttons & (kShift | kDoubleClick)) != 0) {
                    open->publishPrimary();
                }
            } else if (buttons & kMButton) {
                // A middle click moves the caret and pastes the primary selection there.
                open->placeCaret(where);
                requestPaste(kHostPrimarySelection);
            }
            invalidRect(open->redrawRect());
            return kMouseEventHandled;
        }
        // Leaving the field ends the edit, as Return does.
        field->endEditing();
    }
    HostNativeParent* p = parent;
    CFrame* f = frame;
    // parent and frame are copied to locals and the view count read first; when the frame call
    // creates a new view, the method returns without using any member.
    const int generation = p != nullptr ? p->viewsCreated : 0;
    CPoint point = where;
    const CMouseEventResult result = f->onMouseDown(point, buttons);
    if (p != nullptr && p->viewsCreated != generation) {
        return result;
    }
    // A left click that opened a field under it puts the caret where it
    // landed, as a click in the open field does.
    if (field != nullptr && (buttons & kLButton) != 0 && field->fieldRect().pointInside(where)) {
        field->placeCaret(where);
        invalidRect(field->redrawRect());
    }
    // The frame records a path to drag out; it is taken and cleared so each request is logged
    // once.
    const std::string path = f->getDragOutPath();
    if (!path.empty()) {
        // There is no drag source on this system: the request is recorded.
        f->setDragOutPath("");
        dragOutLog.push_back({path, where});
    }
    return result;
}

CMouseEventResult HostView::mouseUp(CPoint where, long buttons) {
    pointerPoint = where;
    pointerKnown = true;
    // The release that ends a field drag is not passed to the frame, and the selection it made is
    // published.
    if (fieldDrag) {
        fieldDrag = false;
        if (field != nullptr) {
            field->publishPrimary();
            return kMouseEventHandled;
        }
    }
    return frame->onMouseUp(where, buttons);
}

CMouseEventResult HostView::mouseMoved(CPoint where, long buttons) {
    pointerPoint = where;
    pointerKnown = true;
    if (fieldDrag && field != nullptr && (buttons & kLButton) != 0) {
        // The redraw rect depends on the field's rects only, so reading it before the drag covers
        // the area the drag changes.
        const CRect before = field->redrawRect();
        field->dragTo(where);
        invalidRect(before);
        return kMouseEventHandled;
    }
    return frame->onMouseMoved(where, buttons);
}

void HostView::wheel(CPoint where, float dx, float dy, long modifiers) {
    HostNativeParent* p = parent;
    CFrame* f = frame;
    const int generation = p != nullptr ? p->viewsCreated : 0;
    if (dx != 0.f) {
        f->onWheelAxis(where, kHostWheelHorizontal, dx, modifiers);
    }
    if (p != nullptr && p->viewsCreated != generation) {
        return;
    }
    if (dy != 0.f) {
        f->onWheelAxis(where, kHostWheelVertical, dy, modifiers);
    }
}

bool HostView::keyDown(VstKeyCode key) {
    if (field != nullptr) {
        HostTextField* open = field.get();
        const CRect around = open->redrawRect();
        if (open->key(key)) {
            invalidRect(around);
            // The check skips publishing when, after the key, field no longer holds the field the
            // key went to.
            if (field.get() == open) {
                open->publishPrimary();
            }
            return true;
        }
        // A chord that is not the field's is the window's (the zoom keys):
        // never typed.
        return frame->onKeyDown(key) == 1;
    }
    // An untaken Tab ends here: there is no chain of key views to move along.
    return frame->onKeyDown(key) == 1;
}

HostClipboard& HostView::clipboard() const {
    if (parent != nullptr && parent->clipboard != nullptr) {
        return *parent->clipboard;
    }
    // Without a clipboard from the parent, text goes to one kept in process memory.
    return hostMemoryClipboard();
}

void HostView::requestPaste(HostSelection which) {
    if (field == nullptr) {
        return;
    }
    static std::atomic<unsigned> serials{0};
    unsigned serial = ++serials;
    // 0 means no paste is waiting, so a serial that wraps round to 0 is skipped.
    if (serial == 0) {
        serial = ++serials;
    }
    pasteSerial = serial;
    pasteFieldId = field->id();
    std::string bytes;
    // A clipboard that has the bytes at once hands them over here; otherwise they can only land
    // through a later receivePaste with the same serial.
    if (clipboard().request(which, serial, bytes)) {
        receivePaste(serial, bytes);
    }
}

void HostView::receivePaste(unsigned serial, const std::string& bytes) {
    if (serial == 0 || serial != pasteSerial) {
        return;
    }
    pasteSerial = 0;
    // The serial is used up either way; the paste is dropped when the field it was asked for has
    // closed or been replaced.
    if (field == nullptr || field->id() != pasteFieldId) {
        return;
    }
    const CRect around = field->redrawRect();
    field->paste(bytes);
    invalidRect(around);
}

bool HostView::keyUp(VstKeyCode key) {
    if (field != nullptr) {
        // Releases are swallowed while a field is open, so the frame never sees a release without
        // its press.
        return true;
    }
    return frame->onKeyUp(key) == 1;
}

bool HostView::isOpaque() const {
    if (frame->getTransparency()) {
        return false;
    }
    // With a background bitmap, opacity depends only on whether it has no alpha.
    if (const CBitmap* background = frame->getBackground()) {
        return background->getNoAlpha();
    }
    return frame->getBackgroundColor().alpha == 255;
}

void HostView::redraw(bool whole) {
    CFrame* f = frame;
    AEffGUIEditor* editor = zoomingEditor(f);
    if (editor != nullptr && editor->getResizeHelper().snapRequest) {
        ZMResizeHelper& zoom = editor->getResizeHelper();
        zoom.snapRequest = false;
        const int w = windowWidth();
        // The window snaps to a zoom only when its width differs from the scaled width by more
        // than 20 pixels; a factor of 0 or below keeps the current factor, scale / defaultFactor.
        if (std::abs(zoom.scaledWidth - w) > 20) {
            float factor = zoom.getFactorForWidth(w, 20);
            if (factor <= 0.f) {
                factor = zoom.scale / zoom.defaultFactor;
            }
            HostNativeParent* p = parent;
            const int generation = p != nullptr ? p->viewsCreated : 0;
            editor->setScaleFactor(factor);
            if (p != nullptr && p->viewsCreated != generation) {
                // The zoom replaced this view, so the new one draws everything and this one
                // touches nothing more.
                if (p->view != nullptr) {
                    p->view->redraw(true);
                }
                return;
            }
        }
    }
    if (whole) {
        dirty = CRect(0, 0, f->getWidth(), f->getHeight());
    }
    if (dirty.isEmpty()) {
        return;
    }
    // The rect grows 1 pixel up and left and 2 down and right, then is floored, so anti-aliased
    // edges are redrawn; dirty (10.5, 3, 20.2, 8) becomes (9, 2, 22, 10).
    CRect r(std::floor(dirty.left - 1), std::floor(dirty.top - 1), std::floor(dirty.right + 2),
            std::floor(dirty.bottom + 2));
    r.bound(CRect(0, 0, f->getWidth(), f->getHeight()));
    dirty = CRect();
    image->setOffset(CPoint(0, 0));
    image->setClipRect(r);
    image->clearRect(r);
    f->draw(image.get());
    // The field is drawn over the frame, within the same clip.
    if (field != nullptr) {
        field->draw(image.get());
    }
    image->resetClipRect();
    present(r);
}

void HostView::zoom(float magnification, int dw, int dh) {
    (void)magnification;
    if (parent != nullptr && dw != 0 && dh != 0) {
        const int w = parent->width + dw;
        const int h = parent->height + dh;
        // The parent's recorded size follows the deltas whether or not a resize callback is set.
        if (parent->resize) {
            parent->resize(w, h);
        }
        parent->width = w;
        parent->height = h;
    }
    invalidRect(CRect(0, 0, frame->getWidth(), frame->getHeight()));
}

void HostView::invalidRect(const CRect& rect) {
    if (rect.isEmpty()) {
        return;
    }
    // dirty grows to the union of every rect invalidated since the last redraw.
    if (dirty.isEmpty()) {
        dirty = rect;
    } else {
        dirty.unite(rect);
    }
}

bool HostView::getCurrentMouseLocation(CPoint& where) {
    // Only known after a mouse event in this view and until the pointer leaves.
    if (!pointerKnown) {
        return false;
    }
    where = pointerPoint;
    return true;
}

void HostView::setCursor(int type) {
    cursorType = type;
    showCursor(type);
}

CRect HostView::getScreenSize() {
    int w = 0;
    int h = 0;
    getMainScreenSize(&w, &h);
    return CRect(0, 0, w, h);
}

bool HostView::openTextField(CTextEdit* entry) {
    if (entry == nullptr) {
        return false;
    }
    if (field != nullptr) {
        // The old field's edit ends as with Return before the new field replaces it.
        field->endEditing();
    }
    field = std::make_unique<HostTextField>(entry, this);
    fieldDrag = false;
    invalidRect(field->redrawRect());
    return true;
}

const char* HostView::textFieldText(const CTextEdit* entry) {
    // The pointer is valid only while this field stays open with its text unchanged.
    return field != nullptr && field->entry() == entry ? field->text().c_str() : nullptr;
}

void HostView::syncTextField(const CTextEdit* entry) {
    if (field != nullptr && field->entry() == entry) {
        // Both the old and the new rect are invalidated, so a field that moved leaves no trace.
        invalidRect(field->redrawRect());
        field->syncSize();
        invalidRect(field->redrawRect());
    }
}

void HostView::closeTextField(const CTextEdit* entry) {
    if (field != nullptr && field->entry() == entry) {
        // Invalidated before the reset, so the area is redrawn without the field.
        invalidRect(field->redrawRect());
        field.reset();
    }
}

HostView* createNSView(CFrame* frame, const CRect& rect) {
    (void)rect;
    auto* parent = frame != nullptr ? static_cast<HostNativeParent*>(frame->getNativeParent()) : nullptr;
    if (parent == nullptr) {
        return nullptr;
    }
    if (parent->createView != nullptr) {
        // The parent's factory makes the view when it has one; otherwise the view is headless.
        return parent->createView(frame, parent);
    }
    return new HeadlessHostView(frame, parent);
}

void destroyNSView(HostView* view, bool isAudioUnit) {
    (void)isAudioUnit;
    delete view;
}

void zoomNSView(HostView* view, float magnification, int dw, int dh) {
    // Views with no parent are not zoomed.
    if (view != nullptr && view->getParent() != nullptr) {
        view->zoom(magnification, dw, dh);
    }
}

}  // namespace VSTGUI
