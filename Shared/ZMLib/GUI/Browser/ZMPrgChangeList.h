#pragma once
// The preset browser's program-change list: one row per slot of the
// storage's MIDI program list, its number (1 to 128) and name. A preset
// dragged out of the result list and released over a slot is loaded into it
// ("drop"); a slot dragged onto another is exchanged with it; a click on a
// slot selects it and reports it to the listener. While a drag lasts, the
// idle step scrolls when the pointer rests on the first or last row. Slot
// edits record an undo entry of the program list when the browser has an
// undo manager.
//
// Threads: the main thread; the list edits the storage's own program list,
// which no audio code reads.
#include "Shared/ZMLib/GUI/Browser/ZMBrowserRows.h"
#include "Shared/ZMLib/GUI/Browser/ZMPresetResultList.h"
#include "Shared/ZMLib/GUI/Core/ZMControl.h"

#include <cstdint>

class ZMPictureFont;
class ZMPresetStorage;
struct ZMPresetBrowserState;

class ZMPrgChangeList : public ZMControl {
public:
    static constexpr int kSlots = 128;

    // [main] Neither storage nor state is owned; either may be null.
    ZMPrgChangeList(CRect size, CControlListener* listener, int tag, ZMFrame* frame, ZMPresetStorage* storage,
                    ZMPresetBrowserState* browser);

    // [main] "drop": the result list's dragged preset goes into the slot
    // under the frame's pointer; other messages are ignored. Answers 1.
    long notify(CBaseObject* sender, const char* message) override;
    // [main]
    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const long& buttons) override;
    bool onWheel(const CPoint& where, const float& distance, const long& buttons) override;
    // [main] 128 rows.
    CCoord getVirtualHeight() override;
    // [main] The auto-scroll of drags.
    void update(CDrawContext* context) override;
    virtual void doSetup() {}

    // [main] The view row under y; first visible slot for a position and back.
    int ypixtoindex(int y) const;
    int relToAbs(float position) const;
    float absToRel(int first) const;
    int firstVisible() const { return relToAbs(scrollPosition); }

    ZMPresetStorage* storage;
    ZMPresetBrowserState* browser;
    float scrollPosition = 0.f;
    std::int32_t selectedSlot = -1;
    std::int32_t dropTarget = -1;   // framed in red; set by the browser during drags
    std::int32_t dragSlot = -1;     // slot being dragged
    std::int32_t pressedSlot = -1;  // slot under the last press, -1 none
    std::int32_t dragState = 0;     // 0 after a press, 2 dragging
    CPoint pressPoint;
    ZMBrowserRowCallback rowCallback = nullptr;
    void* rowCallbackData = nullptr;
    CBitmap* stripeBitmap = nullptr;
    CBitmap* selectionBitmaps[3] = {nullptr, nullptr, nullptr};
    ZMPictureFont* numberFont = nullptr;

private:
    ZMBrowserRows rows() const;
    // The slot whose hit row holds y (from the first visible one), -1 none.
    int slotAt(CCoord y) const;
    // An undo entry of the program list, when the browser keeps them.
    void recordUndo();
    void dropPreset();
};
