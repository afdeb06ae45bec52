#pragma once
// Two controls bound to one folder preference of the application: the
// folder selector shows the stored folder and, when clicked, lets the user
// choose another, stores it and tells its listener; the path display only
// shows the stored folder, shortened from the left so that it fits. The
// preference is read once, when the control is built.
#include "Shared/ZMLib/GUI/Core/ZMControl.h"

#include <string>

class ZMPictureFont;

// [main] path shortened to fit rect's width: whole when it fits; else ".."
// and the rest of the path from the first slash at position 2 or later
// whose tail, counted from the character before the slash, fits; whole when
// none does. Measured in the context's current font, or with the picture
// font. A null path gives an empty text; without a measure the path comes
// back whole.
std::string cutStringReverseFolder(const char* path, CDrawContext* context, const CRect& rect);
std::string cutStringReverseFolder(const char* path, ZMPictureFont* font, const CRect& rect);

// The longest folder path a preference holds, in bytes.
constexpr std::size_t kZMFolderPathLimit = 511;

// The key and the stored folder both controls show.
class ZMFolderPreference {
public:
    // [main] The key (at most 31 characters; "none" for null) and its
    // stored value, or "not set".
    explicit ZMFolderPreference(const char* key);
    std::string prefKey;
    std::string prefValue;
};

class ZMFolderSelector : public ZMControl, public ZMFolderPreference {
public:
    // [main]
    ZMFolderSelector(CRect size, CControlListener* listener, int tag, ZMFrame* frame, const char* key);
    ~ZMFolderSelector() override = default;

    // [main] The background, then the whole folder path, left-aligned.
    void draw(CDrawContext* context) override;
    // [main] Opens the folder dialog at the stored folder; a chosen folder
    // is stored and told to the listener, one over kZMFolderPathLimit bytes
    // refused with a message. Result 3 for a click inside.
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override;
};

class ZMRegPathVisualizer : public ZMControl, public ZMFolderPreference {
public:
    // [main]
    ZMRegPathVisualizer(CRect size, CControlListener* listener, int tag, ZMFrame* frame, const char* key);
    ~ZMRegPathVisualizer() override = default;

    // [main] The background, then the folder path shortened to fit, with the
    // picture font when the control has one.
    void draw(CDrawContext* context) override;
};
