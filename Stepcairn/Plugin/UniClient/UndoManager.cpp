/*
 * Keeps the owning command vector and a cursor, where the cursor is the count of applied commands.
 * Every cursor move waits for the command's own undo or redo to succeed.
 */
#include "Stepcairn/Plugin/UniClient/UndoManager.h"

#include "Stepcairn/Plugin/UniClient/ZMCommandBase.h"

UndoManager::UndoManager() = default;

UndoManager::~UndoManager() {
    clear();
}

void UndoManager::addCommand(ZMCommandBase* command) {
    // Taking ownership before the null check means that, from here on, the list deletes the
    // command.
    std::unique_ptr<ZMCommandBase> owned(command);
    if (!owned)
        return;
    // Cutting at the cursor drops every undone command, so redo can never reach a branch that was
    // abandoned.
    truncate(cursor);
    commands.push_back(std::move(owned));
    cursor = static_cast<std::uint32_t>(commands.size());
}

UndoManager::Step UndoManager::undo(ZMUniClient* client) {
    Step step;
    // The upper test keeps commands[cursor - 1] inside the vector even if the cursor and the size
    // ever disagree.
    if (cursor == 0 || cursor > commands.size())
        return step;
    ZMCommandBase& command = *commands[cursor - 1];
    if (!command.undo(client))
        return step;
    step.done = true;
    step.needReInit = command.needReInit();
    // The cursor moves only after a successful undo; a refused undo leaves the command redoable at
    // the same place.
    --cursor;
    return step;
}

UndoManager::Step UndoManager::redo(ZMUniClient* client) {
    Step step;
    if (cursor >= commands.size())
        return step;
    ZMCommandBase& command = *commands[cursor];
    if (!command.redo(client))
        return step;
    step.done = true;
    step.needReInit = command.needReInit();
    ++cursor;
    return step;
}

void UndoManager::clear() {
    truncate(0);
    cursor = 0;
}

ZMCommandBase* UndoManager::getCommand(std::size_t index) const {
    return index < commands.size() ? commands[index].get() : nullptr;
}

// Popping from the back deletes the newest command first, the order the header promises.
void UndoManager::truncate(std::size_t count) {
    while (commands.size() > count)
        commands.pop_back();
}
