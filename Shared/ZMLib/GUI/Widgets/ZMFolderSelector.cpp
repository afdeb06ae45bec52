/*
 * Shortens folder paths from the left for display and backs two preference-bound controls. Each
 * control reads its key's stored folder once, at construction, into prefValue. The selector
 * replaces that folder through a folder dialog and the preference store, and the path display
 * draws it shortened. The shortening is one template that takes the width measure as a callable,
 * so the context's font and a picture font share the same cutting rules.
 */
#include "Shared/ZMLib/GUI/Widgets/ZMFolderSelector.h"

#include "Shared/ZMLib/Files/ZMFileChooser.h"
#include "Shared/ZMLib/GUI/Core/ZMFrame.h"
#include "Shared/ZMLib/GUI/Core/ZMPictureFont.h"
#include "Shared/ZMLib/PluginBase/ZMPluginBase.h"
#include "Shared/ZMLib/Preferences/ZMPreferences.h"
#include "Shared/ZMLib/Preferences/ZMRegistry.h"
#include "Shared/ZMLib/Services/ZMMSGBOX.h"

#include <cstring>

namespace {

constexpr std::size_t kKeyLength = 31;

template <class Measure>
std::string cutReverse(const char* path, const CRect& rect, Measure width) {
    if (path == nullptr) {
        return std::string();
    }
    const std::string text(path);
    const CCoord limit = rect.width();
    if (width(text.c_str()) < limit) {
        return text;
    }
    // Cut points are slashes from index 2 on, scanned left to right, so the first that fits keeps
    // the longest tail; for "/home/user/music" the slash at 5 is measured as "e/user/music" and,
    // if that fits, gives "../user/music".
    for (std::size_t p = 2; p < text.size(); ++p) {
        if (text[p] != '/') {
            continue;
        }
        // The tail is measured from the character before the slash: from
        // its first byte when it is one of several.
        std::size_t from = p - 1;
        // Bytes of the form 10xxxxxx continue a UTF-8 character, so stepping back over them lands
        // on its lead byte and no character is measured in half.
        while (from > 0 && (static_cast<unsigned char>(text[from]) & 0xC0) == 0x80) {
            --from;
        }
        if (width(text.c_str() + from) < limit) {
            return ".." + text.substr(p);
        }
    }
    return text;
}

}  // namespace

std::string cutStringReverseFolder(const char* path, CDrawContext* context, const CRect& rect) {
    if (context == nullptr) {
        return path != nullptr ? std::string(path) : std::string();
    }
    // The width is taken in whatever font the context has set, so callers set the font first.
    return cutReverse(path, rect, [context](const char* t) { return context->getStringWidthUTF8(t); });
}

std::string cutStringReverseFolder(const char* path, ZMPictureFont* font, const CRect& rect) {
    if (font == nullptr) {
        return path != nullptr ? std::string(path) : std::string();
    }
    return cutReverse(path, rect, [font](const char* t) { return static_cast<CCoord>(font->getStringWidth(t)); });
}

ZMFolderPreference::ZMFolderPreference(const char* key)
    : prefKey(key != nullptr ? std::string(key, ::strnlen(key, kKeyLength)) : std::string("none")),
      prefValue("not set") {
    char stored[kZMPreferenceTextSize];
    // prefValue keeps "not set" when the key has no stored value.
    if (getkeyvalue(prefKey.c_str(), stored)) {
        prefValue = stored;
    }
}

ZMFolderSelector::ZMFolderSelector(CRect size, CControlListener* listener, int tag, ZMFrame* frame, const char* key)
    : ZMControl(size, listener, tag, frame),
      ZMFolderPreference(key) {}

void ZMFolderSelector::draw(CDrawContext* context) {
    if (context == nullptr || !isVisible()) {
        return;
    }
    if (background != nullptr) {
        background->draw(context, size, CPoint(0, 0));
    }
    context->setFont(font, fontSize);
    context->drawStringUTF8(prefValue.c_str(), size, kLeftText);
}

CMouseEventResult ZMFolderSelector::onMouseDown(CPoint& where, const long& buttons) {
    (void)buttons;
    if (!size.pointInsideWithEdges(where) || !isVisible()) {
        return kMouseEventNotHandled;
    }
    ZMFileChooser chooser(frame != nullptr ? frame->frameEffect : nullptr);
    std::string chosen = prefValue;
    // The dialog starts from the stored folder; a cancelled dialog changes nothing.
    if (chooser.dir(chosen, "notset", "choose directory", nullptr, nullptr)) {
        if (chosen.size() > kZMFolderPathLimit) {
            ZMMSGBOX("The folder path is too long (511 bytes at most).");
        } else if (setkeyvalue(prefKey.c_str(), chosen.c_str())) {
            prefValue = chosen;
            setDirty(true);
            if (listener != nullptr) {
                listener->valueChanged(this);
            }
        }
    }
    // A click inside is claimed whatever the dialog's outcome, and no move or up events follow.
    return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
}

ZMRegPathVisualizer::ZMRegPathVisualizer(CRect size, CControlListener* listener, int tag, ZMFrame* frame,
                                         const char* key)
    : ZMControl(size, listener, tag, frame),
      ZMFolderPreference(key) {}

void ZMRegPathVisualizer::draw(CDrawContext* context) {
    if (context == nullptr || !isVisible()) {
        return;
    }
    if (background != nullptr) {
        background->draw(context, size, CPoint(0, 0));
    }
    if (pictureFont != nullptr) {
        // With a picture font the text is measured and drawn by that font, and the context's font
        // is left alone.
        const std::string shown = cutStringReverseFolder(prefValue.c_str(), pictureFont, size);
        pictureFont->draw(context, size, shown.c_str(), 0, false, 0);
        return;
    }
    // The font is set before shortening so the measure matches what is drawn.
    context->setFont(font, fontSize);
    const std::string shown = cutStringReverseFolder(prefValue.c_str(), context, size);
    context->drawStringUTF8(shown.c_str(), size, kLeftText);
}
