#pragma once
// Test doubles for driving code that plays ZMEffect modules (the effect
// run): a probe module that records what it is sent and transforms its
// block in a chosen simple way, and a tail stub with an audible decaying
// echo that keeps the tail modules' feed and silence values. Header-only.
//
//   testsupport::EffectContext ctx;
//   testsupport::ProbeEffect probe(ctx.info, 0, 5, ProbeEffect::Output::GainByParam0);
//   ZM_EffectRun run(ctx.info);
//   run.prepare(2048, &probe, &slot, false);
#include "Shared/ZMLib/Effects/ZMEffect.h"
#include "Stepcairn/Plugin/Effects/ZMTailEffect.h"

#include <array>
#include <cmath>
#include <vector>

namespace testsupport {

class ProbeEffect : public ZMEffect {
public:
    enum class Output {
        Pass,          // the block as it came
        GainByParam0,  // input x values[0]
        Invert,        // -input
        Silence,       // 0
    };

    struct ParamSent {
        long clocks;  // clock() calls before this value arrived
        long sample;  // samples processed before this value arrived
        unsigned index;
        float value;
    };
    struct Block {
        long start;  // samples the probe had processed before this block
        int count;
    };

    // With record set, every call is logged (the logs allocate); without it
    // the probe only counts.
    ProbeEffect(ZMSystemInfo& info, int id, int numParams, Output output, bool record = true)
        : ZMEffect(id, numParams, info, nullptr),
          output_(output),
          record_(record) {}

    void setParameter(unsigned index, float value) override {
        ZMEffect::setParameter(index, value);
        if (record_)
            params.push_back({clocks, samples, index, value});
    }
    void blockprocessWet(float* left, float* right, int count) override {
        if (record_)
            blocks.push_back({samples, count});
        samples += count;
        if (sequence != nullptr)
            sequence->push_back(id);
        for (int i = 0; i < count; ++i) {
            switch (output_) {
            case Output::Pass:
                break;
            case Output::GainByParam0:
                left[i] *= values[0];
                right[i] *= values[0];
                break;
            case Output::Invert:
                left[i] = -left[i];
                right[i] = -right[i];
                break;
            case Output::Silence:
                left[i] = right[i] = 0.0f;
                break;
            }
        }
    }
    void clock() override { ++clocks; }
    bool prepareWithTotalRunTime(double runSamples, bool continuesPrevious) override {
        ++prepares;
        lastRunSamples = runSamples;
        lastContinues = continuesPrevious;
        return true;
    }
    void setAttribute(int index, int value) override {
        if (index >= 0 && index < 8)
            attributes[static_cast<std::size_t>(index)] = value;
        if (record_)
            attributeCalls.push_back(index);
    }
    int getAttribute(int index) const override {
        return index >= 0 && index < 8 ? attributes[static_cast<std::size_t>(index)] : 0;
    }

    // The values of parameter index sent after the probe had processed
    // sample samples (the start values of a run from a fresh probe: 0; those
    // of control tick k: 32 k), in the order sent.
    std::vector<float> sentAt(long sample, unsigned index) const {
        std::vector<float> out;
        for (const ParamSent& p : params)
            if (p.sample == sample && p.index == index)
                out.push_back(p.value);
        return out;
    }

    std::vector<ParamSent> params;
    std::vector<Block> blocks;
    std::vector<int> attributeCalls;
    std::array<int, 8> attributes{};
    std::vector<int>* sequence = nullptr;  // ids of the modules in processing order
    long clocks = 0;
    long samples = 0;
    int prepares = 0;
    double lastRunSamples = 0.0;
    bool lastContinues = false;

private:
    Output output_;
    bool record_;
};

// A tail module: passes its input and adds a decaying echo of what it was
// fed (echo = echo x decay + input while feeding). It runs the silence test
// on the echo it adds after every block, feeding or not.
class TailStub : public ZMTailEffect {
public:
    TailStub(ZMSystemInfo& info, int id, bool feedingAtStart = true, float decay = 0.9f)
        : ZMTailEffect(id, 5, info, nullptr, feedingAtStart),
          decay_(decay) {}

    void blockprocessWet(float* left, float* right, int count) override {
        ++blockCalls;
        if (sequence != nullptr)
            sequence->push_back(id);
        double sumL = 0.0, sumR = 0.0;
        for (int i = 0; i < count; ++i) {
            echoL_ = echoL_ * decay_ + (feed ? left[i] : 0.0f);
            echoR_ = echoR_ * decay_ + (feed ? right[i] : 0.0f);
            if (std::fabs(echoL_) < 1e-20f)
                echoL_ = 0.0f;
            if (std::fabs(echoR_) < 1e-20f)
                echoR_ = 0.0f;
            left[i] += echoL_;
            right[i] += echoR_;
            sumL += std::fabs(echoL_);
            sumR += std::fabs(echoR_);
        }
        trackSilence(sumL, sumR, count);
    }
    bool prepareWithTotalRunTime(double, bool) override {
        ++prepares;
        return true;
    }

    std::vector<int>* sequence = nullptr;
    int blockCalls = 0;
    int prepares = 0;

private:
    float decay_;
    float echoL_ = 0.0f;
    float echoR_ = 0.0f;
};

}  // namespace testsupport
