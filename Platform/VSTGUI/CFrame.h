#pragma once
// The top view of an editor window. It is open while a platform view (the
// window, or an image in tests) is attached: the platform view shows what
// the frame draws, reports the pointer and takes invalidated rects and
// cursors. The frame routes clicks to its views, offers keys to its editor
// first, keeps the focus and modal views, and forwards the edit gestures of
// its controls to the editor.
#include "Platform/VSTGUI/CViewContainer.h"

#include <string>

namespace VSTGUI {

class CBitmap;
class CTextEdit;
class HostView;

// What the frame needs of the window it is shown in.
class IPlatformFrameView {
public:
    virtual ~IPlatformFrameView() = default;
    // [main] Marks a rect of the frame (frame coordinates) for redrawing.
    virtual void invalidRect(const CRect& rect) = 0;
    // [main] The pointer in frame coordinates; false when unknown.
    virtual bool getCurrentMouseLocation(CPoint& where) = 0;
    // [main] The buttons and modifiers held now (CButtonState bits).
    virtual long getCurrentMouseButtons() = 0;
    // [main] Shows a cursor: 0 default, 2 horizontal sizing, 9 hand.
    virtual void setCursor(int type) = 0;
    // [main] The screen's rect.
    virtual CRect getScreenSize() = 0;
    // [main] Opens the in-window text field over a text entry; false when
    // the view has none (the entry is then edited by no field).
    virtual bool openTextField(CTextEdit* entry) {
        (void)entry;
        return false;
    }
    // [main] The open field's text, read back by the entry that owns it;
    // null when the entry has no field.
    virtual const char* textFieldText(const CTextEdit* entry) {
        (void)entry;
        return nullptr;
    }
    // [main] Places the entry's field again after the entry moved.
    virtual void syncTextField(const CTextEdit* entry) { (void)entry; }
    // [main] Removes the entry's field; nothing without one.
    virtual void closeTextField(const CTextEdit* entry) { (void)entry; }
};

// What the frame needs of its editor.
class VSTGUIEditorInterface {
public:
    virtual ~VSTGUIEditorInterface() = default;
    // [main] The user starts and ends a gesture on parameter index.
    virtual void beginEdit(long index) = 0;
    virtual void endEdit(long index) = 0;
    // [main] Keys offered to the editor before any view: 1 used, -1 handed back.
    virtual long onKeyDown(VstKeyCode& key) {
        (void)key;
        return -1;
    }
    virtual long onKeyUp(VstKeyCode& key) {
        (void)key;
        return -1;
    }
    // [main] A text entry takes (true) or gives up (false) the keyboard: the
    // editor's key-grab flag.
    virtual void setKeyGrab(bool state) { (void)state; }
};

enum CCursorType { kCursorDefault = 0, kCursorHSize = 2, kCursorHand = 9 };

class CFrame : public CViewContainer {
public:
    // [main] The editor and the window controller are not owned; either may
    // be null.
    CFrame(const CRect& size, VSTGUIEditorInterface* editor = nullptr, void* systemWindowController = nullptr);
    // [main] Detaches the platform view and releases every view.
    ~CFrame() override;

    // [main] Attaches the platform view (not owned): the frame opens and
    // every view is attached and invalidated. Null closes the frame.
    void setPlatformView(IPlatformFrameView* view);
    IPlatformFrameView* getPlatformView() const { return platformView; }
    bool isOpen() const { return platformView != nullptr; }

    VSTGUIEditorInterface* getEditor() const { return editor; }

    // [main] Appends the view on top, taking over the caller's reference; a
    // missing or attached view is refused. While open the view is attached
    // and invalidated.
    bool addView(CView* view) override;

    // [main] Clicks go to the modal view when there is one, otherwise to the
    // topmost visible view whose hitTest answers true; that view receives the
    // moves and the release that follow.
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const long& buttons) override;
    bool onWheel(const CPoint& where, const float& distance, const long& buttons) override;
    // [main] A key goes to the editor first; a key it hands back (or any key
    // without editor) goes to the focus view, then to the modal view; Tab
    // left over moves the focus (Shift+Tab backwards).
    long onKeyDown(VstKeyCode& key) override;
    long onKeyUp(VstKeyCode& key) override;

    // [main] The focus view: the old one is told looseFocus, the new one
    // takeFocus. Null clears it.
    void setFocusView(CView* view);
    CView* getFocusView() const { return focusView; }
    // [main] The frame's modal view (not owned), or null.
    void setModalView(CView* view) { modalView = view; }
    CView* getModalView() const { return modalView; }
    // [main] The view that took the current click.
    CView* getMouseDownView() const { return mouseDownView; }
    // [main] Forgets a view that is going away (focus, modal, mouse-down).
    void onViewRemoved(CView* view);

