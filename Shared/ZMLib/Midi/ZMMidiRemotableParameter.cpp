/*
 * Ties this parameter to one MIDI controller through a manager that it does not own. Construction
 * joins the manager's listener list and destruction leaves it. Each binding change goes through
 * the manager's assignment call. midiController is written only after the manager accepts the
 * change.
 */
#include "Shared/ZMLib/Midi/ZMMidiRemotableParameter.h"

#include "Shared/ZMLib/Midi/ZMMidiRemoteManager.h"

ZMMidiRemotableParameter::ZMMidiRemotableParameter(ZMMidiRemoteManager* managerArg) : manager(managerArg) {
    if (manager != nullptr)
        manager->addListener(this);
}

ZMMidiRemotableParameter::~ZMMidiRemotableParameter() {
    if (manager != nullptr)
        manager->removeListener(this);
}

void ZMMidiRemotableParameter::setZMMidiManager(ZMMidiRemoteManager* newManager) {
    if (newManager == manager)
        return;
    if (manager != nullptr)
        manager->removeListener(this);
    manager = newManager;
    if (manager == nullptr)
        return;
    manager->addListener(this);
    // Passing the same number as old and new controller makes the new manager append this
    // parameter to that list. For example, controller 7 lands in list 7 of the new manager.
    if (midiController != -1)
        manager->midiParameterAssignmentChanged(this, midiController, midiController);
}

bool ZMMidiRemotableParameter::setRemoteCC(int cc) {
    if (manager == nullptr || cc < -1 || cc > 127)
        return false;
    // If the handshake gives up, the lists and midiController both keep their old values.
    if (!manager->midiParameterAssignmentChanged(this, midiController, cc))
        return false;
    midiController = cc;
    return true;
}

void ZMMidiRemotableParameter::setLearn() {
    if (manager != nullptr)
        manager->learnSlot = this;
}

bool ZMMidiRemotableParameter::clear() {
    if (manager == nullptr)
        return false;
    if (!manager->removeBinding(this, midiController))
        return false;
    midiController = -1;
    return true;
}
