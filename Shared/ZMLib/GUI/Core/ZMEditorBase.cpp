/*
 * Connects the editor to its frame's full redraw and lets the resize helper keep its zoom setting
 * through getkeyvalue and setkeyvalue.
 */
#include "Shared/ZMLib/GUI/Core/ZMEditorBase.h"

#include "Shared/ZMLib/GUI/Core/ZMFrame.h"
#include "Shared/ZMLib/Preferences/ZMPreferences.h"

void ZMEditorBase::update() {
    // Only a ZMFrame carries redrawAll; any other frame, or none, is left alone.
    if (auto* zmFrame = dynamic_cast<ZMFrame*>(frame)) {
        zmFrame->redrawAll = true;
    }
}

ZMEditorBase::ZMEditorBase(AudioEffect* effect) : AEffGUIEditor(effect) {
    resizeHelper.setPreferenceStore(this);
}

int ZMEditorBase::getZoomValue(const char* key) {
    return getkeyvalue(key);
}

void ZMEditorBase::setZoomValue(const char* key, int value) {
    setkeyvalue(key, value);
}
