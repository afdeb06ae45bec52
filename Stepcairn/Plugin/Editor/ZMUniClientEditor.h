#pragma once
// The product's editor object. It lives as long as its plug-in object and
// runs a 25 ms timer on the main run loop from its construction to its
// destruction, also while no window is open; the audio thread hands the
// timer work through pendingRemoteStoreSlot and deferredLoadRequested.
//
// Built, it sets up zoom: enabled, unscaled 1024 x 640, the stored scale
// restored, the width snap armed for Native Instruments hosts. Open makes
// the window's frame (a ZMFrame: colour #1d1d1b, font "NettoOffc" 12, its
// host view on the native parent, a VSTGUI::HostNativeParent) and takes a
// reference on the shared picture table (ZMBitmapFactory); close and
// destruction delete the frame and drop that reference, so each open window
// holds exactly one. The frame has no views yet; the about box draws
// nothing. The flags that other code reads (text focus, file dialog) work in
// full.
//
// Threads: everything on the main thread except the two hand-over fields,
// which the audio thread writes.
#include "Platform/VSTGUI/CFontDesc.h"
#include "Shared/ZMLib/GUI/Core/ZMEditorBase.h"
#include "Shared/ZMLib/Chunk/ZMChunk.h"
#include "Shared/ZMLib/Services/ZMGuiTimer.h"

#include <atomic>

class ZMUniClient;
class ZMFrame;

class ZMUniClientEditor : public ZMEditorBase, public ZMTimerReceiver {
public:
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
    // [main] Nothing while no window is open.
    void draw(ERect* rect) override;
    // [main] Keeps the file-dialog flag.
    void setFileDialogOpen(bool open) override;

    // [main] Asks for a full redraw at the next idle tick of an open window;
    // nothing while no window is open.
    void update() override;
    // [main] Opens the manual: the folder of the preference "installpath" ("/"
    // added when missing) followed by "Manual".
    void openHelp();
    // [main] Shows the about box modally while the window is open; nothing
    // otherwise.
    void showAbout();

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
    VSTGUI::CBitmap* getBmp(int id) const;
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

protected:
    // [main] The work of one timer tick.
    virtual void timerStep();

private:
    void clearViews();
    // [main] Stores the current state into program slot slot.
    void storeRemoteSlot(int slot);

    ZMUniClient* client;
    ZMGuiTimer timer;
    VSTGUI::CFontDesc frameFont{"NettoOffc", 12};
    bool windowOpen = false;
    bool redrawPending = false;
};
