// A URI list another program drops on the editor window: any bytes give
// file items only, each a non-empty absolute path of at most 4095 bytes
// without a zero byte, and never more items than lines.
#include "Platform/VSTGUI/HostDropList.h"
#include "fuzz/FuzzSupport.h"

#include <algorithm>

using fuzzsupport::require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto* bytes = reinterpret_cast<const char*>(data);
    const VSTGUI::HostDropItems items = VSTGUI::parseUriList(bytes, size);
    const std::size_t lines = static_cast<std::size_t>(std::count(bytes, bytes + size, '\n'))
                              + static_cast<std::size_t>(std::count(bytes, bytes + size, '\r'))
                              + static_cast<std::size_t>(std::count(bytes, bytes + size, '\0')) + 1;
    require(items.size() <= lines, "at most one item a line");
    for (const auto& item : items) {
        require(item.first == VSTGUI::CDragContainer::kFile, "only file items");
        require(!item.second.empty() && item.second[0] == '/', "absolute paths");
        require(item.second.size() <= VSTGUI::kHostMaxDropPath, "paths within the limit");
        require(item.second.find('\0') == std::string::npos, "no zero bytes");
    }
    const VSTGUI::HostDropItems text = VSTGUI::textDropItems(bytes, size);
    require(text.size() == 1 && text[0].second.size() <= size, "one text item within the input");
    return 0;
}
