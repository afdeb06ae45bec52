#pragma once
// The product's editor object. It lives as long as its plug-in object and
// runs a 25 ms timer on the main run loop from its construction to its
// destruction, also while no window is open; the audio thread hands the
// timer work through pendingRemoteStoreSlot and deferredLoadRequested.
//
// Built, it sets up zoom (enabled, unscaled 1024 x 640, the width snap armed
// for Native Instruments hosts) and its three fonts. Open makes the window's
// frame on the native parent with the editor's background picture, takes a
// reference on the shared picture table (ZMBitmapFactory), fills the eight
// nine-slice backgrounds and builds the view tree: the MIDI-learn menu, the
// play-position marker, the footer (mix knob, "DRY", "WET", mix mode,
// bypass, settings, logo), the darkening overlay and the about box. Close
// deletes the frame with its views, then every view the editor built that
// the frame does not hold, then drops the picture reference.
//
// It listens to the footer controls and the about box, is the menu
// callback of the MIDI-learn menu, and takes the keys: "1" to "4" and "r"
// hold a step mode, the arrows step programs on release, Insert holds the
// store key.
//
// Threads: everything on the main thread except the two hand-over fields,
// which the audio thread writes.
#include "Platform/VSTGUI/CFontDesc.h"
#include "Shared/ZMLib/GUI/Core/ZMDrawing.h"
#include "Shared/ZMLib/GUI/Core/ZMEditorBase.h"
#include "Shared/ZMLib/GUI/Menus/ZMOptionMenu.h"
#include "Shared/ZMLib/Chunk/ZMChunk.h"
#include "Shared/ZMLib/Services/ZMGuiTimer.h"

#include <atomic>
#include <vector>

class ZMUniClient;
class ZMFrame;
class ZMImage;
class ZMKnob;
class ZMViewContainer;
class ZMButtonStepcairn;
class ZMStepcairnMarker;
class GWSettingsView;
class QXHead;
class QXMain;
class GW_BrowserView;

// [any] Entry i (0 Loop, 1 Envelope, 2 Filter, 3 FX1, 4 FX2; 5 to 7 are 0)
// of the lane colours: normal, mouse over, pressed. Entry 3 is also the
// general text colour. No range check: the tables have eight entries.
const VSTGUI::CColor* getDCOColor(unsigned i);
const VSTGUI::CColor* getDCOColorMO(unsigned i);
const VSTGUI::CColor* getDCOColorPR(unsigned i);

// The mix-mode names by main mixer mode.
extern const char* const s_WetModeNames[7];

