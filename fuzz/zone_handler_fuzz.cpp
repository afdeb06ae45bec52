// A saved zone list, read into a float handler that holds two zones. A
// refused block leaves both zones and the tables as they were; an accepted
// one keeps every table entry inside the tables.
#include "Shared/ZMLib/Zones/ZMFloatZone.h"
#include "fuzz/FuzzSupport.h"

#include <algorithm>
#include <iterator>
#include <vector>

using fuzzsupport::require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzsupport::environment();
    if (size > 1 << 16)
        return 0;
    ZMFloatZoneHandler handler(nullptr, 0, false);
    for (auto [low, high] : {std::pair{2, 9}, std::pair{40, 60}}) {
        ZMZone* zone = handler.createZone(0);
        zone->setHiLoKey(low, high);
        if (!handler.addZone(zone))
            delete zone;
    }
    const std::vector<float> map(std::begin(handler.keyZoneMap), std::end(handler.keyZoneMap));

    ZMChunk chunk;
    fuzzsupport::fillChunk(chunk, data, size);
    if (handler.read(chunk, false) != ZMZoneHandler::kReadOk) {
        require(handler.getNumZones() == 2 && handler.zoneCount == 2.0f, "a refused block adds nothing");
        require(std::equal(map.begin(), map.end(), handler.keyZoneMap), "a refused block leaves the key map");
        return 0;
    }
    require(handler.zoneCount >= 2.0f && handler.zoneCount <= 128.0f, "the zone count fits the tables");
    for (float v : handler.keyZoneMap)
        require(v >= 0.0f && v <= handler.zoneCount, "the key map names zones of the tables");
    require(handler.keyToZone(5) != nullptr, "the zones held stay");
    return 0;
}
