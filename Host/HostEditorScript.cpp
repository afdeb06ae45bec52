/*
 * Turns script text into HostScriptCommand records and replays them against a HostScriptSession.
 * parseEditorScript splits the text into lines, skips blank and comment lines, and hands each
 * other line to parseLine, which matches the first word in kCommands and fills the command's
 * fields; the first bad line ends the parse. runEditorScript replays the list in order: wait and
 * snapshot go to the session, and every other command goes to the session's current view, fetched
 * again between events because one event may replace it.
 */
#include "Host/HostEditorScript.h"

#include "Platform/VSTGUI/HostInputMapping.h"
#include "Shared/ZMLib/GUI/Core/ZMFrame.h"
#include "Shared/ZMLib/GUI/Menus/ZMOptionMenu.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <sstream>

namespace {

using Kind = HostScriptCommand::Kind;

// Limits a script may use: points within ±100000 pixels, wheel steps within ±1000, waits of at
// most ten minutes, and lines of at most 64 KiB.
constexpr int kMaxCoordinate = 100000;
constexpr int kMaxWheelSteps = 1000;
constexpr int kMaxWaitMs = 600000;
constexpr std::size_t kMaxLineBytes = 65536;

struct CommandName {
    const char* name;
    Kind kind;
};

// parseLine matches these words exactly, with case, and editorScriptCommandNames returns them in
// this order.
constexpr CommandName kCommands[] = {
    {"click", Kind::Click},       {"press", Kind::Press}, {"release", Kind::Release}, {"move", Kind::Move},
    {"drag", Kind::Drag},         {"wheel", Kind::Wheel}, {"key", Kind::Key},         {"keydown", Kind::KeyDown},
    {"keyup", Kind::KeyUp},       {"type", Kind::Type},   {"drop", Kind::Drop},       {"wait", Kind::Wait},
    {"snapshot", Kind::Snapshot}, {"pick", Kind::Pick},
};

// The whole word must be a base-10 number inside lowest..highest: "-7" gives -7, and "+5" gives 5,
// but "7px", "" and an ERANGE value fail and leave out as it was.
bool parseInt(const std::string& word, int lowest, int highest, int& out) {
    if (word.empty())
        return false;
    errno = 0;
    char* end = nullptr;
    const long v = std::strtol(word.c_str(), &end, 10);
    if (end != word.c_str() + word.size() || errno == ERANGE || v < lowest || v > highest)
        return false;
    out = static_cast<int>(v);
    return true;
}

// A number word must be from 1 to 9, so "4" gives button 4 and "10" fails.
bool parseButton(const std::string& word, int& button) {
    if (word == "left")
        button = 1;
    else if (word == "middle")
        button = 2;
    else if (word == "right")
        button = 3;
    else if (!parseInt(word, 1, 9, button))
        return false;
    return true;
}

// Each known word ORs its mask into state, so the masks build up over the line and a repeated word
// changes nothing.
bool parseModifier(const std::string& word, unsigned& state) {
    if (word == "shift")
        state |= VSTGUI::kHostShiftMask;
    else if (word == "ctrl")
        state |= VSTGUI::kHostControlMask;
    else if (word == "alt")
        state |= VSTGUI::kHostAltMask;
    else if (word == "super")
        state |= VSTGUI::kHostSuperMask;
    else
        return false;
    return true;
}

// The text after the first `count` words of the line (one space eaten).
std::string restAfterWords(const std::string& line, int count) {
    std::size_t i = 0;
    for (int w = 0; w < count; ++w) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
            ++i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t')
            ++i;
    }
    // One separator after the last counted word is eaten and any more spaces stay: for "type  hi"
    // with count 1, i stops at 4, moves to 5, and the result is " hi". When no text follows, the
    // result is empty.
    if (i < line.size())
        ++i;
    return line.substr(i < line.size() ? i : line.size());
}

