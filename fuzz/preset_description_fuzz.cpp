// The preset description record at the start of a preset file's body: a
// record that runs past the end changes nothing.
#include "Shared/ZMLib/Presets/ZMPresetDescription.h"
#include "fuzz/FuzzSupport.h"

using fuzzsupport::require;

namespace {

bool sameFields(const ZMPresetDescription& a, const ZMPresetDescription& b) {
    return a.legacyName == b.legacyName && a.fileName == b.fileName && a.folder == b.folder && a.author == b.author
           && a.info == b.info && a.text1 == b.text1 && a.text2 == b.text2 && a.text3 == b.text3 && a.tag == b.tag
           && a.rating == b.rating;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzsupport::environment();
    if (size > 1 << 16)
        return 0;
    ZMChunk chunk;
    fuzzsupport::fillChunk(chunk, data, size);
    // A file with a description: the record follows the header.
    if (chunk.readHeader(true) && chunk.getFormatId() != ZMChunk::kFormatWithDescription
        && chunk.getFormatId() != ZMChunk::kFormatOtherWithDescription)
        chunk.setCursor(0);
    chunk.clearOverrun();

    ZMPresetDescription description;
    description.author = "someone";
    description.tag = "KEPT";
    const ZMPresetDescription before = description;
    const bool keepCase = size > 0 && (data[size - 1] & 1) != 0;
    if (!description.getFromChunk(chunk, keepCase)) {
        require(sameFields(description, before), "a refused record changes nothing");
    } else {
        require(!chunk.hasOverrun(), "an accepted record did not run past the end");
        char path[1024];
        description.createFilePathWithoutExtension(path);
        (void)description.getMemorySize();
    }
    return 0;
}
