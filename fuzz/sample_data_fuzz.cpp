// A sample block read into a loaded sample: a refused block leaves the
// sample as it was; an accepted one leaves a consistent sample (loop inside
// the frames, buffers for every frame and the guards) that writes and reads
// back the same.
#include "Shared/ZMLib/Sampler/ZMSampleData.h"
#include "fuzz/FuzzSupport.h"

#include <vector>

using fuzzsupport::require;

namespace {

std::vector<short> framesOf(const short* buffer, int length) {
    return buffer ? std::vector<short>(buffer, buffer + length) : std::vector<short>{};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzsupport::environment();
    if (size > 1 << 20)
        return 0;
    ZMSampleData sample;
    const short initial[6] = {3, -4, 5, -6, 7, -8};
    sample.load(initial, initial, 6, 44100.0f);
    sample.name = "kept";

    ZMChunk chunk;
    fuzzsupport::fillChunk(chunk, data, size);
    const int result = sample.read(chunk, (size & 1) != 0 && size > 64);
    require(result == ZMSampleData::kReadOk || result == ZMSampleData::kReadMissingFile
                || result == ZMSampleData::kReadDamaged,
            "read answers one of its three results");
    if (result == ZMSampleData::kReadDamaged) {
        require(sample.length == 6 && framesOf(sample.left, 6) == std::vector<short>(initial, initial + 6)
                    && sample.name == "kept",
                "a refused block leaves the sample");
        return 0;
    }
    require(sample.length >= 0 && sample.loopStart >= 0 && sample.loopStart <= sample.length && sample.loopEnd >= 0
                && sample.loopEnd <= sample.length,
            "the loop lies inside the frames");
    require(sample.length == 0 || sample.left != nullptr, "every frame has a buffer");
    long sum = 0;
    for (int i = 0; sample.left && i <= sample.length; ++i)
        sum += sample.left[i] + (sample.right ? sample.right[i] : 0);
    (void)sum;

    // What it holds writes and reads back the same.
    sample.storeSamplesInChunk = 1;
    const std::vector<std::uint32_t> words = fuzzsupport::writtenWords(sample);
    ZMChunk again;
    again.assignCopy(words.data(), words.size() * 4);
    ZMSampleData copy;
    require(copy.read(again, false) == ZMSampleData::kReadOk, "a written block reads back");
    require(copy.length == sample.length && framesOf(copy.left, copy.length) == framesOf(sample.left, sample.length),
            "the samples read back");
    return 0;
}
