#include "Platform/VST2/AEffEditor.h"

// The plug-in classes, which own their editor, come with the rest of the
// VST 2 model; this answer is replaced then.
AEffEditor* vstEditorOf(AudioEffectX* effect) {
    (void)effect;
    return nullptr;
}
