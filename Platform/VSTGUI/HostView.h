#pragma once
// The view an editor's frame lives in on the window system: it takes X-style
// input (button numbers, state words, keysyms, dropped items) in window
// pixels, maps it once for every kind of window (HostInputMapping) and hands
// it to the frame in unscaled frame pixels; it draws the frame at the
// editor's scale, keeps the in-window text field of a text entry, and
// snaps the zoom to the window width on its first draw when asked.
//
// The kinds: the headless view (an image; Platform/VSTGUI/Headless) and the
// X11 window (Platform/VSTGUI/X11, linked by the host alone). Each is made
// on a native parent (HostNativeParent), the window-system view that a host
// gives the editor.
#include "Platform/VSTGUI/CDragContainer.h"
#include "Platform/VSTGUI/CFrame.h"
#include "Platform/VSTGUI/HostDropList.h"
#include "Platform/VSTGUI/HostInputMapping.h"
#include "Platform/VSTGUI/HostTextField.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace VSTGUI {

class COffscreenContext;
class HostView;

// What a host gives the editor to open on.
struct HostNativeParent {
    // [main] Makes the host view of a frame on this parent; null: headless.
    HostView* (*createView)(CFrame* frame, HostNativeParent* parent) = nullptr;
    void* display = nullptr;   // the X display of a window parent
    unsigned long window = 0;  // the X window the view lives in
    int width = 0;             // the parent's size in pixels
    int height = 0;
    // [main] Resizes the parent keeping its top-left corner (null: only the
    // size above changes).
    std::function<void(int, int)> resize;
    HostView* view = nullptr;  // the host view living on it
    // The desktop's selections (not owned); null: the process's in-memory
    // clipboard.
    HostClipboard* clipboard = nullptr;
    int viewsCreated = 0;  // how many host views were made on it
};

class HostView : public IPlatformFrameView {
public:
    // [main] Joins the parent (the view on it) and attaches to the frame
    // (which opens). Neither is owned.
    HostView(CFrame* frame, HostNativeParent* parent);
    // [main] Detaches from the frame and leaves the parent.
    ~HostView() override;
    HostView(const HostView&) = delete;
    HostView& operator=(const HostView&) = delete;

    CFrame* getFrame() const { return frame; }
    HostNativeParent* getParent() const { return parent; }
    // [main] The editor's scale (1 without a zooming editor).
    float getScale() const;
    // [main] A window point in frame pixels: divided by the scale, rounded down.
    CPoint toFrame(int x, int y) const;

    // Input in window pixels, X style (see HostInputMapping).
    // [main] A press: wheel buttons 4 to 7 turn the wheel; other buttons
    // click (double clicks counted with timeMs).
    void buttonPress(int xButton, int x, int y, unsigned state, std::int64_t timeMs);
    void buttonRelease(int xButton, int x, int y, unsigned state);
    // [main] The same at a frame point (scripts give unscaled points).
    void pressAt(CPoint where, int xButton, unsigned state, std::int64_t timeMs);
    void releaseAt(CPoint where, int xButton, unsigned state);
    void motionAt(CPoint where, unsigned state);
    void pointerMotion(int x, int y, unsigned state);
    void pointerLeft(int x, int y, unsigned state);
    // [main] A key: to the text field while one is open, else to the frame;
    // true when taken. text is what the window's input method made of the
    // press (UTF-8, dead keys and Compose applied; empty for none): without
    // Ctrl, Alt or Super it is typed into an open field as it stands;
    // otherwise the keysym decides, the text's one character standing in
    // for a keysym without a code or character of its own.
    bool keyPress(std::uint32_t keysym, unsigned state, const std::string& text = {});
    bool keyRelease(std::uint32_t keysym, unsigned state);
    // [main] Typed text (an input method's or a script's): into the field
    // when open, else each character as a key press.
    void typeText(const std::string& utf8, unsigned state);
    // [main] Dropped items at a window point: one drag container with them
    // all (none is fine) reaches the frame; answers the frame's result.
    bool drop(const HostDropItems& items, int x, int y);
    bool dropAt(const HostDropItems& items, CPoint where);

