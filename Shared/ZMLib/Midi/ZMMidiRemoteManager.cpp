/*
 * Keeps one list of parameters per controller number, which the audio thread reads while audioBusy
 * is set. Each edit raises editInProgress, waits until audioBusy drops or abort is set, edits the
 * list, then lowers the flag. Assignment changes give up after kMaxWaits sleeps and report false.
 * A departing listener is waited for without limit, so its pointer leaves the lists before the
 * call returns. removeBinding is an assignment change to -1.
 */
#include "Shared/ZMLib/Midi/ZMMidiRemoteManager.h"

#include "Shared/ZMLib/Services/ZMTeardownTrace.h"

#include <algorithm>
#include <chrono>
#include <thread>

ZMMidiRemoteManager::ZMMidiRemoteManager() = default;

ZMMidiRemoteManager::~ZMMidiRemoteManager() {
    // Swapping each list with a fresh empty vector releases its storage, not only its elements.
    for (auto& list : controllerLists)
        std::vector<ZMMidiRemotableParameter*>().swap(list);
    std::vector<ZMMidiRemotableParameter*>().swap(listeners);
    ZMNoteTeardown("remote manager");
}

void ZMMidiRemoteManager::removeListener(ZMMidiRemotableParameter* parameter) {
    if (!parameter)
        return;
    if (learnSlot == parameter)
        learnSlot = nullptr;
    const int controller = parameter->midiController;
    if (validController(controller)) {
        auto& list = controllerLists[controller];
        const auto found = std::find(list.begin(), list.end(), parameter);
        if (found != list.end()) {
            // editInProgress stays set for the whole wait and the erase.
            editInProgress.store(true);
            waitForAudio(kNoLimit);  // the parameter is going away: never give up
            list.erase(found);
            editInProgress.store(false);
        }
    }
    ZMInformerBase::removeListener(parameter);
}

bool ZMMidiRemoteManager::midiParameterAssignmentChanged(ZMMidiRemotableParameter* parameter, int oldController,
                                                         int newController) {
    if (!parameter)
        return false;
    editInProgress.store(true);
    // On giving up, the flag is lowered before returning, so no edit stays marked as in progress.
    if (!waitForAudio(kMaxWaits)) {
        editInProgress.store(false);
        return false;
    }
    // Only the first matching entry is erased. A number outside 0 to 127 skips that side: -1 to 5
    // only adds, and 5 to -1 only removes.
    if (validController(oldController)) {
        auto& list = controllerLists[oldController];
        const auto found = std::find(list.begin(), list.end(), parameter);
        if (found != list.end())
            list.erase(found);
    }
    if (validController(newController))
        controllerLists[newController].push_back(parameter);
    editInProgress.store(false);
    return true;
}

bool ZMMidiRemoteManager::removeBinding(ZMMidiRemotableParameter* parameter, int controller) {
    return midiParameterAssignmentChanged(parameter, controller, -1);
}

const std::vector<ZMMidiRemotableParameter*>& ZMMidiRemoteManager::getControllerList(int controller) const {
    // The function-local static gives out-of-range numbers a reference that stays valid after the
    // call.
    static const std::vector<ZMMidiRemotableParameter*> none;
    return validController(controller) ? controllerLists[controller] : none;
}

void ZMMidiRemoteManager::setSleep(Sleep sleepArg, void* context) {
    sleep = sleepArg;
    sleepContext = context;
}

bool ZMMidiRemoteManager::waitForAudio(int limit) {
    // abort is checked on every look, so setting it ends any wait with true. With limit 500, the
    // look after the 500th sleep returns false if audioBusy is still set.
    for (int sleeps = 0; audioBusy.load() && !abort.load(); ++sleeps) {
        if (limit != kNoLimit && sleeps >= limit)
            return false;
        // A set callback replaces the 1 ms sleep, and the number of looks stays the same.
        if (sleep)
            sleep(sleepContext);
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}
