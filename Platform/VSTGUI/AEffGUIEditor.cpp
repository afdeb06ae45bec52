/*
 * Implements the editor's parameter-edit notices and zoom. Edit begin and end reach the effect
 * only when it is an AudioEffectX and the index lies in 0..kHighestParameterIndex. setScaleFactor
 * rescales resizeHelper and rebuilds the frame's native view when the zoom crosses between scaled
 * and unscaled. It then sizes the window through the host or zooms the view itself. The destructor
 * releases the frame with forget.
 */
#include "Platform/VSTGUI/AEffGUIEditor.h"

#include "Platform/VST2/AudioEffectX.h"
#include "Platform/VSTGUI/HostView.h"

namespace {

constexpr long kHighestParameterIndex = 9999;

AudioEffectX* extended(AudioEffect* effect) {
    // This gives null for a plain AudioEffect, which skips edit notices and host resizing.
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

void AEffGUIEditor::setScaleFactor(float factor) {
    VSTGUI::ZMResizeHelper& zoom = resizeHelper;
    // factor == factor is false only for NaN. A zero width or a missing effect also returns
    // without change.
    if (zoom.width == 0 || effect == nullptr || !(factor == factor)) {
        return;
    }
    // A factor other than 1 is refused when the scaled size would exceed the main screen. For
    // example, width 800, defaultFactor 1 and factor 2.5 give 2000, which a 1920-wide screen
    // refuses.
    if (factor != 1.0f) {
        int sw = 0;
        int sh = 0;
        VSTGUI::getMainScreenSize(&sw, &sh);
        const float s = zoom.defaultFactor * factor;
        if (sw < static_cast<int>(static_cast<float>(zoom.width) * s)
            || sh < static_cast<int>(static_cast<float>(zoom.height) * s)) {
            return;
        }
    }
    const bool wasScaled = zoom.scaledWidth != zoom.width;
    zoom.setScaleFactor(factor);
    const bool isScaled = zoom.scaledWidth != zoom.width;
    // The native view is rebuilt only when the zoom crosses between scaled and unscaled, not on
    // every change of factor.
    if (wasScaled != isScaled && frame != nullptr) {
        frame->recreateNSView();
    }
    AudioEffectX* fx = extended(effect);
    if (fx != nullptr && fx->canHostDo("sizeWindow") == 1) {
        rect.right = static_cast<VstInt16>(zoom.scaledWidth);
        rect.bottom = static_cast<VstInt16>(zoom.scaledHeight);
        // When the host refuses, the zoom falls back to factor 1 and rect follows it.
        if (!fx->sizeWindow(zoom.scaledWidth, zoom.scaledHeight)) {
            zoom.setScaleFactor(1.0f);
            rect.right = static_cast<VstInt16>(zoom.scaledWidth);
            rect.bottom = static_cast<VstInt16>(zoom.scaledHeight);
        }
        if (frame != nullptr) {
            // The host has sized the window, so no size difference is passed.
            VSTGUI::zoomNSView(frame->getHostView(), zoom.scale, 0, 0);
        }
        return;
    }
    // The differences are taken before rect changes. For example, rect.right 800 and scaledWidth
    // 1000 give dw 200, which is passed to zoomNSView.
    const int dw = zoom.scaledWidth - rect.right;
    const int dh = zoom.scaledHeight - rect.bottom;
    rect.right = static_cast<VstInt16>(zoom.scaledWidth);
    rect.bottom = static_cast<VstInt16>(zoom.scaledHeight);
    if (frame != nullptr) {
        VSTGUI::zoomNSView(frame->getHostView(), zoom.scale, dw, dh);
    }
}