    // [main] Forwards to the editor; nothing without one.
    void beginEdit(long index);
    void endEdit(long index);

    // [main] Invalidation through the platform view (nothing while closed).
    void invalid() override;
    void invalidRect(CRect rect) override;
    // [main] Invalidates the rect of every dirty view and clears the flags.
    void invalidateDirtyViews();

    // [main] A drop: offered to the view under the point.
    bool onDrop(CDragContainer* drag, const CPoint& where) override;
    // [main] A wheel turn on one axis (0 horizontal, 1 vertical); here the
    // vertical one goes to onWheel and a horizontal one is not taken.
    virtual bool onWheelAxis(const CPoint& where, int axis, const float& distance, const long& buttons);

    // [main] The window-system view the frame lives in (not owned; a
    // HostNativeParent), given by the editor that builds the frame; the
    // frame makes its host view on it (createHostView) and destroys it with
    // itself.
    void setNativeParent(void* parent) { nativeParent = parent; }
    void* getNativeParent() const { return nativeParent; }
    // [main] Makes the host view on the native parent (nothing without one).
    void createHostView();
    HostView* getHostView() const { return hostView; }
    // [main] Destroys the host view and makes a new one on the native
    // parent (zoom switches between scaled and unscaled views).
    void recreateNSView();
    // [main] Resizes and magnifies the host view to the editor's scale,
    // growing the window by (dw, dh) when both are non-zero.
    void reinit(int dw, int dh);
    // [main] The main screen's size.
    void getScreenSize(int* width, int* height) const;

    // [main] A file a click asks to drag out of the window; the host view
    // takes and clears it after the click.
    void setDragOutPath(const std::string& path) { dragOutPath = path; }
    const std::string& getDragOutPath() const { return dragOutPath; }

    // [main] Drawn see-through (the host view is then not opaque).
    void setTransparency(bool state) override { transparent = state; }
    bool getTransparency() const { return transparent; }
    // [main] The background picture (not owned here; one reference kept).
    void setBackground(CBitmap* bitmap);
    CBitmap* getBackground() const { return background; }

    // [main] Through the platform view; false, 0 or an empty rect while closed.
    bool getCurrentMouseLocation(CPoint& where) const;
    long getCurrentMouseButtons() const;
    void setCursor(int type);
    CRect getScreenSize() const;

    // [main] Strings drawn with their baseline at the text rect's top plus
    // the font size instead of centred by the font's metrics.
    void setTextBaseline(bool state) { textBaseline = state; }
    bool getTextBaseline() const { return textBaseline; }

    // [main] Draws every visible view.
    void draw(CDrawContext* context) override;

    // [main] Nothing: there is no manual to open.
    void openManual(const char* name) { (void)name; }
    // [main] Opens the address with the platform's document opener (the
    // user's browser), as one argument no shell interprets; nothing for an
    // empty or missing address.
    void openWeblink(const char* address);
    // [main] Nothing: files need no access grant here.
    void accessSecurityScopedResource(unsigned char* data, unsigned size, bool start) {
        (void)data;
        (void)size;
        (void)start;
    }
    // [main] True when a media decoder registered itself.
    bool AVFrameworkAvailable() const { return mediaDecoderRegistered; }
    // [main] Called by a media decoder when it starts up (false when it goes).
    static void setMediaDecoderRegistered(bool state) { mediaDecoderRegistered = state; }
    // [main]
    bool isZoomSupported(bool unused) const {
        (void)unused;
        return true;
    }
    void* getSystemWindowController() const { return systemWindowController; }

protected:
    CFrame* frameForChildren() const override { return const_cast<CFrame*>(this); }
    void advanceFocus(bool backwards);

    VSTGUIEditorInterface* editor;
    IPlatformFrameView* platformView = nullptr;
    CView* focusView = nullptr;
    CView* modalView = nullptr;
    bool textBaseline = false;
    void* systemWindowController;
    void* nativeParent = nullptr;
    HostView* hostView = nullptr;
    std::string dragOutPath;
    bool transparent = false;
    CBitmap* background = nullptr;
    static inline bool mediaDecoderRegistered = false;
};

// Whether the plug-in runs as an Audio Unit (false: it never does here). The
// host view's teardown tells an Audio Unit host only when it is set.
inline bool s_isAudioUnit = false;
// [main] Sets s_isAudioUnit; the second argument is not used.
inline void setZMConfiguration(bool isAudioUnit, bool unused) {
    (void)unused;
    s_isAudioUnit = isAudioUnit;
}

}  // namespace VSTGUI
