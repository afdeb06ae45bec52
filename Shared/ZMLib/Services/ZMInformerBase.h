#pragma once
// A list of listeners of one type: registrations in the order they came.
// The owner decides what it tells them. One thread at a time (the main
// thread in the library).
#include <algorithm>
#include <vector>

template <class Listener>
class ZMInformerBase {
public:
    ZMInformerBase() = default;
    virtual ~ZMInformerBase() = default;
    ZMInformerBase(const ZMInformerBase&) = delete;
    ZMInformerBase& operator=(const ZMInformerBase&) = delete;

    // [main] Appends the listener (null is ignored).
    virtual void addListener(Listener* listener) {
        if (listener)
            listeners.push_back(listener);
    }
    // [main] Removes every registration of the listener.
    virtual void removeListener(Listener* listener) {
        listeners.erase(std::remove(listeners.begin(), listeners.end(), listener), listeners.end());
    }
    // [main] True when the listener is registered.
    virtual bool hasListener(Listener* listener) const {
        return std::find(listeners.begin(), listeners.end(), listener) != listeners.end();
    }

    // [main]
    const std::vector<Listener*>& getListeners() const { return listeners; }

protected:
    std::vector<Listener*> listeners;
};
