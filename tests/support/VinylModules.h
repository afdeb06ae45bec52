#pragma once
// A vinyl module together with its own pair of recording buffers, for tests
// and benchmarks that play one module without an FX bank. The buffers are
// built before the module and outlive it, as in the bank.
//
//   testsupport::EffectContext ctx;
//   testsupport::WithVinylBuffers<ZMVinylStop> stop(ctx.info);
//   auto m = testsupport::makeWithVinylBuffers<ZMVinylScratch>(ctx.info);  // std::unique_ptr<ZMEffect>
#include "Shared/ZMLib/SystemInfo/QXSystemInfo.h"
#include "Shared/ZMLib/SystemInfo/ZMArray.h"
#include "Stepcairn/Plugin/Effects/ZMVinylEffect.h"

#include <memory>

namespace testsupport {

struct VinylBufferPair {
    ZMArray<float> recordLeft;
    ZMArray<float> recordRight;
};

template <class Module>
class WithVinylBuffers : public VinylBufferPair, public Module {
public:
    explicit WithVinylBuffers(QXSystemInfo& info)
        : VinylBufferPair(),
          Module(Module::kFxId, info, recordLeft, recordRight) {}
};

// The factory form of the effect test helpers (which hand a ZMSystemInfo
// that is the context's QXSystemInfo).
template <class Module>
std::unique_ptr<ZMEffect> makeWithVinylBuffers(ZMSystemInfo& info) {
    return std::make_unique<WithVinylBuffers<Module>>(static_cast<QXSystemInfo&>(info));
}

}  // namespace testsupport
