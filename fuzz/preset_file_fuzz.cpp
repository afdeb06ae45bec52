// The plug-in's state in file form, as preset files and MIDI program slots
// carry it, read by the plug-in object itself (from a chunk and from a
// preset file on disk). A refused state leaves the
// whole state as it was (its host chunk byte-identical); an accepted one
// has every parameter within 0 to 1 and plays finite audio.
#include "Stepcairn/Plugin/UniClient/ZMUniClient.h"
#include "fuzz/FuzzSupport.h"
#include "tests/support/EffectSignals.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

using fuzzsupport::require;

namespace {

testsupport::UniClientPtr& client() {
    static testsupport::UniClientPtr c = [] {
        auto made = testsupport::makeUniClient();
        made->setSampleRate(44100.0f);
        made->setBlockSize(256);
        made->resume();
        return made;
    }();
    return c;
}

std::vector<std::uint32_t> hostForm(ZMUniClient& c) {
    return fuzzsupport::writtenWords([&](ZMChunk& chunk) { c.saveToChunk(chunk, true); });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzsupport::environment();
    if (size > 1 << 18)
        return 0;
    ZMUniClient& c = *client();
    const bool fromMidi = size > 0 && (data[size - 1] & 1) != 0;
    const auto before = hostForm(c);

    // As a preset file on disk, read by the plug-in's own file loader.
    {
        std::string path = fuzzsupport::writeScratchFile("Fuzzed.zmS", data, size);
        const auto beforeFile = hostForm(c);
        if (c.load(path.data()) != 1)
            require(hostForm(c) == beforeFile, "a refused preset file changes nothing");
        ZMChunk restore;
        restore.adoptBlock(new std::uint32_t[before.size()], static_cast<std::uint32_t>(before.size()));
        std::copy(before.begin(), before.end(), restore.getWords());
        require(c.load(restore, true, true, false) == 1, "the previous state loads again");
    }

    ZMChunk chunk;
    fuzzsupport::fillChunk(chunk, data, size);
    if (c.load(chunk, false, true, fromMidi) != 1) {
        require(hostForm(c) == before, "a refused state changes nothing");
        return 0;
    }
    for (int i = 0; i < ZMUniClient::kNumParams; ++i) {
        const float v = c.getParameter(i);
        require(v >= 0.0f && v <= 1.0f, "parameters after a load are within 0 to 1");
    }
    require(c.engine.tempoMode >= 0.0f && c.engine.tempoMode <= 4.0f, "the tempo mode is 0 to 4");
    require(c.mainMixer.getMode() >= 0 && c.mainMixer.getMode() <= 6, "the mix mode is 0 to 6");

    // Play it on the internal clock.
    c.manualStartStop(true);
    std::vector<float> left(256), right(256);
    testsupport::SeededNoise noise(static_cast<std::uint32_t>(size) + 1);
    for (int block = 0; block < 16; ++block) {
        for (std::size_t i = 0; i < left.size(); ++i) {
            left[i] = noise.next();
            right[i] = noise.next();
        }
        float* io[] = {left.data(), right.data()};
        c.processReplacing(io, io, 256);
        for (std::size_t i = 0; i < left.size(); ++i)
            require(std::isfinite(left[i]) && std::isfinite(right[i]), "audio after a load is finite");
    }
    c.manualStartStop(false);
    // Saved again, the state loads again.
    std::vector<std::uint32_t> again = hostForm(c);
    ZMChunk back;
    back.adoptBlock(new std::uint32_t[again.size()], static_cast<std::uint32_t>(again.size()));
    std::copy(again.begin(), again.end(), back.getWords());
    require(c.load(back, true, true, false) == 1, "a state the plug-in wrote loads");
    return 0;
}
