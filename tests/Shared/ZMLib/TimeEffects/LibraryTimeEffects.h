#pragma once
// The time-effect family's rows for the library fixture: the vinyl wobble
// running free and frozen at its peak, the grain freeze, the loopers with a
// trigger at the run start (the Gate values change at every tick of the
// moving rows), both reversers, the beat stretcher and the tape finger,
// triggered from the start, and both reverse delays. ZMLoop is played
// through LoopOwner, the way its owner plays it.
#include "Shared/ZMLib/SystemInfo/ZMBPMChangeManager.h"
#include "Shared/ZMLib/TimeEffects/ZMBeatStretcher.h"
#include "Shared/ZMLib/TimeEffects/ZMGrainFreeze.h"
#include "Shared/ZMLib/TimeEffects/ZMLoop.h"
#include "Shared/ZMLib/TimeEffects/ZMLooperX.h"
#include "Shared/ZMLib/TimeEffects/ZMLooperX2.h"
#include "Shared/ZMLib/TimeEffects/ZMRepeater.h"
#include "Shared/ZMLib/TimeEffects/ZMReverseDelay.h"
#include "Shared/ZMLib/TimeEffects/ZMReverseDelayBrisqua.h"
#include "Shared/ZMLib/TimeEffects/ZMReverser.h"
#include "Shared/ZMLib/TimeEffects/ZMScratchLooper.h"
#include "Shared/ZMLib/TimeEffects/ZMTapeFinger.h"
#include "Shared/ZMLib/TimeEffects/ZMVinyl.h"
#include "tests/support/LibraryModuleCases.h"

#include <memory>
#include <vector>

// ZMLoop as an owner drives it: every block is recorded, then replaced by
// the mix; the owner passes tempo changes on (it joins the tempo list for
// the loop, which does not join it itself).
class LoopOwner : public ZMLoop {
public:
    explicit LoopOwner(ZMSystemInfo& info) : ZMLoop(1, info) {
        if (info.bpmChangeManager)
            info.bpmChangeManager->addClient(this);
    }
    ~LoopOwner() override {
        if (systemInfo->bpmChangeManager)
            systemInfo->bpmChangeManager->removeClient(this);
    }
    void blockprocess(float* left, float* right, int count) override {
        blockcontinuescall(left, right, count);
        ZMLoop::blockprocess(left, right, count);
    }
};

inline std::vector<testsupport::LibraryModule> libraryTimeEffects() {
    auto vinyl = [](ZMSystemInfo& info) -> std::unique_ptr<ZMEffect> {
        auto m = std::make_unique<ZMVinyl>(1, info);
        m->setdrywet(0.8f);
        return m;
    };
    auto mixed = [](auto make) {
        return [make](ZMSystemInfo& info) -> std::unique_ptr<ZMEffect> {
            std::unique_ptr<ZMEffect> m = make(info);
            m->setdrywet(0.7f);
            return m;
        };
    };
    auto looper = mixed([](ZMSystemInfo& info) { return std::make_unique<ZMLooperX>(1, info); });
    auto stepLooper = mixed([](ZMSystemInfo& info) { return std::make_unique<ZMLooperX2>(1, info); });
    auto scratch = mixed([](ZMSystemInfo& info) { return std::make_unique<ZMScratchLooper>(1, info); });
    auto repeater = mixed([](ZMSystemInfo& info) { return std::make_unique<ZMRepeater>(1, info); });
    auto loop = mixed([](ZMSystemInfo& info) { return std::make_unique<LoopOwner>(info); });
    auto grainFreeze = [](ZMSystemInfo& info) -> std::unique_ptr<ZMEffect> {
        auto m = std::unique_ptr<ZMGrainFreeze>(new ZMGrainFreeze(1, info, nullptr));
        m->setdrywet(0.8f);
        return m;
    };
    auto reverser = [](ZMSystemInfo& info) -> std::unique_ptr<ZMEffect> {
        auto m = std::make_unique<ZMReverserX>(1, info, nullptr);
        m->setdrywet(0.7f);
        return m;
    };
    auto reverser2 = [](ZMSystemInfo& info) -> std::unique_ptr<ZMEffect> {
        auto m = std::make_unique<ZMReverserX2>(1, info, nullptr);
        m->setdrywet(0.7f);
        return m;
    };
    auto stretcher = [](ZMSystemInfo& info) -> std::unique_ptr<ZMEffect> {
        auto m = std::make_unique<ZMBeatStretcher>(1, info, nullptr);
        m->setdrywet(0.8f);
        return m;
    };
    auto tapeFinger = [](ZMSystemInfo& info) -> std::unique_ptr<ZMEffect> {
        auto m = std::make_unique<ZMTapeFingerX>(1, info, nullptr);
        m->setdrywet(0.8f);
        return m;
    };
    auto reverseDelay = [](ZMSystemInfo& info) -> std::unique_ptr<ZMEffect> {
        auto m = std::unique_ptr<ZMReverseDelayBrisqua>(new ZMReverseDelayBrisqua(1, info, nullptr));
        m->setdrywet(0.6f);
        return m;
    };
    auto tableReverseDelay = [](ZMSystemInfo& info) -> std::unique_ptr<ZMEffect> {
        auto m = std::make_unique<ZMReverseDelay>(1, info);
        m->setdrywet(0.7f);
        return m;
    };
    return {
        {"Vinyl", vinyl, {0.7f, 0.6f, 0.5f, 1.0f}, {}},
        {"VinylHeld", vinyl, {0.8f, 0.4f, 0.9f, 0.5f}, {}},
        {"GrainFreeze", grainFreeze, {0.6f, 0.9f, 0.5f, 0.4f}, {}},
        {"Looper", looper, {0.8f, 0.7f, 0.3f, 0.6f, 0.5f}, {}},
        {"StepLooper", stepLooper, {0.9f, 0.6f, 0.3f, 0.7f, 0.5f}, {}},
        {"ScratchLooper", scratch, {0.9f, 0.6f, 0.3f, 0.7f, 0.4f, 1.0f}, {}},
        {"Repeater", repeater, {0.9f, 0.6f, 0.5f, 0.6f, 1.0f}, {}},
        {"LoopForward", loop, {0.2f, 0.9f, 0.3f}, {}},
        {"LoopNotes", loop, {0.4f, 0.2f, 0.5f}, {{0, 1}}},
        {"LoopPitch", loop, {0.3f, 0.7f, 0.4f}, {{0, 2}}},
        {"Reverser", reverser, {0.6f, 0.4f, 0.3f, 1.0f}, {}},
        {"Reverser2", reverser2, {0.8f, 0.7f, 0.9f, 1.0f}, {}},
        {"Stretcher", stretcher, {0.6f, 0.3f, 0.5f, 1.0f}, {}},
        {"TapeFinger", tapeFinger, {0.9f, 0.4f, 1.0f}, {{0, 1}}},
        {"ReverseDelay", reverseDelay, {0.3f, 0.6f, 0.8f, 0.5f}, {{1, 1}}},
        {"ReverseDelayFree", reverseDelay, {0.9f, 0.2f, 1.0f, 0.0f}, {{0, 2}, {1, 2}}},
        {"TableReverseDelay", tableReverseDelay, {0.05f}, {}},
    };
}
