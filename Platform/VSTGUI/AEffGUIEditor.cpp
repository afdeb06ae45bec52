#include "Platform/VSTGUI/AEffGUIEditor.h"

#include "Platform/VST2/AudioEffectX.h"

namespace {

constexpr long kHighestParameterIndex = 9999;

AudioEffectX* extended(AudioEffect* effect) {
    return dynamic_cast<AudioEffectX*>(effect);
}

}  // namespace

AEffGUIEditor::AEffGUIEditor(AudioEffect* effect) : AEffEditor(effect) {}

AEffGUIEditor::~AEffGUIEditor() {
    if (frame != nullptr) {
        frame->forget();
        frame = nullptr;
    }
}

void AEffGUIEditor::beginEdit(long index) {
    AudioEffectX* fx = extended(effect);
    if (fx != nullptr && index >= 0 && index <= kHighestParameterIndex) {
        fx->beginEdit(static_cast<VstInt32>(index));
    }
}

void AEffGUIEditor::endEdit(long index) {
    AudioEffectX* fx = extended(effect);
    if (fx != nullptr && index >= 0 && index <= kHighestParameterIndex) {
        fx->endEdit(static_cast<VstInt32>(index));
    }
}
