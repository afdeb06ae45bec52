/*
 * Checks the remote manager's listener list, its per-controller lists, the wait it makes for the
 * audio side during an edit, and its teardown report. An edit raises editInProgress and, while
 * audioBusy is set, calls the sleep callback installed with setSleep until audio busy drops or
 * abort is raised. Sleeper serves as that callback: it counts sleeps and ends the wait on a chosen
 * one.
 */
#include "Shared/ZMLib/Midi/ZMMidiRemoteManager.h"

#include "Shared/ZMLib/Services/ZMTeardownTrace.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zmmidiremotemanager_test {
namespace {

using List = std::vector<ZMMidiRemotableParameter*>;

// Counts the sleeps of a wait and, after a number of them, lets it end by
// clearing audio busy (or by raising abort).
struct Sleeper {
    ZMMidiRemoteManager* manager = nullptr;
    int sleeps = 0;
    int releaseAfter = 3;
    bool byAbort = false;
    bool editSeen = true;  // edit in progress was set at every sleep

    static void sleep(void* context) {
        auto* s = static_cast<Sleeper*>(context);
        // Stays true only if the edit flag was already up at each sleep, so the tests can check
        // that waits happen inside an edit.
        s->editSeen = s->editSeen && s->manager->editInProgress.load();
        // Only the releaseAfter-th sleep releases the wait. With 3, sleeps 1 and 2 leave the flags
        // alone and the third ends it.
        if (++s->sleeps == s->releaseAfter) {
            if (s->byAbort)
                s->manager->abort = true;
            else
                s->manager->audioBusy = false;
        }
    }
};

}  // namespace

TEST(MidiRemoteManager, ListenersAreKeptInOrder) {
    ZMMidiRemoteManager manager;
    ZMMidiRemotableParameter a, b;
    EXPECT_FALSE(manager.hasListener(&a));
    manager.addListener(&a);
    manager.addListener(&b);
    // A null listener is ignored, and the list keeps a then b.
    manager.addListener(nullptr);
    EXPECT_EQ((List{&a, &b}), manager.getListeners());
    manager.removeListener(&a);
    EXPECT_FALSE(manager.hasListener(&a));
    EXPECT_TRUE(manager.hasListener(&b));
}

TEST(MidiRemoteManager, AssignmentsMoveParametersBetweenControllerLists) {
    ZMMidiRemoteManager manager;
    ZMMidiRemotableParameter a, b;
    manager.midiParameterAssignmentChanged(&a, -1, 20);
    manager.midiParameterAssignmentChanged(&b, -1, 20);
    // A repeated registration is kept as a second entry rather than merged.
    manager.midiParameterAssignmentChanged(&a, -1, 20);
    EXPECT_EQ((List{&a, &b, &a}), manager.getControllerList(20));
    manager.midiParameterAssignmentChanged(&a, 20, 7);  // first registration only
    EXPECT_EQ((List{&b, &a}), manager.getControllerList(20));
    EXPECT_EQ((List{&a}), manager.getControllerList(7));
    // Numbers outside 0 to 127 name no list.
    manager.midiParameterAssignmentChanged(&b, 128, -5);
    // A move from -1 to 300 adds the parameter nowhere, and list 300 reads as empty.
    manager.midiParameterAssignmentChanged(&b, -1, 300);
    EXPECT_EQ((List{&b, &a}), manager.getControllerList(20));
    EXPECT_TRUE(manager.getControllerList(300).empty());
    EXPECT_FALSE(manager.editInProgress.load());
}

TEST(MidiRemoteManager, EditsWaitForTheAudioThreadUnlessAborted) {
    for (bool byAbort : {false, true}) {
        SCOPED_TRACE(byAbort);
        ZMMidiRemoteManager manager;
        // The wait is released on the third sleep, either by clearing audio busy or by abort.
        // Either way the edit lands in list 5 afterwards.
        Sleeper sleeper{&manager, 0, 3, byAbort};
        manager.setSleep(&Sleeper::sleep, &sleeper);
        ZMMidiRemotableParameter p;
        manager.audioBusy = true;
        manager.midiParameterAssignmentChanged(&p, -1, 5);
        EXPECT_EQ(3, sleeper.sleeps);
        EXPECT_TRUE(sleeper.editSeen);
        EXPECT_EQ((List{&p}), manager.getControllerList(5));
        EXPECT_FALSE(manager.editInProgress.load());
    }
}

TEST(MidiRemoteManager, RemovingAListenerClearsItsLearnSlotAndControllerEntry) {
    ZMMidiRemoteManager manager;
    Sleeper sleeper{&manager, 0, 2};
    manager.setSleep(&Sleeper::sleep, &sleeper);
    ZMMidiRemotableParameter p, q;
    // Set by hand so that p has a controller entry for the removal to take out, which is the case
    // where removal waits.
    p.midiController = 9;
    manager.addListener(&p);
    manager.addListener(&q);
    manager.midiParameterAssignmentChanged(&p, -1, 9);
    manager.midiParameterAssignmentChanged(&q, -1, 9);
    manager.learnSlot = &p;

    manager.audioBusy = true;
    // Removing p waits two sleeps, then empties the learn slot that pointed at it and drops p from
    // list 9 and from the listeners.
    manager.removeListener(&p);
    EXPECT_EQ(2, sleeper.sleeps);
    EXPECT_EQ(nullptr, manager.learnSlot);
    EXPECT_EQ((List{&q}), manager.getControllerList(9));
    EXPECT_EQ((List{&q}), manager.getListeners());

    // Without a controller entry nothing waits.
    manager.audioBusy = true;
    manager.removeListener(&q);
    EXPECT_EQ(2, sleeper.sleeps);
    EXPECT_TRUE(manager.getListeners().empty());
}

TEST(MidiRemoteManager, DestructionIsReported) {
    std::vector<std::string> steps;
    // The observer collects each reported step name into the vector passed as context.
    ZMSetTeardownObserver(
        [](void* context, const char* step) { static_cast<std::vector<std::string>*>(context)->push_back(step); },
        &steps);
    { ZMMidiRemoteManager manager; }
    // Unset before checking, so no later teardown writes into steps after it goes out of scope.
    ZMSetTeardownObserver(nullptr, nullptr);
    EXPECT_EQ((std::vector<std::string>{"remote manager"}), steps);
}

}  // namespace zmmidiremotemanager_test
