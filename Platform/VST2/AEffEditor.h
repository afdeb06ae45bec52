#pragma once
// Base of a plug-in's editor in the VST 2 model: the window the host opens it
// in, its rectangle, the idle and draw calls, and the notice that a modal
// file panel of the plug-in is open. The plug-in owns its editor
// (AudioEffect::setEditor) and deletes it with itself.
#include "Platform/VST2/AEffect.h"

class AudioEffect;
class AudioEffectX;

// An editor rectangle in pixels.
struct ERect {
    VstInt16 top;
    VstInt16 left;
    VstInt16 bottom;
    VstInt16 right;
};

class AEffEditor {
public:
    // [main] The effect is not owned.
    explicit AEffEditor(AudioEffect* effect = nullptr) : effect(effect) {}
    virtual ~AEffEditor() = default;
    AEffEditor(const AEffEditor&) = delete;
    AEffEditor& operator=(const AEffEditor&) = delete;

    // [main] Points *rect at the editor's rectangle; false for a null argument.
    virtual bool getRect(ERect** rect);

    // [main] Opens the editor in the host's native view; the second argument is
    // not used. Here the view is kept as the system window and the editor
    // counts as open. True when the editor is open afterwards.
    virtual bool open(void* nativeView, void* unused = nullptr);
    // [main] Closes the editor; nothing while it is closed.
    virtual void close();
    // [main]
    virtual bool isOpen() const { return systemWindow != nullptr; }
    // [main] The host's idle tick and its redraw request for a part of the
    // window. Nothing here.
    virtual void idle() {}
    virtual void draw(ERect* rect) { (void)rect; }

    // [main] The native window the editor is open in; null while it is closed.
    virtual void* getSystemWindow() const { return systemWindow; }

    // [main] Called with true before a save panel of the plug-in opens and with
    // false after it closed. Nothing here.
    virtual void setFileDialogOpen(bool open) { (void)open; }

    // [any]
    AudioEffect* getEffect() const { return effect; }

protected:
    AudioEffect* effect;
    void* systemWindow = nullptr;
    ERect rect{0, 0, 0, 0};
};

// [main] The editor of the plug-in, null when there is none (or no plug-in).
AEffEditor* vstEditorOf(AudioEffectX* effect);
