#pragma once
// A listener base and the manager it registers with: the manager passes a
// message to every registered listener in registration order. Both live on
// one thread (the main thread in the library).
#include <cstddef>
#include <vector>

class ZMInformManager;

class ZMInfoListener {
public:
    // Keeps the manager and registers with it (a null manager is kept as none).
    explicit ZMInfoListener(ZMInformManager* manager);
    // Unregisters from the manager while it exists.
    virtual ~ZMInfoListener();
    ZMInfoListener(const ZMInfoListener&) = delete;
    ZMInfoListener& operator=(const ZMInfoListener&) = delete;

    // A message from the manager.
    virtual void informed(int message, void* data) = 0;

    ZMInformManager* getInformManager() const { return informManager; }

private:
    friend class ZMInformManager;
    ZMInformManager* informManager;
};

class ZMInformManager {
public:
    ZMInformManager() = default;
    // Listeners still registered forget the manager.
    ~ZMInformManager();
    ZMInformManager(const ZMInformManager&) = delete;
    ZMInformManager& operator=(const ZMInformManager&) = delete;

    // Registers once; a listener already registered is not added again.
    void addListener(ZMInfoListener* listener);
    void removeListener(ZMInfoListener* listener);
    bool isRegistered(const ZMInfoListener* listener) const;
    std::size_t getNumListeners() const { return listeners.size(); }

    // Calls informed(message, data) on every listener registered when the
    // call starts and still registered when its turn comes.
    void inform(int message, void* data);

private:
    std::vector<ZMInfoListener*> listeners;
};
