#pragma once
// The editor's settings dialog. Two pages chosen by two tabs: the general
// page with the six option switches and the zoom menu, and the random page
// with each lane's track-random and step-random mode. The options are kept
// in the plug-in object and in the preferences (written as 1 or 0 at once);
// "Lock Matrix Popup Position" only in the preferences. The random modes
// live in the engine and travel with presets; no edit here pushes an undo
// command or touches a host parameter.
//
// The editor builds the dialog at every opening of the window, keeps it and
// shows it modally after doLayout; its title bar drags it around the window.
//
// The zoom menu lists the zoom labels whose factor fit the main screen when
// the dialog was built; entry i stands for the i-th of those factors.
//
// Threads: main thread only.
#include "Shared/ZMLib/GUI/Core/ZMViewContainer.h"

#include <vector>

class ZMBoxDrawer;
class ZMButtonStepcairn;
class ZMOptionMenu;
class ZMUniClient;
class ZMUniClientEditor;

class GWSettingsView : public ZMViewContainer, public CControlListener {
public:
    static constexpr int kLanes = 6;
    enum Tag : int {
        kTagGeneralTab = 0,
        kTagRandomTab = 1,
        kTagMover = 3,
        kTagClose = 4,
        kTagGeneralPage = 5,
        kTagRandomPage = 6,
        kTagTrackMenu = 16,    // + lane
        kTagTrackOpener = 23,  // + lane
        kTagTrackBox = 30,     // + lane
        kTagStepMenu = 37,     // + lane
        kTagStepOpener = 44,   // + lane
        kTagStepBox = 51,      // + lane
        kTagCCRecallLock = 58,
        kTagIgnoresTempo = 59,
        kTagIgnoresMix = 60,
        kTagAutoSolo = 61,
        kTagRetrigger = 62,
        kTagLockMatrix = 63,
        kTagZoomMenu = 64,
        kTagZoomOpener = 65,
        kTagZoomBox = 66,
        kTagZoomLabel = 67,
    };

    // [main] Builds both pages; the frame's editor gives pictures, fonts,
    // colours, backgrounds and the zoom state.
    GWSettingsView(CRect size, CControlListener* listener, int tag, ZMFrame* frame, ZMUniClient* client);
    ~GWSettingsView() override = default;

    // [main] While shown: the random menus take the engine's modes, then the
    // container's update.
    void update(CDrawContext* context) override;
    // [main] The tabs, close, the random menus and openers, the switches and
    // the zoom controls; any other tag shows "unhandled valueChanged in
    // GWSettingsView".
    void valueChanged(CControl* control) override;
    // [main] Shows the page of settingsPage and refreshes its controls.
    void doLayout();
    // [main] Nothing.
    void SyncToEngine() {}
    void SyncfromEngine() {}

    // [main] The option switch of tag 58 to 62 reads and writes this member
    // of the plug-in object; null for other tags.
    int* optionOf(int tag) const;
    // [main] The preference key of switch tag 58 to 63; null for other tags.
    static const char* preferenceKeyOf(int tag);

    ZMUniClientEditor* editor = nullptr;
    ZMButtonStepcairn* generalTab = nullptr;
    ZMButtonStepcairn* randomTab = nullptr;
    ZMViewContainer* randomPage = nullptr;
    ZMViewContainer* generalPage = nullptr;
    ZMUniClient* client;
    std::int32_t settingsPage = 0;

    ZMOptionMenu* trackMenus[kLanes] = {};
    ZMButtonStepcairn* trackOpeners[kLanes] = {};
    ZMOptionMenu* stepMenus[kLanes] = {};
    ZMButtonStepcairn* stepOpeners[kLanes] = {};
    ZMButtonStepcairn* switches[6] = {};
    ZMOptionMenu* zoomMenu = nullptr;
    ZMButtonStepcairn* zoomOpener = nullptr;
    // The factor of each zoom menu entry, in entry order.
    std::vector<float> zoomFactors;

private:
    void syncRandomMenus();
    void showZoomLabel();
    void openMenu(ZMOptionMenu* menu, float value);
    ZMBoxDrawer* makeBox(int tag, bool load);
};
