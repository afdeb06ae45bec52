/*
 * Undo commands for the step grid. One snapshots the 16 values of a list's edit row before and
 * after an edit, the other snapshots the engine's lane order, and each restores its snapshot on
 * undo or redo.
 */
#include "Stepcairn/Plugin/Editor/ZMGridCommands.h"

#include "Shared/ZMLib/Grid/ZMListLine.h"

#include <algorithm>

ZMCommandListLine::ZMCommandListLine(ZMListLine* list) : list(list) {
    for (int i = 0; i < kValues; ++i) {
        // Without a list the snapshot is all zeros, and store then does nothing.
        before[i] = list != nullptr ? list->getValue(list->editRow, static_cast<unsigned long>(i)) : 0.0f;
        after[i] = before[i];
    }
}

void ZMCommandListLine::store(const float (&values)[kValues]) {
    if (list == nullptr)
        return;
    for (int i = 0; i < kValues; ++i)
        list->setValue(list->editRow, static_cast<unsigned long>(i), values[i]);
}

bool ZMCommandListLine::undo(ZMUniClient* client) {
    (void)client;
    store(before);
    return true;
}

bool ZMCommandListLine::redo(ZMUniClient* client) {
    (void)client;
    store(after);
    return true;
}

bool ZMCommandListLine::copy2New() {
    bool changed = false;
    for (int i = 0; i < kValues; ++i) {
        after[i] = list != nullptr ? list->getValue(list->editRow, static_cast<unsigned long>(i)) : 0.0f;
        if (after[i] != before[i])
            changed = true;
    }
    return changed;
}

ZMCommandRememberOrder::ZMCommandRememberOrder(ZMGridwarpEngine* engine) : engine(engine) {
    engine->getLaneOrder(before);
    std::copy(before, before + kLanes, after);
}

bool ZMCommandRememberOrder::undo(ZMUniClient* client) {
    (void)client;
    int current[kLanes];
    // The order at undo time becomes after, so redo returns to it even if it changed after
    // construction.
    engine->getLaneOrder(current);
    if (!engine->setLaneOrder(before))
        return false;
    // This copy happens only once setLaneOrder has succeeded, so a failed undo leaves after as it
    // was.
    std::copy(current, current + kLanes, after);
    afterTaken = true;
    return true;
}

bool ZMCommandRememberOrder::redo(ZMUniClient* client) {
    (void)client;
    return afterTaken && engine->setLaneOrder(after);
}
