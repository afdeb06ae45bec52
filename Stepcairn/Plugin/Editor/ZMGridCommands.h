#pragma once
// The step grid's undo commands: one step list's edit row (16 values before
// and after an edit) and the lane order.
//
// Threads: created, undone, redone and deleted on the main thread; the
// values they restore are plain stores the audio thread reads at its next
// step.
#include "Stepcairn/Plugin/Engine/ZMGridwarpEngine.h"
#include "Stepcairn/Plugin/UniClient/ZMCommandBase.h"

class ZMListLine;

// The 16 values of one step list's edit row. The creator fills `before`
// (the constructor does), edits the row, then calls copy2New and pushes the
// command where its rules say so.
class ZMCommandListLine : public ZMCommandBase {
public:
    static constexpr int kValues = 16;

    // [main] Keeps the list and copies its edit row into before (and after).
    explicit ZMCommandListLine(ZMListLine* list);

    // [main] Copies before into the list's current edit row; true.
    bool undo(ZMUniClient* client) override;
    // [main] Copies after into the list's current edit row; true.
    bool redo(ZMUniClient* client) override;
    bool needReInit() const override { return true; }
    const char* getName() const override { return "ListLine Undo Point"; }

    // [main] Copies the list's current edit row into after; true when any of
    // the 16 values differs from before.
    bool copy2New();

    ZMListLine* list;
    float before[kValues];
    float after[kValues];

private:
    void store(const float (&values)[kValues]);
};

// The engine's lane order. The order is published to the audio thread as one
// word through the engine's setLaneOrder.
class ZMCommandRememberOrder : public ZMCommandBase {
public:
    static constexpr int kLanes = ZMGridwarpEngine::kNumLanes;

    // [main] Keeps the engine and its current order as before.
    explicit ZMCommandRememberOrder(ZMGridwarpEngine* engine);

    // [main] after = the current order, then the order = before; false (and
    // nothing changed) when before is no permutation.
    bool undo(ZMUniClient* client) override;
    // [main] The order = after; false before the first undo.
    bool redo(ZMUniClient* client) override;
    bool needReInit() const override { return true; }
    const char* getName() const override { return "Order"; }

    ZMGridwarpEngine* engine;
    int before[kLanes];
    int after[kLanes];
    bool afterTaken = false;
};
