// The plug-in object as the engine's owner.
#include "Stepcairn/Plugin/UniClient/ZMUniClient.h"

#include <atomic>

// Reads the counter through std::atomic_ref with relaxed order, so a read from another thread is
// never torn but orders no other memory.
int ZMUniClient::loadCount() {
    return std::atomic_ref<int>(loadCounter).load(std::memory_order_relaxed);
}

// Any nonzero stored value counts as true.
bool ZMUniClient::autoSoloUser() {
    return std::atomic_ref<int>(AutoSoloUser).load(std::memory_order_relaxed) != 0;
}

bool ZMUniClient::midiIgnoresTempo() {
    return std::atomic_ref<int>(MIDIIgnoresTempo).load(std::memory_order_relaxed) != 0;
}

// Lane 2, for example, sets parameter kFirstLaneLevel + 2; getLaneMix reads the same index.
void ZMUniClient::setLaneMix(int lane, float mix) {
    setParameter(kFirstLaneLevel + lane, mix);
}

float ZMUniClient::getLaneMix(int lane) {
    return getParameter(kFirstLaneLevel + lane);
}
