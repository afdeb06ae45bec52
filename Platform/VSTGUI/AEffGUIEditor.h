#pragma once
// The editor base of a plug-in with a kit frame: the VST 2 editor that the
// frame reports edit gestures and keys to.
#include "Platform/VST2/AEffEditor.h"
#include "Platform/VSTGUI/CFrame.h"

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

protected:
    VSTGUI::CFrame* frame = nullptr;
};
