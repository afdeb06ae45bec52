// A folder path as the preference stores it, shown by the folder display:
// each input (up to its first zero byte, at most the 511 bytes a preference
// holds) is stored under a folder key and read back by a new display, then
// shortened with a bitmap font and with DejaVu Sans at widths 0 to 400 and
// drawn at three widths. Whatever the bytes, the shortened text is the
// stored path itself, or ".." and a tail of it from a slash.
#include "Platform/VSTGUI/CDrawContext.h"
#include "Shared/ZMLib/GUI/Core/ZMPictureFont.h"
#include "Shared/ZMLib/GUI/Widgets/ZMFolderSelector.h"
#include "Shared/ZMLib/Preferences/ZMPreferences.h"
#include "fuzz/FuzzSupport.h"

#include <cstring>
#include <string>

using fuzzsupport::require;

namespace {

void requireShortened(const std::string& path, const std::string& shown) {
    if (shown == path)
        return;
    require(shown.size() >= 3 && shown.compare(0, 3, "../") == 0, "a shortened path starts with \"../\"");
    const std::size_t tail = shown.size() - 2;
    require(tail < path.size() && path.compare(path.size() - tail, tail, shown, 2, tail) == 0,
            "a shortened path ends with a tail of the path");
    require(path.size() - tail >= 2, "the tail starts at a slash at position 2 or later");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzsupport::environment();
    const char* text = reinterpret_cast<const char*>(data);
    std::string path(text, ::strnlen(text, std::min<std::size_t>(size, kZMFolderPathLimit)));

    static const char* kKey = "FuzzFolder";
    // A text the store refuses (not UTF-8) reaches the display directly.
    const bool stored = setkeyvalue(kKey, path.c_str());
    ZMRegPathVisualizer display(CRect(0, 0, 400, 20), nullptr, 0, nullptr, kKey);
    if (stored)
        require(display.prefValue == path, "the stored folder is read back whole");
    else
        display.prefValue = path;

    ZMPictureFont glyphs;
    for (int k = 0; k < ZMPictureFont::kGlyphs; ++k)
        glyphs.widths[k] = static_cast<unsigned char>(3 + k % 5);
    glyphs.spacing = 1;
    static CFontDesc font("DejaVu Sans", 12);
    CDrawContext context(nullptr, 1, 1);
    context.setFont(&font);
    for (CCoord width = 0; width <= 400; ++width) {
        requireShortened(display.prefValue,
                         cutStringReverseFolder(display.prefValue.c_str(), &glyphs, CRect(0, 0, width, 20)));
        // Text measured by the kit is slower: every fifth width.
        if (width % 5 == 0)
            requireShortened(display.prefValue,
                             cutStringReverseFolder(display.prefValue.c_str(), &context, CRect(0, 0, width, 20)));
    }
    display.font = &font;
    COffscreenContext out(nullptr, 400, 20);
    for (CCoord width : {0, 90, 400}) {
        display.setViewSize(CRect(0, 0, width, 20));
        display.draw(&out);
    }
    return 0;
}
