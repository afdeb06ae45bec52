#pragma once
// Drives a step-sequencer engine on its own, as the plug-in object would:
// an EffectContext at the given rate and tempo, the engine in a tempo mode,
// step values set per lane, and rendering in blocks with the transport at
// the sample count's quarter-note position. Header-only, so that the
// benchmark programs share it.
//
//   testsupport::EngineDriver drive;               // 44.1 kHz, 120 BPM, mode 1
//   drive.setSteps(ZMGridwarpEngine::kLoop, {1, 26, 0});
//   auto buffer = testsupport::makeNoise(44100, 3);
//   drive.render(buffer, 512);                      // from sample 0, playing
#include "Stepcairn/Plugin/Engine/ZMGridwarpEngine.h"
#include "tests/support/EffectContext.h"
#include "tests/support/EffectSignals.h"

#include <algorithm>
#include <initializer_list>

namespace testsupport {

struct EngineDriver {
    explicit EngineDriver(float sampleRate = 44100.0f, double tempo = 120.0, float tempoMode = 1.0f)
        : ctx(sampleRate, tempo),
          engine(ctx.info, nullptr) {
        engine.setTempoMode(tempoMode);
    }
    EngineDriver(const EngineDriver&) = delete;
    EngineDriver& operator=(const EngineDriver&) = delete;

    // Steps 0, 1, ... of a lane get the values; the other steps 0.
    void setSteps(int lane, std::initializer_list<float> values) {
        ZMListLine* list = engine.getListLineDCO(lane);
        int column = 0;
        for (float v : values)
            list->setValue(0, static_cast<unsigned long>(column++), v);
        for (; column < ZMGridwarpEngine::kStepsPerBar; ++column)
            list->setValue(0, static_cast<unsigned long>(column), 0.0f);
    }
    void setStep(int lane, int column, float value) {
        engine.getListLineDCO(lane)->setValue(0, static_cast<unsigned long>(column), value);
    }

    // Renders the buffer's frames [from, to) in blocks, the transport at
    // the quarter-note position of sample position + i (position counts on
    // from call to call).
    void render(StereoBuffer& buffer, int block, bool playing = true, std::size_t from = 0,
                std::size_t to = static_cast<std::size_t>(-1)) {
        to = std::min(to, buffer.size());
        for (std::size_t i = from; i < to;) {
            const int n = static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(block), to - i));
            ctx.info.ppqPos = static_cast<double>(position) / ctx.info.samplesPerBeat;
            ctx.info.ppqPosF = static_cast<float>(ctx.info.ppqPos);
            ctx.info.isPlaying = playing ? 1.0f : 0.0f;
            engine.PreProcessReplacing(buffer.left.data() + i, buffer.right.data() + i, n);
            if (playing)
                position += n;
            i += static_cast<std::size_t>(n);
        }
    }

    // The run step length H of the current tempo and mode.
    double runStep() const {
        return static_cast<double>(ctx.info.sampleRate) / (ctx.info.tempoFactor * ctx.info.tempo / 60.0);
    }

    EffectContext ctx;
    ZMGridwarpEngine engine;
    long long position = 0;  // samples since quarter-note position 0
};

}  // namespace testsupport
