#pragma once
// The strip across the top of the editor (1024 x 150 at its origin): the
// logo, the preset name (which opens the preset browser), program stepping,
// save, undo and redo, the Init menu, the tempo mode with its menu and
// arrows, the start/stop button with its MIDI-learn menu, the host/manual
// clock switch with the play indicator, the randomise-all dice and the
// random-mode dialog.
//
// The header listens to its own controls and pushes the undo commands of its
// edits. Every idle tick it compares the main random mode, the tempo mode,
// the host-sync switch and the play flag with the values it showed last and
// touches a picture or label only when its source changed.
//
// Tempo changes go through the plug-in object's setTempoMode, which holds
// the audio thread off; a change it refuses pushes nothing.
//
// The random dialog is built here but never added to the header: it is
// shown modally at (732, 116) and deleted with the header.
//
// Threads: main thread only.
#include "Shared/ZMLib/GUI/Core/ZMViewContainer.h"

class GW_CustomView;
class QXMain;
class ZMButtonStepcairn;
class ZMImage;
class ZMOptionMenu;
class ZMRndDialog;
class ZMUniClient;
class ZMUniClientEditor;

class QXHead : public ZMViewContainer, public CControlListener {
public:
    // Tags of the header's children.
    enum Tag : int {
        kTagStartStop = 0,
        kTagRandomAll = 3,
        kTagSave = 1002,
        kTagPresetName = 1003,
        kTagNextProgram = 1004,
        kTagPreviousProgram = 1005,
        kTagTempoUp = 1006,
        kTagTempoDown = 1007,
        kTagInit = 1008,
        kTagLogo = 1012,
        kTagRandomOpener = 1013,
        kTagRandomDialog = 1014,
        kTagHostSync = 1015,
        kTagTempoLabel = 1016,
        kTagTempoMenu = 1017,
        kTagPlayIndicator = 1018,
        kTagUndo = 1019,
        kTagRedo = 1020,
        kTagLearnMenu = 1021,
        kTagInitMenu = 1022,
    };
    // Where the random dialog opens, in frame coordinates.
    static constexpr int kRandomDialogX = 732;
    static constexpr int kRandomDialogY = 116;

    // [main] Builds the children (the random dialog between the dice and the
    // random-mode opener). The frame's editor must be a ZMUniClientEditor.
    QXHead(CRect size, CControlListener* listener, int tag, ZMFrame* frame);
    // [main] Closes a shown random dialog and deletes it.
    ~QXHead() override;

    // [main] The header takes no drops.
    bool onDrop(CDragContainer* drag, const CPoint& where) override;
    // [main] No action; 0.
    long onKeyDown(VstKeyCode& key) override;
    long onKeyUp(VstKeyCode& key) override;
    // [main] Every idle tick, nothing while hidden: refreshes the dice
    // picture, the tempo label, the start/stop button or play indicator and
    // the indicator's frame from their sources, then the children.
    void update(CDrawContext* context) override;
    // [main] The children's reports.
    void valueChanged(CControl* control) override;

    // [main] The MIDI-learn menu's prepare callback: rebuilds its entries
    // from what starts the clock; true.
    static bool playRemotePrepare(ZMOptionMenu* menu, void* header);
    // [any] The tempo label of mode 0 to 4; null for other modes.
    static const char* tempoLabel(int mode);
    // [any] The tempo mode an arrow gives: up 2 -> 0, 4 -> 0, else + 1;
    // down 0 -> 2, else - 1. A mode outside 0 to 4 counts as its nearest.
    static int steppedTempoMode(float mode, bool up);

    QXMain* grid = nullptr;
    GW_CustomView* customView = nullptr;
    ZMUniClientEditor* editor = nullptr;
    ZMUniClient* client = nullptr;
    ZMRndDialog* rndDialog = nullptr;
    ZMButtonStepcairn* presetNameButton = nullptr;
    ZMButtonStepcairn* tempoButton = nullptr;
    ZMOptionMenu* tempoMenu = nullptr;
    ZMOptionMenu* learnMenu = nullptr;
    ZMOptionMenu* initMenu = nullptr;
    ZMButtonStepcairn* startStopButton = nullptr;
    ZMButtonStepcairn* randomAllButton = nullptr;
    ZMButtonStepcairn* randomOpener = nullptr;
    ZMImage* playIndicator = nullptr;

    float shownMainRandom = -1.f;
    float shownTempoMode = -1.f;
    float shownHostSync = -1.f;
    float playIndicatorOffset = 0.f;  // play flag x 21, the indicator's source row

private:
    // Pushes one undoable tempo change when setTempoMode applied it.
    void changeTempoMode(int mode);
    void initLanes(int entry);
    void refreshAfterUndo();
    void showOverlay();
};