class ZMUniClientEditor : public ZMEditorBase,
                          public CControlListener,
                          public ZMTimerReceiver,
                          public ZMOptionMenuExtraCallBack {
public:
    // Tags of the views the editor builds.
    enum Tag : int {
        kTagBypass = 1,
        kTagMix = 2,
        kTagMixModeMenu = 117,
        kTagVisualizer = 1000,
        kTagMarker = 1001,
        kTagHeader = 1002,
        kTagGrid = 1003,
        kTagUserEdit = 1004,
        kTagLearnMenu = 1006,
        kTagSettings = 1009,
        kTagAboutBox = 1010,
        kTagLogo = 1011,
        kTagVersion = 1012,
        kTagSettingsDialog = 1013,
        kTagBrowser = 1014,
        kTagManual = 1015,
        kTagWeb = 1016,
        kTagMixModeButton = 1022,
        kTagOverlay = 1023,
        kTagDry = 1024,
        kTagWet = 1025,
    };
    static constexpr const char* kVersionText = "1.0.4";

    static constexpr int kTimerIntervalMs = 25;
    // The editor's unscaled size in pixels.
    static constexpr VstInt16 kWidth = 1024;
    static constexpr VstInt16 kHeight = 640;

    // The frame's colour.
    static constexpr VSTGUI::CColor kFrameColour{0x1d, 0x1d, 0x1b, 255};

    // [main] Rectangle (0, 0, 640, 1024) at the restored scale; the timer
    // starts at once.
    explicit ZMUniClientEditor(ZMUniClient* client);
    // [main] Stops the timer and clears the views the system information holds.
    ~ZMUniClientEditor() override;

    // [main] With a frame already made, true and nothing else. Otherwise takes
    // a reference on the picture table, makes the frame (1024 x 640) with its
    // host view on the native view (a VSTGUI::HostNativeParent; null: no
    // view) and opens; true.
    bool open(void* nativeView, void* unused = nullptr) override;
    // [main] Clears the views the system information holds; when a frame
    // exists, deletes it and drops the picture table's reference. The editor
    // is closed afterwards.
    void close() override;
    // [main]
    bool isOpen() const override { return windowOpen; }
    // [main] Hands the host a parameter update that a program-slot load of the
    // audio thread left pending; then the frame's idle tick (a full redraw
    // after update()), nothing while no window is open.
    void idle() override;
    // [main] Draws the part of the open window that rect covers (window
    // pixels at the editor's scale; null or empty: the whole window) at once;
    // nothing while no window is open.
    void draw(ERect* rect) override;
    // [main] Keeps the file-dialog flag.
    void setFileDialogOpen(bool open) override;

    // [main] Asks for a full redraw at the next idle tick of an open window;
    // nothing while no window is open.
    void update() override;
    // [main] Opens the manual folder: the preference "installpath" ("/"
    // added when missing), "Manual/"; nothing without the preference or with
    // an empty one.
    void openHelp();
    // [main] The about box's manual button: the manual address set at build
    // time when there is one; else the manual folder when it exists, or a
    // notice saying where a manual would go.
    void openManual();
    // [main] Shows the about box modally while the window is open; nothing
    // otherwise.
    void showAbout();
    void openAbout() { showAbout(); }
    // [main] Nothing.
    void checkForUpdates() {}

    // [main] The keys: see the file comment. 1 used, -1 handed back to the
    // frame (also every key while a text entry has the keyboard).
    long onKeyDown(VstKeyCode& key) override;
    long onKeyUp(VstKeyCode& key) override;
    // [main] The footer controls, the menus and the about box.
    void valueChanged(CControl* control) override;
    // [main] A mix knob drag pushes one undo command for the whole drag.
    void controlBeginEdit(CControl* control) override;
    // [main] Names the MIDI-learn menu's "Clear" entry after what the
    // parameter is learnt on.
    void onMenuOpen(ZMOptionMenu* menu) override;
    // [main] The plug-in object's system information.
    ZMSystemInfo* getSystemInfo() override;

    // [main] Font 1 "NettoOffc" 12 (the standard), 2 "CourierNew" 16, 3
    // "NettoOffc" 12 bold; null for other numbers.
    const VSTGUI::CFontDesc* getFont(int number) const;
    // [main] Nine-slice background 0 to 7 (filled while a window is open).
    const ZMResizableBackground& getBackground(int index) const { return backgrounds[index & 7]; }
    // [main] The drop-down arrow of user-edit lane 0 to 4 (1032, 1028, 1029,
    // 1030, 1031); null for other lanes.
    VSTGUI::CBitmap* getDCODialogArrow(unsigned lane);
    // [main] The label of the MIDI-learn menu's second entry for parameter.
    std::string learnClearLabel(int parameter) const;
    // [main] The first controller (0 to 127) whose learned list holds
    // parameter; -1 for none.
    int learnedController(int parameter) const;

    // [main] The preset browser of the header's preset name: shows it
    // modally (closing on a release outside it), rescanned and laid out,
    // true; false while the window has no browser.
    bool showBrowser();
    // [main] True while the browser is shown.
    bool isBrowserShown() const;
    // [main] Closes a shown browser.
    void closeBrowser();
    // [main] After an undo or redo: a shown browser redraws its list.
    void refreshBrowser();
    // [main] Shows the darkening overlay (a dialog or menu opened).
    void showOverlay();

    // [main] Called by the editor's text-entry controls when they take or lose
    // the keyboard focus.
    void setTextFocus(bool focused) { textFocus = focused; }
    // [main] The frame's text entries take and give up the keyboard.
    void setKeyGrab(bool state) override { textFocus = state; }

    // [main] The 25 ms timer step: shows the library's queued notices, takes over the program name a MIDI slot load
    // selected and hands the host the parameter update it left pending; when
    // pendingRemoteStoreSlot names a slot, stores the current state in file form into
    // it (unless its chunk is busy; the slot's words are replaced while the audio
    // thread is held off) and names it after the program; when deferredLoadRequested
    // is set, clears it and, when deferredLoadChunk holds words, loads it with its
    // busy flag raised (an empty one takes no handshake). Any exception of the step
    // is caught and shown as "ZMUniClient crashed in onTimer()"; the timer goes on.
    void onTimer() override;

    // [main] Picture number id (1000 to 1395) of the shared table; null for
    // any other number and while no window holds the table.
    VSTGUI::CBitmap* getBmp(int id) override;
    // [main] The window's frame; null while closed.
    ZMFrame* getZMFrame() const;

    // [main]
    ZMUniClient* getClient() const { return client; }
    const ZMGuiTimer& getTimer() const { return timer; }

    bool textFocus = false;       // a text-entry control has the keyboard focus
    bool fileDialogOpen = false;  // a save panel of the plug-in is open
    // MIDI program slot the timer stores the current state into; -1 none.
    // Written by the audio thread.
    std::atomic<int> pendingRemoteStoreSlot{-1};
    // Set by the audio thread after a MIDI program change; the timer then
    // loads the state deferred to it.
    std::atomic<bool> deferredLoadRequested{false};
    // The state the timer loads when deferredLoadRequested is set.
    ZMChunk deferredLoadChunk;

    // The mix mode the mix-mode button shows.
    int lastMixMode = 0;
    // -1 no step key held; 0 to 3 while "1" to "4" is held, 4 while "r" is.
    int stepKeyMode = -1;

    // Views, valid while the window is open (null otherwise). The browser
    // is made by its own view when that exists.
    QXHead* header = nullptr;
    QXMain* grid = nullptr;
    ZMViewContainer* userEditPanel = nullptr;
    ZMOptionMenu* midiLearnMenu = nullptr;
    ZMButtonStepcairn* mixModeButton = nullptr;
    ZMOptionMenu* mixModeMenu = nullptr;
    ZMViewContainer* aboutBox = nullptr;
    GWSettingsView* settingsDialog = nullptr;
    GW_BrowserView* browser = nullptr;
    ZMControl* visualizer = nullptr;
    ZMImage* overlay = nullptr;
    ZMStepcairnMarker* marker = nullptr;
    ZMKnob* mixKnob = nullptr;
    ZMButtonStepcairn* bypassButton = nullptr;
    ZMButtonStepcairn* settingsButton = nullptr;
    ZMButtonStepcairn* logoButton = nullptr;
    // [main] Takes a view built for this window that the frame does not
    // hold (shown modally when needed); it is deleted after the frame.
    void adoptView(CView* view);

protected:
    // [main] The work of one timer tick.
    virtual void timerStep();

private:
    void clearViews();
    void buildViews();
    void fillBackgrounds();
    void deleteFrameAndViews();
    // [main] The open address setting, or nothing for an empty one.
    static void openAddress(const char* address);
    // [main] The manual folder below the preference "installpath", "/" at
    // its end; empty without the preference.
    std::string manualFolder() const;
    // [main] Stores the current state into program slot slot.
    void storeRemoteSlot(int slot);

    ZMUniClient* client;
    ZMGuiTimer timer;
    VSTGUI::CFontDesc fonts[3] = {{"NettoOffc", 12, VSTGUI::kNormalFace},
                                  {"CourierNew", 16, VSTGUI::kNormalFace},
                                  {"NettoOffc", 12, VSTGUI::kBoldFace}};
    ZMResizableBackground backgrounds[8];
    std::vector<CView*> ownedViews;     // built here, not held by the frame
    std::vector<CView*> topLevelViews;  // built here and added to the frame
    bool windowOpen = false;
    bool redrawPending = false;
};