// words[0] exists because parseEditorScript passes only lines that start with a non-blank
// character. The reason put in why carries no line prefix.
bool parseLine(const std::string& line, HostScriptCommand& c, std::string& why) {
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string w; in >> w;)
        words.push_back(w);
    const std::string& name = words[0];
    bool known = false;
    for (const CommandName& entry : kCommands)
        if (name == entry.name) {
            c.kind = entry.kind;
            known = true;
        }
    if (!known) {
        why = "unknown command '" + name + "'";
        return false;
    }
    // next is the index of the first unread word, and point moves it past each X Y pair it reads.
    std::size_t next = 1;
    auto point = [&](int& x, int& y) {
        if (words.size() < next + 2 || !parseInt(words[next], -kMaxCoordinate, kMaxCoordinate, x)
            || !parseInt(words[next + 1], -kMaxCoordinate, kMaxCoordinate, y)) {
            why = name + " needs a point X Y, whole pixels from -" + std::to_string(kMaxCoordinate) + " to "
                  + std::to_string(kMaxCoordinate);
            return false;
        }
        next += 2;
        return true;
    };
    // Every word from the index `from` on must be a modifier, but the first such word may be a
    // button instead: "click 5 5 right shift" parses, while "click 5 5 shift right" fails on
    // "right".
    auto modifiersFrom = [&](std::size_t from, bool allowButton) {
        for (std::size_t i = from; i < words.size(); ++i) {
            if (parseModifier(words[i], c.state))
                continue;
            if (allowButton && i == from && parseButton(words[i], c.button))
                continue;
            why = "unexpected '" + words[i] + "' (a button, shift, ctrl, alt or super)";
            return false;
        }
        return true;
    };
    switch (c.kind) {
    case Kind::Click:
    case Kind::Press:
    case Kind::Release:
        return point(c.x, c.y) && modifiersFrom(next, true);
    case Kind::Move:
        return point(c.x, c.y) && modifiersFrom(next, false);
    case Kind::Drag:
        return point(c.x, c.y) && point(c.x2, c.y2) && modifiersFrom(next, true);
    case Kind::Wheel:
        if (!point(c.x, c.y))
            return false;
        if (words.size() < next + 2 || !parseInt(words[next], -kMaxWheelSteps, kMaxWheelSteps, c.dx)
            || !parseInt(words[next + 1], -kMaxWheelSteps, kMaxWheelSteps, c.dy)) {
            why = "wheel needs the steps DX DY, each a whole number from -" + std::to_string(kMaxWheelSteps) + " to "
                  + std::to_string(kMaxWheelSteps);
            return false;
        }
        // Reading the steps does not move next, so the modifiers start two words further on.
        return modifiersFrom(next + 2, false);
    case Kind::Key:
    case Kind::KeyDown:
    case Kind::KeyUp:
        // A keysym of 0 marks a name that hostKeysymFromName does not know.
        if (words.size() < 2 || (c.keysym = VSTGUI::hostKeysymFromName(words[1].c_str())) == 0) {
            why = name + " needs a key name (Return, KP_Add, a, ...)";
            return false;
        }
        return modifiersFrom(2, false);
    case Kind::Type:
        c.text = restAfterWords(line, 1);
        if (c.text.empty()) {
            why = "type needs a text";
            return false;
        }
        return true;
    case Kind::Drop:
        if (!point(c.x, c.y))
            return false;
        if (words.size() == next)
            return true;
        // Each word after "file" becomes one file item, so one path cannot contain spaces.
        if (words[next] == "file") {
            if (words.size() == next + 1) {
                why = "drop file needs a path";
                return false;
            }
            for (std::size_t i = next + 1; i < words.size(); ++i)
                c.items.emplace_back(VSTGUI::CDragContainer::kFile, words[i]);
            return true;
        }
        if (words[next] == "text") {
            // The four words drop, X, Y and text are passed over, and the rest of the raw line
            // becomes one text item.
            const std::string text = restAfterWords(line, 4);
            c.items.emplace_back(VSTGUI::CDragContainer::kText, text);
            return true;
        }
        why = "drop takes 'file PATH...' or 'text TEXT' after the point";
        return false;
    case Kind::Wait:
        if (words.size() != 2 || !parseInt(words[1], 0, kMaxWaitMs, c.milliseconds)) {
            why = "wait needs milliseconds (0 to 600000)";
            return false;
        }
        return true;
    case Kind::Snapshot:
        c.text = restAfterWords(line, 1);
        if (c.text.empty()) {
            why = "snapshot needs a file";
            return false;
        }
        return true;
    case Kind::Pick:
        c.text = restAfterWords(line, 1);
        if (c.text.empty()) {
            why = "pick needs the text of a row";
            return false;
        }
        return true;
    }
    return false;
}

// The centre of the row named text in the frame's open menu or its open
// submenus (the innermost first), scrolled into the list when it lies
// outside it; false with a reason when there is no open menu or no such row.
bool findMenuRow(VSTGUI::CFrame* kitFrame, const std::string& text, VSTGUI::CPoint& centre, std::string& why) {
    auto* frame = dynamic_cast<ZMFrame*>(kitFrame);
    auto* helper = frame != nullptr ? dynamic_cast<ZMMenuHelper*>(frame->modalControl) : nullptr;
    if (helper == nullptr) {
        why = "pick: no menu is open";
        return false;
    }
    // The search starts at the top menu even when the helper holds a submenu. It collects the open
    // menus down through openSubmenu, and walking that chain backwards tries the deepest menu
    // first.
    ZMOptionMenu* root = helper->menu->parentMenu != nullptr ? helper->menu->parentMenu : helper->menu;
    std::vector<ZMOptionMenu*> chain;
    for (ZMOptionMenu* m = root; m != nullptr && m->isOpen; m = m->openSubmenu)
        chain.push_back(m);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        ZMOptionMenu* menu = *it;
        const int index = menu->getIndex(text.c_str());
        if (index < 0)
            continue;
        // An empty row rectangle leads to scrolling: the position becomes index divided by the
        // hidden rows, capped at 1. With 20 rows, 8 visible and index 6, hidden is 12 and the
        // position is 0.5; with index 15 it is 1.
        if (menu->rowRect(index).isEmpty()) {
            const int hidden = menu->count - menu->visibleRows();
            if (hidden > 0)
                menu->scrollPos = std::min(1.f, static_cast<float>(index) / static_cast<float>(hidden));
        }
        const VSTGUI::CRect row = menu->rowRect(index);
        // A row that is still empty after scrolling ends the search with the no-such-row reason,
        // and outer menus are not tried.
        if (row.isEmpty())
            break;
        centre = VSTGUI::CPoint((row.left + row.right) / 2, row.top + menu->rowHeight() / 2);
        return true;
    }
    why = "pick: the open menu has no row '" + text + "'";
    return false;
}

}  // namespace

