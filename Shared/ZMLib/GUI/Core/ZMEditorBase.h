#pragma once
// The editor base of the library's plug-ins: the kit editor with the hooks
// the frame and the views call (pictures by number, system information,
// bitmap fonts, mouse hooks, layer bits) and the editor's extra height.
#include "Platform/VSTGUI/AEffGUIEditor.h"
#include "Platform/VSTGUI/CBitmap.h"

class ZMPictureFont;
class ZMSystemInfo;

class ZMEditorBase : public AEffGUIEditor, private VSTGUI::ZMZoomPreferenceStore {
public:
    // [main] The effect is not owned. The zoom preference is read and
    // written with the library's getkeyvalue and setkeyvalue.
    explicit ZMEditorBase(AudioEffect* effect);

    // [main] Layer bits of the editor's views; nothing here.
    virtual void setBit(int bit, bool state) {
        (void)bit;
        (void)state;
    }
    virtual void unsetbit(int bit) { (void)bit; }
    // [main] The picture of a number; none here.
    virtual VSTGUI::CBitmap* getBmp(int number) {
        (void)number;
        return nullptr;
    }
    // [main] Asks the frame (a ZMFrame) to redraw everything at the next idle.
    virtual void update();
    // [main] None here.
    virtual ZMSystemInfo* getSystemInfo() { return nullptr; }
    // [main] Called by the frame before it routes a click or a move; nothing here.
    virtual void preMouseDown(VSTGUI::CPoint& where, long buttons) {
        (void)where;
        (void)buttons;
    }
    virtual void preMouseMove(VSTGUI::CPoint& where, long buttons) {
        (void)where;
        (void)buttons;
    }
    // [main] The editor's bitmap fonts; none here.
    virtual ZMPictureFont** getZMPictureFontArray() { return nullptr; }

    // Pixels that pop-ups may reach below the frame's bottom edge.
    int extraHeight = 0;

private:
    // The preferences' getkeyvalue and setkeyvalue.
    int getZoomValue(const char* key) override;
    void setZoomValue(const char* key, int value) override;
};
