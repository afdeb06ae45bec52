#pragma once
// Registry of parameters that MIDI controllers can drive: the listener list
// of registered parameters, one list of parameters per controller number, a
// learn slot, and three flags through which the main thread's edits of the
// controller lists wait for the audio thread: edit in progress (set by the
// main thread while it edits), audio busy (set by the audio thread while it
// reads the lists) and abort (ends a wait at once).
//
// The plug-in object builds it empty and keeps it for its whole life; its
// own MIDI learn works on its learned lists, so in this product no parameter
// registers here and nothing raises audio busy.
//
// Threads: edits on the main thread; the flags are atomics that the audio
// thread may read and write.
#include "Shared/ZMLib/Midi/ZMMidiRemotableParameter.h"
#include "Shared/ZMLib/Services/ZMInformerBase.h"

#include <atomic>
#include <vector>

class ZMMidiRemoteManager : public ZMInformerBase<ZMMidiRemotableParameter> {
public:
    static constexpr int kNumControllers = 128;
    // Sleeps of 1 ms after which an edit of the controller lists gives up.
    static constexpr int kMaxWaits = 500;

    // [main] Empty lists, no learn slot, all flags clear.
    ZMMidiRemoteManager();
    // [main] Frees the controller lists and the listener list; reports "remote
    // manager" to the teardown trace.
    ~ZMMidiRemoteManager() override;

    // [main] Clears the learn slot when it holds the parameter; when the
    // parameter's controller (0 to 127) lists it, waits for the audio thread
    // (as waitForAudio) with edit in progress set and removes it there; then
    // removes it from the listener list.
    void removeListener(ZMMidiRemotableParameter* parameter) override;
    // [main] Moves the parameter between controller lists: with edit in
    // progress set and after waiting for the audio thread, removes its first
    // registration from controller oldController's list and appends it to
    // newController's list (-1 or any number outside 0 to 127: none). False,
    // changing nothing, when audio busy stayed set for kMaxWaits sleeps.
    bool midiParameterAssignmentChanged(ZMMidiRemotableParameter* parameter, int oldController, int newController);
    // [main] Removes the parameter's first registration from controller's list
    // under the same handshake (-1: nothing to remove); false, changing
    // nothing, when the wait gave up.
    bool removeBinding(ZMMidiRemotableParameter* parameter, int controller);

    // [audio, main] The audio thread while it has audio busy set. The
    // parameters driven by a controller (0 to 127; others: an empty list).
    const std::vector<ZMMidiRemotableParameter*>& getControllerList(int controller) const;

    // [main] Test seam: the sleep between two looks of waitForAudio (null: 1 ms
    // of real time).
    using Sleep = void (*)(void* context);
    void setSleep(Sleep sleep, void* context);

    ZMMidiRemotableParameter* learnSlot = nullptr;  // parameter waiting to be learned
    std::atomic<bool> editInProgress{false};
    std::atomic<bool> audioBusy{false};
    std::atomic<bool> abort{false};

private:
    // Sleeps in 1 ms steps while audio busy is set and abort is not; with a
    // limit, at most that many sleeps. False when audio busy is still set
    // (and abort clear) at the end.
    bool waitForAudio(int limit);
    static constexpr int kNoLimit = -1;
    static bool validController(int controller) { return controller >= 0 && controller < kNumControllers; }

    std::vector<ZMMidiRemotableParameter*> controllerLists[kNumControllers];
    Sleep sleep = nullptr;
    void* sleepContext = nullptr;
};
