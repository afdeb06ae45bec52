#include "Shared/ZMLib/GUI/Core/ZMEditorBase.h"

#include "Shared/ZMLib/GUI/Core/ZMFrame.h"

void ZMEditorBase::update() {
    if (auto* zmFrame = dynamic_cast<ZMFrame*>(frame)) {
        zmFrame->redrawAll = true;
    }
}
