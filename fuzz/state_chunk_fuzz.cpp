// The host chunk, as a host restores a project: the bytes go through the
// command-line host's state-file reader and, whatever it says, to the
// wrapper's SetChunk of a live stereo instance. A refused state leaves the
// instance's chunk byte-identical; an accepted one plays finite audio and
// gives a chunk that is accepted again.
#include "Host/AAXHostCollection.h"
#include "Host/AAXHostInstance.h"
#include "Host/HostStateFile.h"
#include "Shared/AAXWrapper/ZODIRWrapperEntry.h"
#include "fuzz/FuzzSupport.h"
#include "tests/support/EffectSignals.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

using fuzzsupport::require;

namespace {

struct Live {
    Live() {
        require(collection.describe(&GetEffectDescriptions) == kAAXSuccess, "effect described");
        std::string error;
        instance = AAXHostInstance::create(collection, AAXHostLayout::Stereo, &error);
        require(instance != nullptr, "instance created");
        instance->transport().setPlaying(true);
        require(instance->initialize() == kAAXSuccess, "instance initialised");
        require(instance->getChunk(&initial) == kAAXSuccess, "initial chunk taken");
    }
    AAXHostCollection collection;
    std::unique_ptr<AAXHostInstance> instance;
    std::vector<std::uint8_t> initial;
};

Live& live() {
    static Live l;
    return l;
}

void play(AAXHostInstance& instance) {
    std::vector<float> left(256), right(256), outLeft(256), outRight(256);
    testsupport::SeededNoise noise(7);
    for (std::size_t i = 0; i < left.size(); ++i) {
        left[i] = noise.next();
        right[i] = noise.next();
    }
    const float* in[] = {left.data(), right.data()};
    float* out[] = {outLeft.data(), outRight.data()};
    for (int block = 0; block < 8; ++block) {
        instance.process(in, out, 256);
        for (std::size_t i = 0; i < outLeft.size(); ++i)
            require(std::isfinite(outLeft[i]) && std::isfinite(outRight[i]), "audio after a state load is finite");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzsupport::environment();
    if (size > 1 << 18)
        return 0;
    Live& l = live();
    AAXHostInstance& instance = *l.instance;

    // The host's file reader.
    const std::string path = fuzzsupport::writeScratchFile("state.bin", data, size);
    std::vector<std::uint8_t> fromFile;
    std::string error;
    if (HostStateFile::read(path, &fromFile, &error)) {
        require(HostStateFile::isWordChunk(fromFile), "an accepted state file is a word chunk");
        require(fromFile.size() == size && std::equal(fromFile.begin(), fromFile.end(), data),
                "an accepted state file gives its bytes");
    } else {
        require(!error.empty(), "a refused state file says why");
    }

    // The plug-in, starting from its first state each time.
    instance.setChunk(l.initial);
    std::vector<std::uint8_t> before;
    require(instance.getChunk(&before) == kAAXSuccess, "chunk taken");
    const std::vector<std::uint8_t> bytes(data, data + size);
    if (instance.setChunk(bytes) != kAAXSuccess) {
        std::vector<std::uint8_t> after;
        require(instance.getChunk(&after) == kAAXSuccess, "chunk taken after a refusal");
        require(after == before, "a refused state changes nothing");
        return 0;
    }
    play(instance);
    std::vector<std::uint8_t> again;
    require(instance.getChunk(&again) == kAAXSuccess, "chunk taken after a load");
    require(instance.setChunk(again) == kAAXSuccess, "a chunk the plug-in gave is accepted again");
    return 0;
}
