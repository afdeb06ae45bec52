#pragma once
// The editor base of a plug-in with a kit frame: the VST 2 editor that the
// frame reports edit gestures and keys to.
#include "Platform/VST2/AEffEditor.h"
#include "Platform/VSTGUI/CFrame.h"
#include "Platform/VSTGUI/ZMResizeHelper.h"

class AEffGUIEditor : public AEffEditor, public VSTGUI::VSTGUIEditorInterface {
public:
    // [main] The effect is not owned.
    explicit AEffGUIEditor(AudioEffect* effect);
    // [main] Deletes the frame when one is left.
    ~AEffGUIEditor() override;

    // [main] Tell the plug-in (an AudioEffectX) that the user starts or ends a
    // gesture on parameter index; indices above 9999 are not parameters and
    // are ignored.
    void beginEdit(long index) override;
    void endEdit(long index) override;

    // [main] The frame of the open editor, or null.
    VSTGUI::CFrame* getFrame() const { return frame; }

    // [main] Zooms the editor to factor (relative to the default factor):
    // refused when the scaled size does not fit the main screen; switching
    // between scaled and unscaled recreates the frame's host view; a host
    // that can resize windows is asked to (one that refuses leaves 1.0),
    // otherwise the window grows by the difference.
    virtual void setScaleFactor(float factor);
    // [main] Nothing on this system.
    virtual void forceDpi(float dpi) { (void)dpi; }
    VSTGUI::ZMResizeHelper& getResizeHelper() { return resizeHelper; }
    const VSTGUI::ZMResizeHelper& getResizeHelper() const { return resizeHelper; }

protected:
    VSTGUI::CFrame* frame = nullptr;
    VSTGUI::ZMResizeHelper resizeHelper;
};
