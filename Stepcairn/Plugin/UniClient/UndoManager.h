#pragma once
// The plug-in object's undo list: the commands the editor pushed, oldest
// first, and a cursor that counts the commands currently applied. Undo
// applies the command just below the cursor, redo the command at the cursor.
// Pushing a command discards every undone command for good. The list owns
// its commands and deletes them newest first.
//
// A command may refuse its undo or redo (the audio thread could not be held
// off, or a snapshot could not be read); it then has changed nothing and the
// cursor stays where it was.
//
// Threads: the list lives on the main thread (editor events); the audio
// thread never touches it.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class ZMCommandBase;
class ZMUniClient;

class UndoManager {
public:
    // What an undo or redo step did.
    struct Step {
        bool done = false;        // a command was undone or redone
        bool needReInit = false;  // its needReInit(): the editor rebuilds its views
    };

    // [main] Empty list, cursor 0.
    UndoManager();
    // [main] Deletes every command, newest first.
    ~UndoManager();
    UndoManager(const UndoManager&) = delete;
    UndoManager& operator=(const UndoManager&) = delete;

    // [main] Deletes every command at or above the cursor, newest first,
    // appends the command (taking it over; null is ignored) and sets the cursor
    // to the new count.
    void addCommand(ZMCommandBase* command);
    // [main] When the cursor is above 0: the command at cursor - 1 undoes, then
    // its needReInit is asked, and the cursor goes down by one. A refused undo
    // keeps the cursor. Nothing otherwise.
    Step undo(ZMUniClient* client);
    // [main] When the cursor is below the count: the command at the cursor
    // redoes, then its needReInit is asked, and the cursor goes up by one. A
    // refused redo keeps the cursor. Nothing otherwise.
    Step redo(ZMUniClient* client);
    // [main] Deletes every command, newest first; cursor 0.
    void clear();

    // [main]
    std::uint32_t getCursor() const { return cursor; }
    std::size_t getNumCommands() const { return commands.size(); }
    // The command at position index (0 oldest); null outside the list.
    ZMCommandBase* getCommand(std::size_t index) const;
    bool canUndo() const { return cursor > 0; }
    bool canRedo() const { return cursor < commands.size(); }

private:
    // Deletes the commands from position count on, newest first.
    void truncate(std::size_t count);

    std::uint32_t cursor = 0;
    std::vector<std::unique_ptr<ZMCommandBase>> commands;
};