    // In kit terms (frame pixels, kit button words).
    CMouseEventResult mouseDown(CPoint where, long buttons);
    CMouseEventResult mouseUp(CPoint where, long buttons);
    CMouseEventResult mouseMoved(CPoint where, long buttons);
    // [main] Diagonal turns arrive as two calls, horizontal first.
    void wheel(CPoint where, float dx, float dy, long modifiers);
    bool keyDown(VstKeyCode key);
    bool keyUp(VstKeyCode key);

    // [main] NO for a transparent frame or a background picture with alpha;
    // YES for a picture without; else whether the frame's colour is opaque.
    bool isOpaque() const;

    // [main] Draws what was invalidated (or everything with whole set) at the
    // editor's scale and shows it; snaps the zoom first when asked.
    void redraw(bool whole = false);
    bool needsRedraw() const { return !dirty.isEmpty(); }
    // [main] The unscaled picture of the frame as last drawn.
    COffscreenContext& frameImage() { return *image; }
    // [main] Resizes and magnifies; with dw and dh both non-zero the parent
    // grows by them.
    virtual void zoom(float magnification, int dw, int dh);
    // [main] The window's width for the snap (the parent's).
    virtual int windowWidth() const { return parent != nullptr ? parent->width : 0; }

    // The drag-out paths clicks left (the path and the click point).
    struct DragOut {
        std::string path;
        CPoint point;
    };
    const std::vector<DragOut>& dragOuts() const { return dragOutLog; }
    HostTextField* textField() const { return field.get(); }

    // [main] The parent's clipboard, else the process's in-memory one.
    HostClipboard& clipboard() const;
    // [main] Asks for a selection's text for the open field: pasted now
    // when the clipboard knows it, else when receivePaste brings it.
    void requestPaste(HostSelection which);
    // [main] A selection's bytes arriving for request serial: pasted at the
    // caret when the field that asked is still open, else dropped.
    void receivePaste(unsigned serial, const std::string& bytes);
    int cursor() const { return cursorType; }
    const CPoint& pointer() const { return pointerPoint; }
    long pointerButtons() const { return heldButtons; }

    // IPlatformFrameView
    void invalidRect(const CRect& rect) override;
    bool getCurrentMouseLocation(CPoint& where) override;
    long getCurrentMouseButtons() override { return heldButtons; }
    void setCursor(int type) override;
    CRect getScreenSize() override;
    bool openTextField(CTextEdit* entry) override;
    const char* textFieldText(const CTextEdit* entry) override;
    void syncTextField(const CTextEdit* entry) override;
    void closeTextField(const CTextEdit* entry) override;

protected:
    // [main] Shows the unscaled picture's rect (frame pixels) at the scale.
    virtual void present(const CRect& rect) = 0;
    // [main] The window kind's cursor change.
    virtual void showCursor(int type) { (void)type; }

    CFrame* frame;
    HostNativeParent* parent;
    std::unique_ptr<COffscreenContext> image;
    std::unique_ptr<HostTextField> field;
    bool fieldDrag = false;     // a left press in the field is held
    unsigned pasteSerial = 0;   // the paste awaited, 0 for none
    unsigned pasteFieldId = 0;  // the field it is for
    CRect dirty;
    HostClickCounter clicks;
    std::vector<DragOut> dragOutLog;
    CPoint pointerPoint;
    bool pointerKnown = false;
    long heldButtons = 0;
    int cursorType = kCursorDefault;
};

// [main] The host view of a frame on its native parent (null without one):
// the parent's kind makes it, a headless view by default.
HostView* createNSView(CFrame* frame, const CRect& rect);
// [main] Deletes the host view (nothing for null).
void destroyNSView(HostView* view, bool isAudioUnit);
// [main] Resizes and magnifies the host view (nothing for null).
void zoomNSView(HostView* view, float magnification, int dw, int dh);

}  // namespace VSTGUI
