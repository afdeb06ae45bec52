// The engine's section of the state chunk on its own: a refused section
// leaves the engine exactly as it was; an accepted one is played for a few
// steps of every lane and gives finite audio.
#include "Stepcairn/Plugin/Engine/ZMGridwarpEngine.h"
#include "fuzz/FuzzSupport.h"
#include "tests/support/EngineDriver.h"

#include <algorithm>
#include <cmath>

using fuzzsupport::require;

namespace {

// The engine the sections are read into, with every lane playing steps.
testsupport::EngineDriver& driver() {
    static testsupport::EngineDriver drive;
    return drive;
}

void patternAll(testsupport::EngineDriver& drive) {
    drive.setSteps(ZMGridwarpEngine::kSlice, {1, 17, 3, 0, 5});
    for (int lane = 1; lane < ZMGridwarpEngine::kNumLanes; ++lane)
        drive.setSteps(lane, {1, 26, 21, 25, 3, 0, 22, 24});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzsupport::environment();
    if (size > 1 << 16)
        return 0;
    testsupport::EngineDriver& drive = driver();
    patternAll(drive);
    drive.engine.setTempoMode(1.0f);
    const auto before = fuzzsupport::writtenWords([&](ZMChunk& c) { drive.engine.write(c); });

    ZMChunk chunk;
    fuzzsupport::fillChunk(chunk, data, size);
    const bool fromMidi = size > 0 && (data[0] & 1) != 0;
    if (drive.engine.read(chunk, false, fromMidi) != ZMGridwarpEngine::kReadOk) {
        require(fuzzsupport::writtenWords([&](ZMChunk& c) { drive.engine.write(c); }) == before,
                "a refused section changes nothing");
        return 0;
    }
    // Written again, the section reads back to the same words.
    const auto after = fuzzsupport::writtenWords([&](ZMChunk& c) { drive.engine.write(c); });
    {
        ZMChunk again;
        again.adoptBlock(new std::uint32_t[after.size()], static_cast<std::uint32_t>(after.size()));
        std::copy(after.begin(), after.end(), again.getWords());
        require(drive.engine.read(again, false, false) == ZMGridwarpEngine::kReadOk, "a written section reads");
        require(fuzzsupport::writtenWords([&](ZMChunk& c) { drive.engine.write(c); }) == after,
                "a section read back writes the same words");
    }
    // Play it: pieces across step boundaries all over the bar.
    testsupport::StereoBuffer buffer(8192);
    testsupport::SeededNoise noise(size + 1);
    for (std::size_t i = 0; i < buffer.size(); ++i) {
        buffer.left[i] = noise.next();
        buffer.right[i] = noise.next();
    }
    const double step = drive.runStep();
    for (int k = 0; k < 8; ++k) {
        drive.position = std::max<long long>(0, std::llround(2.0 * k * step) - 300);
        drive.render(buffer, 256, true, static_cast<std::size_t>(k) * 1024, static_cast<std::size_t>(k + 1) * 1024);
    }
    for (std::size_t i = 0; i < buffer.size(); ++i)
        require(std::isfinite(buffer.left[i]) && std::isfinite(buffer.right[i]), "audio after a load is finite");
    return 0;
}
