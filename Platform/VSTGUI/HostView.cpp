#include "Platform/VSTGUI/HostView.h"

#include "Platform/VSTGUI/AEffGUIEditor.h"
#include "Platform/VSTGUI/CBitmap.h"
#include "Platform/VSTGUI/CDrawContext.h"
#include "Platform/VSTGUI/CTextEdit.h"
#include "Platform/VSTGUI/Headless/HeadlessHostView.h"

#include <cmath>

namespace VSTGUI {

namespace {

AEffGUIEditor* zoomingEditor(const CFrame* frame) {
    return frame != nullptr ? dynamic_cast<AEffGUIEditor*>(frame->getEditor()) : nullptr;
}

// The UTF-8 bytes of one character.
std::string utf8Of(std::int32_t c) {
    std::string out;
    const auto u = static_cast<std::uint32_t>(c);
    if (u < 0x80) {
        out += static_cast<char>(u);
    } else if (u < 0x800) {
        out += static_cast<char>(0xC0 | (u >> 6));
        out += static_cast<char>(0x80 | (u & 0x3F));
    } else if (u < 0x10000) {
        if (u >= 0xD800 && u <= 0xDFFF) {
            return out;
        }
        out += static_cast<char>(0xE0 | (u >> 12));
        out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (u & 0x3F));
    } else if (u < 0x110000) {
        out += static_cast<char>(0xF0 | (u >> 18));
        out += static_cast<char>(0x80 | ((u >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (u & 0x3F));
    }
    return out;
}

// The characters of UTF-8 text (bad bytes skipped).
std::vector<std::int32_t> charactersOf(const std::string& text) {
    std::vector<std::int32_t> out;
    for (std::size_t i = 0; i < text.size();) {
        const auto b = static_cast<unsigned char>(text[i]);
        int n = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
        if (n == 0 || i + static_cast<std::size_t>(n) > text.size()) {
            ++i;
            continue;
        }
        std::int32_t c = n == 1 ? b : b & (0x7F >> n);
        bool ok = true;
        for (int k = 1; k < n; ++k) {
            const auto cb = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
            ok = ok && (cb & 0xC0) == 0x80;
            c = (c << 6) | (cb & 0x3F);
        }
        i += ok ? static_cast<std::size_t>(n) : 1;
        if (ok) {
            out.push_back(c);
        }
    }
    return out;
}

}  // namespace

// ---------------------------------------------------------------- text field

HostTextField::HostTextField(CTextEdit* entry) : textEdit(entry), content(entry->getText()) {
    syncSize();
}

void HostTextField::syncSize() {
    if (textEdit == nullptr) {
        return;
    }
    const CPoint origin = textEdit->getParentOrigin();
    CRect s = textEdit->getViewSize();
    s.offset(origin.x, origin.y);
    // The entry's point (-2, 0) in frame pixels gives the field's offset.
    const CCoord px = -2;
    const CCoord py = 0;
    CRect v = s;
    holder = CRect(v.left + px, v.top + py - 2, v.right + px, v.bottom + py + 2);
    const CCoord fx = s.left + px - holder.left;
    const CCoord fy = holder.bottom - (s.bottom + py + 2);
    field = CRect(holder.left + fx, holder.top + fy, holder.left + fx + s.width(), holder.top + fy + s.height() + 4);
}

CRect HostTextField::redrawRect() const {
    CRect r = holder;
    r.inset(-15, -15);
    return r;
}

void HostTextField::changed() {
    if (textEdit != nullptr) {
        textEdit->setText(content.c_str());
    }
}

void HostTextField::insertText(const std::string& utf8) {
    for (std::int32_t c : charactersOf(utf8)) {
        const std::string bytes = utf8Of(c);
        if (bytes.empty() || content.size() + bytes.size() > CTextEdit::kMaxTextBytes) {
            break;
        }
        content += bytes;
    }
    changed();
}

void HostTextField::key(const VstKeyCode& key) {
    if (textEdit == nullptr) {
        return;
    }
    switch (key.virt) {
    case 0:
        if (key.character >= 0x20 && key.character != 0x7F) {
            insertText(utf8Of(key.character));
        }
        return;
    case VKEY_SPACE:
        insertText(" ");
        return;
    case VKEY_BACK:
        if (!content.empty()) {
            std::size_t n = content.size() - 1;
            while (n > 0 && (static_cast<unsigned char>(content[n]) & 0xC0) == 0x80) {
                --n;
            }
            content.resize(n);
            changed();
        }
        return;
    case VKEY_RETURN:
    case VKEY_ENTER: {
        CTextEdit* entry = textEdit;
        entry->bWasReturnPressed = true;
        entry->looseFocus();
        return;
    }
    case VKEY_ESCAPE: {
        CTextEdit* entry = textEdit;
        entry->bWasReturnPressed = false;
        entry->looseFocus();
        return;
    }
    default:
        // Tab and the other keys stay in the field.
        return;
    }
}

void HostTextField::endEditing() {
    if (textEdit == nullptr) {
        return;
    }
    CTextEdit* entry = textEdit;
    entry->bWasReturnPressed = true;
    entry->looseFocus();
}

void HostTextField::draw(CDrawContext* context) const {
    if (textEdit == nullptr) {
        return;
    }
    const CRect oldClip = context->getClipRect();
    const CPoint oldOffset = context->getOffset();
    context->setOffset(CPoint(0, 0));
    CRect clip = field;
    clip.bound(oldClip);
    context->setClipRect(clip);
    context->setFillColor(textEdit->getBackColor());
    context->drawRect(field, kDrawFilled);
    context->setFont(textEdit->getFont());
    context->setFontColor(textEdit->getFontColor());
    CRect textRect = field;
    textRect.inset(2, 2);
    context->drawString(content.c_str(), textRect, textEdit->getHoriAlign());
    context->setClipRect(oldClip);
    context->setOffset(oldOffset);
}

// ---------------------------------------------------------------- host view

HostView::HostView(CFrame* frame, HostNativeParent* parent)
    : frame(frame),
      parent(parent),
      image(std::make_unique<COffscreenContext>(frame, frame->getWidth(), frame->getHeight(), kTransparentCColor)) {
    if (parent != nullptr) {
        parent->view = this;
        ++parent->viewsCreated;
    }
    frame->setPlatformView(this);
}

HostView::~HostView() {
    if (field != nullptr) {
        field->detach();
    }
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
    return s > 0.f && std::isfinite(s) ? s : 1.f;
}

CPoint HostView::toFrame(int x, int y) const {
    const double s = getScale();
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
    if (xButton >= 4 && xButton <= 7) {
        return;
    }
    heldButtons &= ~hostButtonBit(xButton);
    mouseUp(where, hostPressButtons(xButton, state, false));
}

void HostView::motionAt(CPoint where, unsigned state) {
    long buttons = (heldButtons & (kLButton | kMButton | kRButton | kButton4 | kButton5)) | hostModifierBits(state);
    if ((buttons & (kLButton | kApple)) == (kLButton | kApple)) {
        buttons = (buttons & ~(kLButton | kApple)) | kRButton;
    }
    mouseMoved(where, buttons);
}

void HostView::pointerLeft(int x, int y, unsigned state) {
    CPoint where = toFrame(x, y);
    pointerKnown = false;
    frame->onMouseExited(where, hostHeldButtons(state));
}

bool HostView::keyPress(std::uint32_t keysym, unsigned state) {
    VstKeyCode key;
    if (!hostKeyCode(keysym, state, key)) {
        return false;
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
    const int generation = p != nullptr ? p->viewsCreated : 0;
    for (std::int32_t c : charactersOf(utf8)) {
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
            return kMouseEventHandled;
        }
        // Leaving the field ends the edit, as Return does.
        field->endEditing();
    }
    HostNativeParent* p = parent;
    CFrame* f = frame;
    const int generation = p != nullptr ? p->viewsCreated : 0;
    CPoint point = where;
    const CMouseEventResult result = f->onMouseDown(point, buttons);
    if (p != nullptr && p->viewsCreated != generation) {
        return result;
    }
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
    return frame->onMouseUp(where, buttons);
}

CMouseEventResult HostView::mouseMoved(CPoint where, long buttons) {
    pointerPoint = where;
    pointerKnown = true;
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
        // Ctrl chords are the window's commands (zoom) before the field's.
        if ((key.modifier & MODIFIER_CONTROL) != 0 && key.virt != 0) {
            HostNativeParent* p = parent;
            const int generation = p != nullptr ? p->viewsCreated : 0;
            CFrame* f = frame;
            if (f->onKeyDown(key) == 1) {
                return true;
            }
            if (p != nullptr && p->viewsCreated != generation) {
                return true;
            }
        }
        HostTextField* open = field.get();
        const CRect around = open->redrawRect();
        open->key(key);
        invalidRect(around);
        return true;
    }
    // An untaken Tab ends here: there is no chain of key views to move along.
    return frame->onKeyDown(key) == 1;
}

bool HostView::keyUp(VstKeyCode key) {
    if (field != nullptr) {
        return true;
    }
    return frame->onKeyUp(key) == 1;
}

bool HostView::isOpaque() const {
    if (frame->getTransparency()) {
        return false;
    }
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
        if (std::abs(zoom.scaledWidth - w) > 20) {
            float factor = zoom.getFactorForWidth(w, 20);
            if (factor <= 0.f) {
                factor = zoom.scale / zoom.defaultFactor;
            }
            HostNativeParent* p = parent;
            const int generation = p != nullptr ? p->viewsCreated : 0;
            editor->setScaleFactor(factor);
            if (p != nullptr && p->viewsCreated != generation) {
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
    CRect r(std::floor(dirty.left - 1), std::floor(dirty.top - 1), std::floor(dirty.right + 2),
            std::floor(dirty.bottom + 2));
    r.bound(CRect(0, 0, f->getWidth(), f->getHeight()));
    dirty = CRect();
    image->setOffset(CPoint(0, 0));
    image->setClipRect(r);
    image->clearRect(r);
    f->draw(image.get());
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
    if (dirty.isEmpty()) {
        dirty = rect;
    } else {
        dirty.unite(rect);
    }
}

bool HostView::getCurrentMouseLocation(CPoint& where) {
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
        field->endEditing();
    }
    field = std::make_unique<HostTextField>(entry);
    invalidRect(field->redrawRect());
    return true;
}

const char* HostView::textFieldText(const CTextEdit* entry) {
    return field != nullptr && field->entry() == entry ? field->text().c_str() : nullptr;
}

void HostView::syncTextField(const CTextEdit* entry) {
    if (field != nullptr && field->entry() == entry) {
        invalidRect(field->redrawRect());
        field->syncSize();
        invalidRect(field->redrawRect());
    }
}

void HostView::closeTextField(const CTextEdit* entry) {
    if (field != nullptr && field->entry() == entry) {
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
        return parent->createView(frame, parent);
    }
    return new HeadlessHostView(frame, parent);
}

void destroyNSView(HostView* view, bool isAudioUnit) {
    (void)isAudioUnit;
    delete view;
}

void zoomNSView(HostView* view, float magnification, int dw, int dh) {
    if (view != nullptr && view->getParent() != nullptr) {
        view->zoom(magnification, dw, dh);
    }
}

}  // namespace VSTGUI
