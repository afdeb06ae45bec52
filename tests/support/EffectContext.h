#pragma once
// The audio context every effect test and benchmark builds its module on: a
// QXSystemInfo set up as the plug-in object sets it up (control rate 32),
// at 44.1 kHz and 120 BPM unless told otherwise, with its own memory manager
// and tempo-client list. Header-only, so that the benchmark programs share it.
//
//   testsupport::EffectContext ctx;          // 44.1 kHz, 120 BPM
//   MyModule module(3, ctx.info, nullptr);
#include "Shared/ZMLib/SystemInfo/QXSystemInfo.h"
#include "Shared/ZMLib/SystemInfo/ZMBPMChangeManager.h"
#include "Shared/ZMLib/SystemInfo/ZMMemoryManager.h"

namespace testsupport {

// The fastest tempo a system information takes: setTempo ignores
// ZMSystemInfo::kMaxTempo (500 BPM) and above.
constexpr double kFastestTempo = 499.99;

struct EffectContext {
    explicit EffectContext(float sampleRate = 44100.0f, double tempo = 120.0) : info(nullptr, &memory, &tempoClients) {
        info.setSampleRate(sampleRate);
        info.setCRate(32);
        info.setTempo(tempo);
        info.updateSamplesPerStep();
    }
    EffectContext(const EffectContext&) = delete;
    EffectContext& operator=(const EffectContext&) = delete;

    ZMMemoryManager memory;
    ZMBPMChangeManager tempoClients;
    QXSystemInfo info;
};

}  // namespace testsupport
