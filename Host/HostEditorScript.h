#pragma once
// Editor scripts of `stepcairn snapshot --script F`: one command a line,
// points in unscaled editor pixels, input mapped as the X11 window maps it.
//
//   click X Y [BUTTON]          press and release (BUTTON 1 to 9, or left,
//   press X Y [BUTTON]          middle, right; default left)
//   release X Y [BUTTON]
//   move X Y                    the pointer moves (with the held buttons)
//   drag X1 Y1 X2 Y2 [BUTTON]   press, move, release
//   wheel X Y DX DY             DX, DY whole steps (up and left positive)
//   key NAME                    press and release a key named as X names it
//   keydown NAME, keyup NAME    ("Return", "KP_Add", "a", ...)
//   type TEXT                   the rest of the line, typed
//   drop X Y                    a drop without items
//   drop X Y file PATH...       one file item per path
//   drop X Y text TEXT          one text item: the rest of the line
//   wait MS                     time passes (0 to 600000 ms); timers fire
//   snapshot FILE               the picture as a PNG
//   pick TEXT                   press and release on the row named TEXT
//                               in the open menu or its open submenu
//
// click, press, release, move, drag, wheel, key, keydown and keyup take the
// modifiers shift, ctrl, alt and super after their arguments. Empty lines
// and lines starting with "#" are skipped, and so is a UTF-8 byte-order mark
// before the first line. A line that does not parse stops the whole script before it
// runs: "script line N: ...".
#include "Platform/VSTGUI/HostView.h"

#include <cstdint>
#include <string>
#include <vector>

struct HostScriptCommand {
    enum class Kind { Click, Press, Release, Move, Drag, Wheel, Key, KeyDown, KeyUp, Type, Drop, Wait, Snapshot, Pick };
    Kind kind = Kind::Click;
    int line = 0;
    int x = 0;
    int y = 0;
    int x2 = 0;
    int y2 = 0;
    int button = 1;
    unsigned state = 0;  // X modifier state bits
    int dx = 0;
    int dy = 0;
    std::uint32_t keysym = 0;
    std::string text;  // type, drop text, snapshot file, picked row
    VSTGUI::HostDropItems items;
    int milliseconds = 0;
};

// What a script runs against.
class HostScriptSession {
public:
    virtual ~HostScriptSession() = default;
    // [main] The editor's host view now (zoom may replace it); null: none.
    virtual VSTGUI::HostView* view() = 0;
    // [main] The session's clock in milliseconds.
    virtual std::int64_t nowMs() = 0;
    // [main] Lets ms milliseconds pass with timers firing.
    virtual void wait(int ms) = 0;
    // [main] Writes the picture; false with a reason.
    virtual bool snapshot(const std::string& path, std::string& error) = 0;
};

// [any] The command words the parser knows, in its order.
std::vector<std::string> editorScriptCommandNames();
// [main] Parses a whole script; false with "script line N: ..." in error.
bool parseEditorScript(const std::string& text, std::vector<HostScriptCommand>& commands, std::string& error);
// [main] Runs the commands; false with a reason when a snapshot fails, the
// editor has no view, or a pick finds no open menu or no such row ("script
// line N: ...").
bool runEditorScript(const std::vector<HostScriptCommand>& commands, HostScriptSession& session, std::string& error);
