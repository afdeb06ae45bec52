#pragma once
// A parameter that one MIDI controller can drive, bound through a
// ZMMidiRemoteManager, the registry through which incoming controller
// messages reach the parameters bound to them. The manager is not owned.
//
// Threads: the main thread. Every change of the manager's controller lists
// goes through its handshake with the audio side; a wait that the audio side
// does not end within kMaxWaits sleeps of 1 ms gives up and changes nothing.
#include "Shared/ZMLib/Midi/ZMParameter.h"

class ZMMidiRemoteManager;

class ZMMidiRemotableParameter : public ZMParameter {
public:
    // [main] Value 0, range 0 ... 1, no controller; registers with the
    // manager when one is given.
    explicit ZMMidiRemotableParameter(ZMMidiRemoteManager* manager = nullptr);
    // [main] Leaves the manager.
    ~ZMMidiRemotableParameter() override;
    ZMMidiRemotableParameter(const ZMMidiRemotableParameter&) = delete;
    ZMMidiRemotableParameter& operator=(const ZMMidiRemotableParameter&) = delete;

    // [main] Moves to another manager (the same one: nothing); a bound
    // controller is registered with the new manager and kept.
    void setZMMidiManager(ZMMidiRemoteManager* newManager);
    // [main] Binds to controller cc (-1 unbinds). False, changing nothing, for
    // a number outside -1 ... 127, without a manager, or when the audio side
    // held the lists too long.
    bool setRemoteCC(int cc);
    // [main] Makes this parameter the manager's learn target.
    void setLearn();
    // [main] Unbinds under the manager's handshake. False, keeping the
    // binding, when the audio side held the lists too long (the manager's
    // no-wait flag ends the wait at once and the unbinding goes ahead).
    bool clear();
    // [main] Forgets the controller without telling the manager.
    void clearWithNoPropagation() { midiController = -1; }

    ZMMidiRemoteManager* getManager() const { return manager; }

    float min = 0.0f;
    float max = 1.0f;
    // The bound controller, 0 ... 127; -1 none. The manager reads it.
    int midiController = -1;

private:
    ZMMidiRemoteManager* manager = nullptr;
};
