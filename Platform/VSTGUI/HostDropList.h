#pragma once
// What another program drops on the window, as the items of a drag
// container: a "text/uri-list" (one URL a line, "#" lines are comments)
// gives one file item per local file URL; anything else in the list (other
// schemes, other hosts, bad percent escapes, an encoded zero byte, paths
// longer than 4095 bytes) is dropped item by item. A dropped text is one
// text item. The bytes come from another program: every length is checked.
#include "Platform/VSTGUI/CDragContainer.h"

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace VSTGUI {

using HostDropItems = std::vector<std::pair<CDragContainer::Type, std::string>>;

constexpr std::size_t kHostMaxDropPath = 4095;

// [any] The file paths of a URI list (bytes, any size); possibly none.
HostDropItems parseUriList(const char* data, std::size_t size);
// [any] One text item of the bytes (cut at the first zero byte).
HostDropItems textDropItems(const char* data, std::size_t size);

}  // namespace VSTGUI
