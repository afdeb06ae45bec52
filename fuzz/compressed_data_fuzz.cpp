// The zlib readers: a damaged, cut or oversized stream is refused, never
// written past the output, and a block that inflates gives exactly its size.
#include "Shared/ZMLib/Presets/ZMCompressedData.h"
#include "fuzz/FuzzSupport.h"

#include <algorithm>
#include <memory>
#include <vector>

using fuzzsupport::require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzsupport::environment();
    if (size < 2 || size > 1 << 16)
        return 0;
    // The first two bytes give the output's capacity.
    const unsigned capacity = (data[0] | (data[1] << 8u)) & 0x3FFFu;
    std::vector<unsigned char> out(capacity + 16, 0xA5);
    const unsigned produced = uncompress_MemoryArray(data + 2, static_cast<unsigned>(size - 2), out.data(), capacity);
    if (produced != kZMUncompressFailed)
        require(produced <= capacity, "inflated bytes fit the output");
    for (unsigned i = capacity; i < out.size(); ++i)
        require(out[i] == 0xA5, "nothing written past the output");

    ZMCompressedData block;
    block.size = capacity;
    block.data.assign(data + 2, data + size);
    std::unique_ptr<unsigned char[]> bytes(block.unCompress());
    if (bytes)
        require(produced == capacity, "a block inflates to exactly its size");

    // What compress makes inflates back to the input.
    ZMCompressedData again;
    if (again.compress(data, size)) {
        std::unique_ptr<unsigned char[]> back(again.unCompress());
        require(back && std::equal(data, data + size, back.get()), "compress and inflate round trip");
    }
    return 0;
}
