/*
 * The base editor keeps only the host's view pointer: open stores it, close clears it and isOpen
 * tests it, so opening with a null view reports false.
 */
#include "Platform/VST2/AEffEditor.h"

#include "Platform/VST2/AudioEffectX.h"

bool AEffEditor::getRect(ERect** out) {
    if (!out)
        return false;
    *out = &rect;
    return true;
}

bool AEffEditor::open(void* nativeView, void* unused) {
    (void)unused;
    systemWindow = nativeView;
    return isOpen();
}

void AEffEditor::close() {
    systemWindow = nullptr;
}

AEffEditor* vstEditorOf(AudioEffectX* effect) {
    return effect ? effect->getEditor() : nullptr;
}
