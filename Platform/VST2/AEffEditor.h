#pragma once
// Base of a plug-in's editor in the VST 2 model. So far it holds what the
// shared library's file dialogs use: the native window the editor is open
// in, and the notice that a modal file panel of the plug-in is open. The
// rest of the editor interface (open, close, idle, the editor rectangle) and
// the plug-in classes come with the remainder of the VST 2 model, which also
// gives vstEditorOf its real answer.

class AudioEffectX;

class AEffEditor {
public:
    AEffEditor() = default;
    virtual ~AEffEditor() = default;
    AEffEditor(const AEffEditor&) = delete;
    AEffEditor& operator=(const AEffEditor&) = delete;

    // The native window the editor is open in; null while it is closed.
    // Main thread.
    virtual void* getSystemWindow() const { return systemWindow; }

    // Called with true before a save panel of the plug-in opens and with
    // false after it closed. The product editor keeps this as its
    // file-dialog flag; here it does nothing. Main thread.
    virtual void setFileDialogOpen(bool open) { (void)open; }

protected:
    void* systemWindow = nullptr;
};

// The editor of the plug-in, null when there is none (or no plug-in). Until
// the plug-in classes of the model exist no plug-in has an editor, so this
// answers null. Main thread.
AEffEditor* vstEditorOf(AudioEffectX* effect);
