/*
 * Checks that a ZMInfoListener registers with its manager on construction and unregisters on
 * destruction, that inform reaches each registered listener, and that a listener whose manager is
 * destroyed first sees a null manager.
 */
#include "Shared/ZMLib/Services/ZMInfoListener.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

struct Recorder : ZMInfoListener {
    explicit Recorder(ZMInformManager* m, std::vector<int>* log, int id) : ZMInfoListener(m), log(log), id(id) {}
    // Encodes listener and message together, so listener 1 told 7 logs 107.
    void informed(int message, void*) override { log->push_back(id * 100 + message); }
    std::vector<int>* log;
    int id;
};

}  // namespace

TEST(ZMInfoListener, RegistersForItsLifetime) {
    std::vector<int> log;
    ZMInformManager manager;
    {
        Recorder a(&manager, &log, 1);
        Recorder b(&manager, &log, 2);
        EXPECT_EQ(&manager, a.getInformManager());
        EXPECT_EQ(2u, manager.getNumListeners());
        manager.inform(7, nullptr);
    }
    EXPECT_EQ(0u, manager.getNumListeners());
    // Both listeners are gone, so message 8 leaves no entry.
    manager.inform(8, nullptr);
    EXPECT_EQ((std::vector<int>{107, 207}), log);
}

TEST(ZMInfoListener, OutlivingTheManagerIsSafe) {
    std::vector<int> log;
    auto manager = std::make_unique<ZMInformManager>();
    Recorder a(manager.get(), &log, 1);
    // The listener outlives its manager and afterwards reads back a null manager pointer.
    manager.reset();
    EXPECT_EQ(nullptr, a.getInformManager());
}
