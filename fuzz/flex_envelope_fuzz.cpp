// An envelope file (".zme") through the shared file reader, and the same
// bytes as a bare envelope record, each into a known envelope. A refused
// input changes nothing; an accepted one has 3 ... 63 points, finite values
// everywhere, saves and loads back to the same words, and survives every
// bulk edit once with the same promises.
#include "Shared/ZMLib/Envelopes/ZMFlexEnvelope.h"
#include "Shared/ZMLib/Envelopes/ZMFlexEnvelopeFile.h"
#include "Shared/ZMLib/SystemInfo/ZMSystemInfo.h"
#include "fuzz/FuzzSupport.h"

#include <cmath>
#include <cstdlib>

using fuzzsupport::require;

namespace {

// The words savetochunk writes serve as an envelope's comparable state, both for the refusal check
// and for the round trip.
testsupport::Words recordOf(const ZMFlexEnvelope& env) {
    return fuzzsupport::writtenWords([&](ZMChunk& c) { env.savetochunk(c); });
}

// Each point's value is sampled one before it, at it, one after, and a third and half of the way
// to the next point. The last point uses p + 64 as its next, so a last point at 2000 is sampled at
// 1999, 2000, 2001, 2021 and 2032.
void requireSound(const ZMFlexEnvelope& env) {
    require(env.numPoints >= ZMFlexEnvelope::kMinPoints && env.numPoints <= ZMFlexEnvelope::kMaxPoints,
            "point count in range");
    require(env.sustainStart >= -1 && env.sustainStart < env.numPoints, "start marker in range");
    require(env.sustainEnd >= -1 && env.sustainEnd < env.numPoints, "end marker in range");
    for (int k = 0; k < env.numPoints; ++k) {
        const std::int64_t p = env.points[k].position;
        const std::int64_t next = k + 1 < env.numPoints ? env.points[k + 1].position : p + 64;
        for (std::int64_t at : {p - 1, p, p + 1, p + (next - p) / 3, p + (next - p) / 2})
            require(std::isfinite(env.getValueByPosition(static_cast<long>(at))), "finite envelope values");
        require(env.points[k].value >= 0.f && env.points[k].value <= 1.f, "values in 0 ... 1");
    }
}

// The saved words are loaded into a fresh envelope built on the same system info. Saving that copy
// must give the identical words.
void requireRoundTrip(ZMSystemInfo& info, const ZMFlexEnvelope& env) {
    const testsupport::Words saved = recordOf(env);
    ZMFlexEnvelope copy(info);
    ZMChunk chunk;
    testsupport::loadWords(chunk, saved);
    require(copy.loadfromchunk(chunk), "a saved record loads");
    require(recordOf(copy) == saved, "save and load give the same record");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzsupport::environment();
    // Inputs over 128 KiB are skipped.
    if (size > 1 << 17)
        return 0;
    ZMSystemInfo info(1, nullptr, nullptr, nullptr);
    // Each input is tried once as a file on disk and once as a bare chunk. Each pass uses a fresh
    // envelope.
    for (const bool asFile : {true, false}) {
        ZMFlexEnvelope env(info);
        // One inserted point makes the starting envelope differ from a freshly built one, so a
        // refusal that reset it would be caught.
        env.insertpoint(2000, 0.3f);
        const testsupport::Words before = recordOf(env);
        bool accepted;
        if (asFile) {
            const std::string path = fuzzsupport::writeScratchFile("input.zme", data, size);
            accepted = loadFlexEnvelopeFile(env, path.c_str());
        } else {
            ZMChunk chunk;
            fuzzsupport::fillChunk(chunk, data, size);
            accepted = env.loadfromchunk(chunk);
        }
        if (!accepted) {
            require(recordOf(env) == before, "a refused input changes nothing");
            continue;
        }
        requireSound(env);
        requireRoundTrip(info, env);

        float beat = 120.f;
        // beatLength points at a local beat of 120 during the edits. It is cleared before the
        // final round trip.
        env.beatLength = &beat;
        // Seeding the C library generator with 1 makes any use of rand in the edits repeat for the
        // same input.
        std::srand(1);
        // Each edit runs one bulk change, then requires the same soundness rules and a ready flag
        // of 1.
        const auto edit = [&](auto&& apply) {
            apply();
            requireSound(env);
            require(env.ready.load() == 1, "ready after every edit");
        };
        edit([&] { env.quantize(); });
        edit([&] { env.resyncTo(0.125f); });
        edit([&] { env.scaleposition(1.5f); });
        edit([&] { env.scalevalue(2.0f); });
        edit([&] { env.normalize(); });
        edit([&] { env.mirror(); });
        edit([&] { env.backward(); });
        edit([&] { env.randomize(); });
        edit([&] { env.randomizeSlope(); });
        // A point is inserted halfway through the envelope's size, whatever the loaded length.
        edit([&] { env.insertpoint(static_cast<long>(env.getSize() / 2), 0.5f); });
        edit([&] { env.removepoint(1); });
        env.beatLength = nullptr;
        requireRoundTrip(info, env);
    }
    return 0;
}
