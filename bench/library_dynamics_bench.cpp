// The library's dynamics and test modules driven as their owner drives them
// (clock every control period; the test modules in the wet form), with their
// parameters moving at every tick: LIB_COMPMAX, LIB_QCOMPMAX, LIB_MAXIM,
// LIB_AMP (gate and gain moving), LIB_SCRATCHTEST and LIB_TESTFX.
#include "bench/effect_bench.h"
#include "bench/moving_params.h"

#include "Shared/ZMLib/Dynamics/ZMAmp.h"
#include "Shared/ZMLib/Dynamics/ZMCompMax.h"
#include "Shared/ZMLib/Dynamics/ZMMaxim.h"
#include "Shared/ZMLib/Dynamics/ZMQCompMax.h"
#include "Shared/ZMLib/SystemInfo/QXSystemInfo.h"
#include "Shared/ZMLib/TestModules/ZMTestModules.h"

namespace library_dynamics_bench {

namespace {

// Zero goes in the first field, where the looper bench puts a bar of samples to rerun a module;
// Block has the driver call blockprocess, as the owner does.
constexpr EffectBenchOptions kOwner{0, testsupport::EffectCallForm::Block};
// The wet call form, used only for the two test modules below.
constexpr EffectBenchOptions kWet{0, testsupport::EffectCallForm::Wet};

auto makeCompMax() {
    return [](ZMSystemInfo& info) {
        // MovingParams takes the module's own constructor arguments: 0L, info and a null pointer
        // here and for QCompMax, while Amp and TestFX take only 0 and info.
        std::unique_ptr<MovingParams<ZMCompMax>> m(new MovingParams<ZMCompMax>(0L, info, nullptr));
        m->setdrywet(0.8f);
        for (unsigned i = 0; i < 4; ++i)
            m->setParameter(i, 0.5f);
        // Only CompMax sets attribute 2, to 1; its setup otherwise matches QCompMax.
        m->setAttribute(2, 1);
        // startMoving comes after every setParameter call, so the values above are set before the
        // motion starts.
        m->startMoving();
        return m;
    };
}

auto makeQCompMax() {
    return [](ZMSystemInfo& info) {
        std::unique_ptr<MovingParams<ZMQCompMax>> m(new MovingParams<ZMQCompMax>(0L, info, nullptr));
        m->setdrywet(0.8f);
        for (unsigned i = 0; i < 4; ++i)
            m->setParameter(i, 0.5f);
        m->startMoving();
        return m;
    };
}

auto makeMaxim() {
    return [](ZMSystemInfo& info) {
        // Maxim sets no dry/wet mix, so it runs at the module's own default.
        std::unique_ptr<MovingParams<ZMMaxim>> m(new MovingParams<ZMMaxim>(0L, info, nullptr));
        m->setParameter(0, 0.5f);
        m->setParameter(1, 0.7f);
        m->startMoving();
        return m;
    };
}

auto makeAmp() {
    return [](ZMSystemInfo& info) {
        std::unique_ptr<MovingParams<ZMAmp>> m(new MovingParams<ZMAmp>(0, info));
        m->setdrywet(0.7f);
        m->setParameter(0, 0.6f);
        m->setParameter(1, 0.5f);
        m->setParameter(2, 0.12f);  // the gate opens and closes as it moves
        m->startMoving();
        return m;
    };
}

auto makeScratch() {
    return [](ZMSystemInfo& info) {
        std::unique_ptr<MovingParams<ScratchTest>> m(
            new MovingParams<ScratchTest>(0L, static_cast<QXSystemInfo&>(info), nullptr));
        m->setAttribute(0, 1);
        m->setParameter(0, 0.6f);
        m->setParameter(1, 0.5f);
        m->setParameter(2, 0.5f);
        m->setParameter(3, 0.2f);
        m->startMoving();
        return m;
    };
}

auto makeTestFx() {
    return [](ZMSystemInfo& info) {
        // TestFX gets no setup and starts from its own defaults.
        std::unique_ptr<MovingParams<ZMTestFX>> m(new MovingParams<ZMTestFX>(0, info));
        m->startMoving();
        return m;
    };
}

}  // namespace

STEPCAIRN_MODULE_BENCH(LIB_COMPMAX, makeCompMax(), kOwner);
STEPCAIRN_MODULE_BENCH(LIB_QCOMPMAX, makeQCompMax(), kOwner);
STEPCAIRN_MODULE_BENCH(LIB_MAXIM, makeMaxim(), kOwner);
STEPCAIRN_MODULE_BENCH(LIB_AMP, makeAmp(), kOwner);
// The test modules are driven in the wet form, the other four in the owner's block form.
STEPCAIRN_MODULE_BENCH(LIB_SCRATCHTEST, makeScratch(), kWet);
STEPCAIRN_MODULE_BENCH(LIB_TESTFX, makeTestFx(), kWet);

}  // namespace library_dynamics_bench
