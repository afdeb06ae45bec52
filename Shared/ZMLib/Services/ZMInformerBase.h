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

    // Appends the listener (null is ignored). Main thread.
    virtual void addListener(Listener* listener) {
        if (listener) listeners.push_back(listener);
    }
    // Removes every registration of the listener. Main thread.
    virtual void removeListener(Listener* listener) {
        listeners.erase(std::remove(listeners.begin(), listeners.end(), listener), listeners.end());
    }
    // True when the listener is registered. Main thread.
    virtual bool hasListener(Listener* listener) const {
        return std::find(listeners.begin(), listeners.end(), listener) != listeners.end();
    }

    // Main thread.
    const std::vector<Listener*>& getListeners() const { return listeners; }

protected:
    std::vector<Listener*> listeners;
};
