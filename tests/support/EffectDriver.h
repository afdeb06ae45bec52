#pragma once
// Plays any ZMEffect in one of two calling forms (EffectCallForm):
//
// Wet, the way an effect run plays the FX bank's modules, without motions
// or mixer:
//   - start(runSamples): prepareWithTotalRunTime(runSamples, continuesPrevious);
//   - process(left, right, count) with any host block size: the samples are
//     cut into blocks of at most 32 on the 32-sample control grid (the first
//     block after a tick starts on the grid), copied into 32-sample work
//     buffers, handed to blockprocessWet and copied back (the output is the
//     module's wet signal);
//   - after every 32 samples, a control tick: the tick hook (if any) may
//     change the values to send, then setParameter(i, value) for every
//     parameter in index order, then clock().
//
// Block, the way an owner plays a library module (a filter that mixes
// itself): the same, but the control period is the module's own, the
// control rate of its system information (cRateInt: 32 in EffectContext,
// 200 in a system information nobody set up), and the pieces go straight to
// blockprocess on the caller's buffers (the output is the module's mixed
// signal).
// The values sent at each tick are the driver's parameter values: the
// module's values at start(), changed by setParameter() and by the hook.
// Processing allocates nothing. Header-only, so that the benchmark programs
// use the same calling pattern.
//
//   testsupport::EffectContext ctx;
//   MyModule module(3, ctx.info, nullptr);
//   testsupport::EffectDriver driver(module);
//   driver.setParameter(0, 0.25f);
//   driver.start(22050);
//   auto buf = testsupport::makeNoise(22050, 7);
//   driver.processBuffer(buf, 512);   // host blocks of 512
//
//   ZMZAPFilter filter(0, ctx.info);                  // a library module
//   testsupport::EffectDriver owner(filter, testsupport::EffectCallForm::Block);
#include "Shared/ZMLib/Effects/ZMEffect.h"
#include "Shared/ZMLib/SystemInfo/ZMSystemInfo.h"
#include "tests/support/EffectSignals.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <utility>
#include <vector>

namespace testsupport {

// How a driver hands blocks to a module (see EffectDriver).
enum class EffectCallForm {
    Wet,    // blockprocessWet in pieces of at most 32, ticks every 32 samples
    Block,  // blockprocess in place, ticks every control period of the module
};

class EffectDriver {
public:
    // The control period of the Wet form.
    static constexpr int kControlRate = 32;

    // Called at every control tick before the parameters are sent: tick
    // counts from 1 since start(); params holds one value per parameter and
    // may be changed (changes stay for later ticks).
    using TickHook = std::function<void(long tick, std::vector<float>& params)>;

    explicit EffectDriver(ZMEffect& effect, EffectCallForm form = EffectCallForm::Wet)
        : effect_(effect),
          form_(form),
          controlRate_(form == EffectCallForm::Wet ? kControlRate : std::max(1, effect.systemInfo->cRateInt)),
          params_(effect.values, effect.values + effect.numParams),
          countdown_(controlRate_) {}

    // Sets the parameter on the module now and sends that value at every
    // later tick.
    void setParameter(unsigned index, float value) {
        if (index < params_.size())
            params_[index] = value;
        effect_.setParameter(index, value);
    }

    void setTickHook(TickHook hook) { hook_ = std::move(hook); }

    // Starts a run: takes the module's current values as the values to
    // send, calls prepareWithTotalRunTime and restarts the control grid.
    // Returns what the module returns.
    bool start(double runSamples, bool continuesPrevious = false) {
        std::copy(effect_.values, effect_.values + effect_.numParams, params_.begin());
        countdown_ = controlRate_;
        ticks_ = 0;
        samples_ = 0;
        return effect_.prepareWithTotalRunTime(runSamples, continuesPrevious);
    }

    // Processes count samples in place (one host block).
    void process(float* left, float* right, int count) {
        while (count > 0) {
            const int n = std::min(countdown_, count);
            if (form_ == EffectCallForm::Block) {
                effect_.blockprocess(left, right, n);
            } else {
                std::memcpy(workL_, left, sizeof(float) * static_cast<unsigned>(n));
                std::memcpy(workR_, right, sizeof(float) * static_cast<unsigned>(n));
                effect_.blockprocessWet(workL_, workR_, n);
                std::memcpy(left, workL_, sizeof(float) * static_cast<unsigned>(n));
                std::memcpy(right, workR_, sizeof(float) * static_cast<unsigned>(n));
            }
            left += n;
            right += n;
            count -= n;
            samples_ += n;
            countdown_ -= n;
            if (countdown_ == 0)
                tick();
        }
    }

    // Processes a whole buffer in place in host blocks of hostBlock samples
    // (the last block may be shorter).
    void processBuffer(StereoBuffer& buffer, int hostBlock) {
        const long total = static_cast<long>(buffer.size());
        for (long pos = 0; pos < total; pos += hostBlock) {
            const int n = static_cast<int>(std::min<long>(hostBlock, total - pos));
            process(buffer.left.data() + pos, buffer.right.data() + pos, n);
        }
    }

    EffectCallForm form() const { return form_; }
    int controlRate() const { return controlRate_; }  // samples per control tick
    long ticks() const { return ticks_; }             // control ticks since start()
    long samples() const { return samples_; }         // samples processed since start()
    const std::vector<float>& params() const { return params_; }

private:
    void tick() {
        countdown_ = controlRate_;
        ++ticks_;
        if (hook_)
            hook_(ticks_, params_);
        for (unsigned i = 0; i < params_.size(); ++i)
            effect_.setParameter(i, params_[i]);
        effect_.clock();
    }

    ZMEffect& effect_;
    EffectCallForm form_;
    int controlRate_;
    std::vector<float> params_;
    TickHook hook_;
    int countdown_;
    long ticks_ = 0;
    long samples_ = 0;
    alignas(16) float workL_[kControlRate] = {};
    alignas(16) float workR_[kControlRate] = {};
};

}  // namespace testsupport
