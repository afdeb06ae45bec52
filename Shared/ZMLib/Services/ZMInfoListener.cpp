/*
 * Links listeners and a manager in both directions: each listener keeps its manager and the
 * manager keeps a list of listeners. Adding, removing and both destructors update both sides, so
 * neither keeps a pointer to the other once it is destroyed. A listener is on at most one
 * manager's list at a time.
 */
#include "Shared/ZMLib/Services/ZMInfoListener.h"

#include <algorithm>

ZMInfoListener::ZMInfoListener(ZMInformManager* manager) : informManager(manager) {
    if (informManager)
        informManager->addListener(this);
}

ZMInfoListener::~ZMInfoListener() {
    if (informManager)
        informManager->removeListener(this);
}

ZMInformManager::~ZMInformManager() {
    for (ZMInfoListener* l : listeners)
        l->informManager = nullptr;
}

void ZMInformManager::addListener(ZMInfoListener* listener) {
    if (!listener || isRegistered(listener))
        return;
    // A listener that moves between managers is first taken off its old manager's list.
    if (listener->informManager && listener->informManager != this)
        listener->informManager->removeListener(listener);
    listeners.push_back(listener);
    listener->informManager = this;
}

void ZMInformManager::removeListener(ZMInfoListener* listener) {
    auto it = std::find(listeners.begin(), listeners.end(), listener);
    if (it == listeners.end())
        return;
    listeners.erase(it);
    listener->informManager = nullptr;
}

bool ZMInformManager::isRegistered(const ZMInfoListener* listener) const {
    return std::find(listeners.begin(), listeners.end(), listener) != listeners.end();
}

void ZMInformManager::inform(int message, void* data) {
    // A copy is iterated because informed may add or remove listeners while the loop runs.
    const std::vector<ZMInfoListener*> snapshot = listeners;
    for (ZMInfoListener* l : snapshot)
        if (isRegistered(l))
            l->informed(message, data);
}