std::vector<std::string> editorScriptCommandNames() {
    std::vector<std::string> names;
    for (const CommandName& entry : kCommands)
        names.emplace_back(entry.name);
    return names;
}

// On failure, commands holds the lines that parsed before the bad one.
bool parseEditorScript(const std::string& text, std::vector<HostScriptCommand>& commands, std::string& error) {
    commands.clear();
    // A UTF-8 byte-order mark (as some editors write) is no part of the first line.
    std::size_t start = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    int lineNumber = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        // Blank and comment lines count too, so the reported number is the line's position in the
        // file.
        ++lineNumber;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const std::string number = std::to_string(lineNumber);
        if (line.size() > kMaxLineBytes || line.find('\0') != std::string::npos) {
            error = "script line " + number + ": the line is too long or holds a zero byte";
            return false;
        }
        // Blank by the same white space that separates the words below.
        const std::size_t first = line.find_first_not_of(" \t\n\v\f\r");
        if (first == std::string::npos || line[first] == '#')
            continue;
        HostScriptCommand command;
        command.line = lineNumber;
        std::string why;
        // Parsing starts at the first non-blank character, so indented lines are allowed.
        if (!parseLine(line.substr(first), command, why)) {
            error = "script line " + number + ": " + why;
            return false;
        }
        commands.push_back(std::move(command));
    }
    return true;
}

bool runEditorScript(const std::vector<HostScriptCommand>& commands, HostScriptSession& session, std::string& error) {
    using VSTGUI::CPoint;
    for (const HostScriptCommand& c : commands) {
        // wait and snapshot need no view, so they still run when the editor has none.
        if (c.kind == Kind::Wait) {
            session.wait(c.milliseconds);
            continue;
        }
        if (c.kind == Kind::Snapshot) {
            if (!session.snapshot(c.text, error))
                return false;
            continue;
        }
        VSTGUI::HostView* view = session.view();
        if (view == nullptr) {
            error = "the editor has no view";
            return false;
        }
        const CPoint at(c.x, c.y);
        switch (c.kind) {
        case Kind::Click:
            // The press may replace or remove the view, so the view is fetched again and the
            // release goes to the new view, or is skipped when there is none; drag, key and pick
            // do the same between their events.
            view->pressAt(at, c.button, c.state, session.nowMs());
            if ((view = session.view()) != nullptr)
                view->releaseAt(at, c.button, c.state);
            break;
        case Kind::Press:
            view->pressAt(at, c.button, c.state, session.nowMs());
            break;
        case Kind::Release:
            view->releaseAt(at, c.button, c.state);
            break;
        case Kind::Move:
            view->motionAt(at, c.state);
            break;
        case Kind::Drag:
            view->pressAt(at, c.button, c.state, session.nowMs());
            if ((view = session.view()) != nullptr)
                view->motionAt(CPoint(c.x2, c.y2), c.state);
            if ((view = session.view()) != nullptr)
                view->releaseAt(CPoint(c.x2, c.y2), c.button, c.state);
            break;
        case Kind::Wheel:
            // The wheel takes modifier bits converted from the X state; the other events take the
            // state unchanged.
            view->wheel(at, static_cast<float>(c.dx), static_cast<float>(c.dy), VSTGUI::hostModifierBits(c.state));
            break;
        case Kind::Key:
            view->keyPress(c.keysym, c.state);
            if ((view = session.view()) != nullptr)
                view->keyRelease(c.keysym, c.state);
            break;
        case Kind::KeyDown:
            view->keyPress(c.keysym, c.state);
            break;
        case Kind::KeyUp:
            view->keyRelease(c.keysym, c.state);
            break;
        case Kind::Type:
            view->typeText(c.text, c.state);
            break;
        case Kind::Drop:
            view->dropAt(c.items, at);
            break;
        case Kind::Pick: {
            CPoint centre;
            std::string why;
            if (!findMenuRow(view->getFrame(), c.text, centre, why)) {
                error = "script line " + std::to_string(c.line) + ": " + why;
                return false;
            }
            // A row is always picked with a button-1 press and release at its centre.
            view->pressAt(centre, 1, c.state, session.nowMs());
            if ((view = session.view()) != nullptr)
                view->releaseAt(centre, 1, c.state);
            break;
        }
        default:
            break;
        }
    }
    return true;
}
