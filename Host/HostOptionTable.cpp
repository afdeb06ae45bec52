/*
 * Holds every command and option of the host in one place and builds the help from them. Each
 * option row's parse function checks its value and stores it in a HostOptions, or sets a one-line
 * reason and returns false. The lookup functions find rows by name, and an option is found only
 * for a command whose bit is in its command set. The usage and help texts are assembled from the
 * same rows, together with the snapshot script table and the exit codes. Editing a row therefore
 * changes parsing, usage and help together.
 */
#include "Host/HostOptionTable.h"

#include "Host/HostEditorCommands.h"
#include "Host/HostRenderer.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace {

using Command = HostOptions::Command;

// One bit per command, ORed into an option row's command set. No row names Help or Version, so
// those commands take no options from this table.
constexpr unsigned kInfo = hostCommandBit(Command::Info);
constexpr unsigned kRender = hostCommandBit(Command::Render);
constexpr unsigned kDemo = hostCommandBit(Command::Demo);
constexpr unsigned kEdit = hostCommandBit(Command::Edit);
constexpr unsigned kSnapshot = hostCommandBit(Command::Snapshot);

// These limits are also written out as text in the error messages and range strings below, so
// changing one means changing that text too.
constexpr double kMaxTempo = 999.0;
constexpr double kMaxTailSeconds = 3600.0;
constexpr double kMaxStartQuarters = 1.0e9;

// Accepts only a whole string that strtod reads entirely, such as "96" or "1.5e2". It refuses a
// leading space (strtod would skip it), trailing text ("12x"), overflow ("1e999" sets ERANGE) and
// the non-finite "inf" and "nan". On failure *value is left untouched.
bool parseNumber(const std::string& text, double* value) {
    if (text.empty() || std::isspace(static_cast<unsigned char>(text.front())))
        return false;
    // strtod sets errno only on error, so it is cleared first to make the ERANGE test mean this
    // call.
    errno = 0;
    char* end = nullptr;
    double v = std::strtod(text.c_str(), &end);
    if (end != text.c_str() + text.size() || errno == ERANGE || !std::isfinite(v))
        return false;
    *value = v;
    return true;
}

// Base 10 only, so "0x10" or "12.0" fail. The range is checked on the long before the narrowing
// cast.
bool parseInteger(const std::string& text, long minimum, long maximum, std::int32_t* value) {
    if (text.empty() || std::isspace(static_cast<unsigned char>(text.front())))
        return false;
    errno = 0;
    char* end = nullptr;
    long v = std::strtol(text.c_str(), &end, 10);
    if (end != text.c_str() + text.size() || errno == ERANGE || v < minimum || v > maximum)
        return false;
    *value = static_cast<std::int32_t>(v);
    return true;
}

// Returns false so that a parser can end with a single `return refuse(...)`.
bool refuse(std::string& error, std::string why) {
    error = std::move(why);
    return false;
}

// Refuses an empty value with a reason that names the option. Any non-empty text is stored as
// given.
bool needFile(const char* option, const std::string& v, std::string& target, std::string& error) {
    if (v.empty())
        return refuse(error, std::string(option) + " needs a file");
    target = v;
    return true;
}

// The assignment yields true, so the switch always succeeds.
bool parseMono(const std::string&, HostOptions& o, std::string&) {
    return o.mono = true;
}

// Shared by the three --save-state rows, which differ only in the command they apply to and in
// their help text.
bool parseSaveState(const std::string& v, HostOptions& o, std::string& e) {
    return needFile("--save-state", v, o.saveState, e);
}

// Row order is the order of the usage lines, of the command list ("info, render, ...") and of the
// help overview. Each description and example string ends in "\n", which hostHelpText relies on
// when splitting the examples.
const HostCommandRow kCommands[] = {
    {Command::Info, "info", "", "lists the effect's description and its host parameters",
     "Prints the effect description, then one tab-separated line per host parameter:\n"
     "id, name, kind (switch or float) and current value, \"Master Bypass\" first.\n",
     "stepcairn info\n"
     "stepcairn info --mono\n"},
    {Command::Render, "render", "IN OUT", "renders an audio file through the plug-in",
     "IN is any stereo or mono audio file that libsndfile reads (WAV, AIFF, FLAC, Ogg,\n"
     "CAF, W64, RF64, ...). The transport plays from --start at --tempo, 4/4.\n"
     "OUT gets the instance's channels (2, or 1 with --mono), IN's sample rate and\n"
     "IN's length plus the tail. Its container follows OUT's extension (.wav .wave\n"
     ".aif .aiff .aifc .flac .ogg .oga .opus .caf .w64 .rf64), else IN's; the sample\n"
     "format stays IN's where that container holds it (float stays float, 24-bit\n"
     "stays 24-bit); a lossy or float IN into a container that cannot hold it gives\n"
     "32-bit float where the container holds float, else 24-bit, and a note says so.\n"
     "A WAV past 4 GiB is written as RF64. Samples past full scale in an integer\n"
     "format are clipped and counted in a warning.\n"
     "OUT is written to a temporary file beside it and renamed over it when the\n"
     "render is whole; a link is followed (the link stays), a device or FIFO is\n"
     "written to directly, a folder is refused, and so is OUT, --save-state or\n"
     "--save-preset naming IN, this program or the file of another option (a state\n"
     "may be saved over --load-state's, a preset over --preset's). Ctrl-C leaves an\n"
     "existing OUT as it was. A file cut short renders as far as it reads, with a\n"
     "warning. State and settings apply in this order: --load-state, --preset,\n"
     "each --set as given, --bypass.\n",
     "stepcairn render loop.wav out.wav --tempo 96\n"
     "stepcairn render loop.wav out.flac --set Mix=0.5 --set 10=1 --tail 2\n"
     "stepcairn render voice.wav out.wav --mono --preset Stutter.zmS\n"
     "stepcairn render loop.wav out.wav --event 4:0xC0:5:0 --save-state after.state\n"},
    {Command::Demo, "demo", "", "renders a drum loop made in code and prints both paths",
     "Writes demo-in.wav, a four-bar drum loop synthesised in code, and demo-out.wav,\n"
     "the loop through a stereo instance at 120 BPM playing a fixed pattern on every\n"
     "lane (slices, a loop, an envelope, a filter sweep, FX runs with their tails),\n"
     "then prints both paths.\n",
     "stepcairn demo\n"
     "stepcairn demo --out build/demo\n"},
    {Command::Edit, "edit", "", "opens the plug-in's editor in a window",
     "Opens a stereo instance (44100 Hz, 120 BPM, transport stopped) and shows its\n"
     "editor in an X11 window titled \"Stepcairn\": mouse, wheel, keys and typed text\n"
     "reach the editor; Ctrl with keypad plus, minus or 0 zooms. Files dropped on the\n"
     "window reach it too, but none of its views takes them. It plays no audio:\n"
     "nothing runs the plug-in's processing, so the play button and the waveform\n"
     "strip stay still.\n"
     "Closing the window ends the program, saving the state first with --save-state;\n"
     "without it, one line says when the state changed since it was opened or a\n"
     "preset was last saved or loaded. Ctrl-C (SIGINT) or SIGTERM ends it the same\n"
     "way and exits with 130 or 143; another one while it ends exits at once.\n"
     "Notices and questions appear in a dialog of the desktop's message program\n"
     "(zenity, else kdialog) and as one line each on standard error.\n"
     "Needs an X display (DISPLAY); without one it says so and exits with 1.\n",
     "stepcairn edit\n"
     "stepcairn edit --load-state song.state --save-state song.state\n"},
    {Command::Snapshot, "snapshot", "", "draws the plug-in's editor into a PNG file, without a window",
     "Opens a stereo instance (44100 Hz, 120 BPM, transport stopped) with its editor\n"
     "drawn into an image on a clock that moves only when the script waits, runs\n"
     "the script (its lines below), then writes the picture at the editor's zoom (or\n"
     "--zoom) as a PNG; with --save-state the state after the script is saved too.\n"
     "No file is written over another that the command names: --out the same file\n"
     "as --load-state, --save-state or --script, or --save-state the same file as\n"
     "--script, is a usage error.\n",
     "stepcairn snapshot --out editor.png\n"
     "stepcairn snapshot --out big.png --zoom 2 --script clicks.txt\n"
     "stepcairn snapshot --out after.png --script clicks.txt --save-state s.state\n"},
};

// One option name can have several rows with disjoint command sets (--mono, --save-state, --out),
// so each command gets its own meaning and help. findHostOption returns the first row whose name
// and command bit match, so two rows of one name must not share a bit. Only snapshot's --out sets
// the trailing required flag.
const HostOptionRow kOptions[] = {
    {"--mono", kInfo, nullptr, false, "lists a mono instance's description and parameters", nullptr, "stereo",
     parseMono},
    {"--mono", kRender, nullptr, false, "a mono instance (a stereo IN cannot feed it; OUT is mono)", nullptr, "stereo",
     parseMono},
    {"--tempo", kRender, "BPM", false, "the transport's tempo in beats per minute",
     "above 0 to 999; the plug-in follows 45 to below 500 BPM", "120",
     [](const std::string& v, HostOptions& o, std::string& e) {
         // The value is parsed into o.tempo first and then range-checked, so 0, negatives and
         // anything above 999 are refused.
         if (!parseNumber(v, &o.tempo) || o.tempo <= 0.0 || o.tempo > kMaxTempo)
             return refuse(e, "--tempo '" + v + "' is not a tempo above 0 and up to 999 BPM");
         return true;
     }},
    {"--start", kRender, "QN", false, "the transport position of IN's first frame, in quarter notes",
     "-1e9 to 1e9 (before 0: pre-roll, passed dry)", "0",
     [](const std::string& v, HostOptions& o, std::string& e) {
         // fabs bounds both directions, so -1e9 to 1e9 passes; negative positions are accepted.
         if (!parseNumber(v, &o.startQuarter) || std::fabs(o.startQuarter) > kMaxStartQuarters)
             return refuse(e, "--start '" + v + "' is not a position in quarter notes");
         return true;
     }},
    {"--block", kRender, "N", false, "frames per processing block", "1 to 65536", "512",
     [](const std::string& v, HostOptions& o, std::string& e) {
         // The upper bound and the message both come from HostRenderer::kMaxBlock, so they cannot
         // drift apart.
         if (!parseInteger(v, 1, HostRenderer::kMaxBlock, &o.blockSize))
             return refuse(e, "--block '" + v + "' is not a block size of 1 to "
                                  + std::to_string(HostRenderer::kMaxBlock));
         return true;
     }},
    {"--tail", kRender, "SECONDS", false, "silence rendered after IN ends, so effects can ring out", "0 to 3600", "0",
     [](const std::string& v, HostOptions& o, std::string& e) {
         // Seconds from 0 to 3600 inclusive.
         if (!parseNumber(v, &o.tailSeconds) || o.tailSeconds < 0.0 || o.tailSeconds > kMaxTailSeconds)
             return refuse(e, "--tail '" + v + "' is not a number of seconds from 0 to 3600");
         return true;
     }},
    {"--set", kRender, "NAME_OR_ID=VALUE", true,
     "sets a host parameter by name or id (see stepcairn info), after the state and preset", "0 to 1",
     "the parameter's default",
     [](const std::string& v, HostOptions& o, std::string& e) {
         // rfind splits at the last '=', so "a=b=0.5" gives the name "a=b" and the value 0.5. An
         // empty name ("=0.5") is refused, and an empty value fails in parseNumber.
         const std::size_t eq = v.rfind('=');
         if (eq == std::string::npos || eq == 0)
             return refuse(e, "--set '" + v + "' is not NAME=VALUE or ID=VALUE");
         double number = 0.0;
         if (!parseNumber(v.substr(eq + 1), &number) || number < 0.0 || number > 1.0)
             return refuse(e, "--set '" + v + "': the value is not a number in 0 to 1");
         // Appended, so the settings keep the order given on the command line.
         o.settings.emplace_back(v.substr(0, eq), number);
         return true;
     }},
    {"--bypass", kRender, nullptr, false, "turns the master bypass on, last of all settings", nullptr, "off",
     [](const std::string&, HostOptions& o, std::string&) { return o.bypass = true; }},
    {"--load-state", kRender | kEdit | kSnapshot, "FILE", false,
     "loads a state saved with --save-state before anything else", nullptr, nullptr,
     [](const std::string& v, HostOptions& o, std::string& e) { return needFile("--load-state", v, o.loadState, e); }},
    {"--save-state", kRender, "FILE", false,
     "saves the plug-in's state (the host chunk's bytes) after the render; its folder must be writable", nullptr,
     nullptr, parseSaveState},
    {"--save-state", kEdit, "FILE", false,
     "saves the editor's state (the host chunk's bytes) when the window closes, over --load-state's file when "
     "it is the same; not a folder nor this program, and its folder must be writable",
     nullptr, nullptr, parseSaveState},
    {"--save-state", kSnapshot, "FILE", false,
     "saves the state (the host chunk's bytes) the script leaves, after the picture; not the file of --out or "
     "--script, and its folder must be writable",
     nullptr, nullptr, parseSaveState},
    {"--preset", kRender, "FILE.zmS", false, "loads one of the plug-in's preset files after --load-state", nullptr,
     nullptr,
     [](const std::string& v, HostOptions& o, std::string& e) { return needFile("--preset", v, o.preset, e); }},
    {"--save-preset", kRender, "FILE.zmS", false,
     "saves the state as a preset file after the render; its folder must be writable", nullptr, nullptr,
     [](const std::string& v, HostOptions& o, std::string& e) {
         return needFile("--save-preset", v, o.savePreset, e);
     }},
    {"--midi", kRender, "FILE.mid", false,
     "sends a Standard MIDI File's events (format 0 or 1) at their quarter-note positions; its tempo map is "
     "ignored",
     nullptr, nullptr,
     [](const std::string& v, HostOptions& o, std::string& e) { return needFile("--midi", v, o.midiFile, e); }},
    {"--event", kRender, "QN:S:D1:D2", true,
     "sends one MIDI message (status, two data bytes) at a quarter-note position",
     "QN from 0; S 0x80 to 0xFF; D1, D2 0 to 127 (decimal or 0x-hex)", nullptr,
     [](const std::string& v, HostOptions& o, std::string& e) {
         // The syntax and byte ranges are checked entirely by HostMidiFile::parseEvent; this row
         // only wraps its failure in a reason.
         HostMidiEvent event;
         if (!HostMidiFile::parseEvent(v, &event))
             return refuse(e, "--event '" + v
                                  + "' is not QN:S:D1:D2 (a position in quarter notes, a status byte 0x80 to "
                                    "0xFF and two data bytes, decimal or 0x-hex)");
         o.events.push_back(event);
         return true;
     }},
    {"--out", kDemo, "DIR", false, "the folder the demo's files go to (made when missing)", nullptr, ".",
     [](const std::string& v, HostOptions& o, std::string& e) {
         // Demo's --out checks for empty itself so that the message says "folder" rather than
         // "file".
         if (v.empty())
             return refuse(e, "--out needs a folder");
         o.outDir = v;
         return true;
     }},
    {"--out", kSnapshot, "FILE.png", false,
     "the PNG picture written (through a temporary file beside it); not the file of --load-state, --save-state "
     "or --script",
     "a name ending in .png (any case), or a device or FIFO", nullptr,
     [](const std::string& v, HostOptions& o, std::string& e) { return needFile("--out", v, o.output, e); }, true},
    {"--script", kSnapshot, "FILE", false,
     "an editor script run before the picture (its lines above; a leading UTF-8 byte-order mark is skipped)", nullptr,
     nullptr,
     [](const std::string& v, HostOptions& o, std::string& e) { return needFile("--script", v, o.script, e); }},
    {"--zoom", kSnapshot, "Z", false, "the picture's zoom factor; nothing is stored",
     "0.9, 1, 1.1, ... 2 (the editor's factors)", "the editor's zoom",
     [](const std::string& v, HostOptions& o, std::string& e) {
         // Parsed into a local and stored only once the factor is listed, so o.zoom keeps 0 (the
         // editor's own zoom) on failure.
         double z = 0.0;
         if (!parseNumber(v, &z) || !isListedZoomFactor(z))
             return refuse(e, "--zoom '" + v + "' is not one of the editor's factors 0.9, 1, 1.1, ... 2");
         o.zoom = z;
         return true;
     }},
    {"--quiet", kRender | kDemo, nullptr, false, "no progress line and no notes (warnings are still shown)", nullptr,
     "a progress line on a terminal's standard error",
     [](const std::string&, HostOptions& o, std::string&) { return o.quiet = true; }},
};

// The lines of a snapshot's editor script (Host/HostEditorScript), as its
// help lists them.
struct ScriptLineRow {
    // Written padded to the widest syntax, so that every meaning starts in one column.
    const char* syntax;
    const char* meaning;
};

const ScriptLineRow kScriptLines[] = {
    {"click X Y [BUTTON]", "press and release BUTTON: 1 to 9, left, middle or right (default left)"},
    {"press X Y [BUTTON]", "press BUTTON"},
    {"release X Y [BUTTON]", "release BUTTON"},
    {"move X Y", "move the pointer (with the buttons held)"},
    {"drag X1 Y1 X2 Y2 [BUTTON]", "press, move and release"},
    {"wheel X Y DX DY", "turn the wheel DX, DY steps, each -1000 to 1000 (up and left positive)"},
    {"key NAME", "press and release the key of this X11 keysym name (Return, KP_Add, a, ...)"},
    {"keydown NAME", "press a key"},
    {"keyup NAME", "release a key"},
    {"type TEXT", "type the rest of the line"},
    {"drop X Y", "a drop without items"},
    {"drop X Y file PATH...", "a drop of one file item per path"},
    {"drop X Y text TEXT", "a drop of one text item, the rest of the line"},
    {"wait MS", "let MS milliseconds pass (0 to 600000); timers fire"},
    {"snapshot FILE.png", "write the picture so far as a PNG"},
    {"pick TEXT", "press and release on the row named TEXT in the open menu or its open submenu"},
};

// Printed after the script-line table in the snapshot help.
const char kScriptNotes[] = "X and Y are whole unscaled editor pixels, -100000 to 100000. click, press,\n"
                            "release, move, drag, wheel, key, keydown and keyup take the modifiers shift,\n"
                            "ctrl, alt and super after their arguments. Empty lines and lines starting with\n"
                            "\"#\" are skipped; a UTF-8 byte-order mark before the first line is skipped too.\n"
                            "No view of the editor takes drops. A line that does not parse stops everything\n"
                            "before it runs: \"script line N: ...\", exit 2.\n";

// The wrap width of help text; usageLines wraps at 100 columns instead.
constexpr std::size_t kHelpColumns = 80;

// lead, then text broken at its spaces into lines of at most kHelpColumns
// columns, the further lines indented as far as lead (a longer word stands
// on a line of its own).
std::string wrappedLines(const std::string& lead, const std::string& text) {
    // Continuation lines are indented by the width of lead, so the text stays in one column
    // beneath it.
    const std::string indent(lead.size(), ' ');
    std::string out = lead;
    // lineEmpty starts true, so the first word always follows lead directly, even when it is
    // longer than the width.
    std::size_t column = lead.size(), at = 0;
    bool lineEmpty = true;
    while (at < text.size()) {
        // When no space is left, find returns npos and min clamps it to the end of the text.
        const std::size_t end = std::min(text.find(' ', at), text.size());
        const std::string word = text.substr(at, end - at);
        // at may pass the end by one; the loop condition then stops.
        at = end + 1;
        // Runs of spaces give empty words, which are dropped, so output words are always separated
        // by exactly one space.
        if (word.empty())
            continue;
        // Example: lead of 6 spaces, column at 78, next word "abc": 78 + 1 + 3 = 82 > 80, so the
        // text breaks, returns to column 6 and ends at column 9.
        if (!lineEmpty && column + 1 + word.size() > kHelpColumns) {
            out += "\n" + indent;
            column = indent.size();
            lineEmpty = true;
        }
        if (!lineEmpty) {
            out += ' ';
            ++column;
        }
        out += word;
        column += word.size();
        lineEmpty = false;
    }
    return out + "\n";
}

// The script lines as a table below the command's description.
std::string scriptLinesText() {
    // The width of the longest syntax. Each row is padded to width + 2, and wrappedLines indents
    // the row's continuation lines to that same column.
    std::size_t width = 0;
    for (const ScriptLineRow& row : kScriptLines)
        width = std::max(width, std::string(row.syntax).size());
    std::string text = "\nscript lines (--script FILE, one a line):\n";
    for (const ScriptLineRow& row : kScriptLines) {
        const std::string syntax = row.syntax;
        text += wrappedLines("  " + syntax + std::string(width + 2 - syntax.size(), ' '), row.meaning);
    }
    return text + kScriptNotes;
}

// Examples: "[--tempo BPM]", "[--set NAME_OR_ID=VALUE]..." and, for a required option, "--out
// FILE.png".
std::string optionUsage(const HostOptionRow& option) {
    // Appends only: GCC 12 warns wrongly (-Wrestrict) on "literal" + string.
    std::string text = option.required ? "" : "[";
    text += option.name;
    if (option.value) {
        text += ' ';
        text += option.value;
    }
    if (!option.required)
        text += ']';
    if (option.repeatable)
        text += "...";
    return text;
}

// "stepcairn NAME OPERANDS [options...]" wrapped below the command.
std::string usageLines(const HostCommandRow& command, const char* lead) {
    // The leads "usage: " and "       " are both seven characters, so every command's words line
    // up. An empty operands string adds nothing.
    const std::string start = std::string(lead) + "stepcairn " + command.name
                              + (command.operands[0] ? std::string(" ") + command.operands : std::string());
    // Continuation lines begin with start's width in spaces, then " word", so wrapped options
    // align one column after the end of start.
    const std::string indent(start.size() + 1, ' ');
    std::string text = start, line = start;
    // The options a command cannot run without come first.
    std::vector<const HostOptionRow*> options;
    for (const HostOptionRow& option : kOptions)
        if (option.commands & hostCommandBit(command.command))
            options.push_back(&option);
    // Required options move to the front while all others keep their table order. The help's
    // options list does not do this and follows the table order.
    std::stable_partition(options.begin(), options.end(), [](const HostOptionRow* o) { return o->required; });
    for (const HostOptionRow* option : options) {
        const std::string word = optionUsage(*option);
        // line tracks only the current line's length; a word that would pass column 100 starts a
        // new indented line.
        if (line.size() + 1 + word.size() > 100) {
            text += '\n';
            text += indent.substr(0, indent.size() - 1);
            line = indent.substr(0, indent.size() - 1);
        }
        text += " " + word;
        line += " " + word;
    }
    return text + "\n";
}

// Shared by the overview help and every command's help.
const char kExitCodes[] = "exit status:\n"
                          "  0    done\n"
                          "  1    the work failed (an unreadable or refused file, a write that failed)\n"
                          "  2    usage error, such as an output that is an input (the line says which)\n"
                          "  130  stopped by Ctrl-C (SIGINT); 143 stopped by SIGTERM\n";

}  // namespace

// A span over the whole static table, which lives as long as the program.
std::span<const HostCommandRow> hostCommandRows() {
    return kCommands;
}

std::span<const HostOptionRow> hostOptionRows() {
    return kOptions;
}

// An exact, case-sensitive match on the name; null when no command has it.
const HostCommandRow* findHostCommand(const std::string& name) {
    for (const HostCommandRow& c : kCommands)
        if (name == c.name)
            return &c;
    return nullptr;
}

// Null both for an unknown name and for a known option that this command does not take.
const HostOptionRow* findHostOption(const std::string& name, HostOptions::Command command) {
    for (const HostOptionRow& o : kOptions)
        if (name == o.name && (o.commands & hostCommandBit(command)))
            return &o;
    return nullptr;
}

// With the five rows: i = 0 adds "info", i = 1 to 3 add ", " before each name, and i = 4 adds " or
// snapshot". A single row gives just its name.
std::string hostCommandList() {
    std::string text;
    const std::size_t n = std::size(kCommands);
    for (std::size_t i = 0; i < n; ++i)
        text += std::string(i == 0 ? "" : i + 1 == n ? " or " : ", ") + kCommands[i].name;
    return text;
}

// Only the first line carries "usage: "; the rest start with seven spaces.
std::string hostUsageText() {
    std::string text;
    bool first = true;
    for (const HostCommandRow& c : kCommands) {
        text += usageLines(c, first ? "usage: " : "       ");
        first = false;
    }
    text += "       stepcairn help [COMMAND] | COMMAND --help | --version\n";
    return text;
}

// A null command gives the overview: usage, one line per command plus help, the exit codes and a
// pointer to the per-command help.
std::string hostHelpText(const HostCommandRow* command) {
    if (!command) {
        // The summaries start in one column, two spaces after the longest name.
        const std::string help = "help";
        // The width starts at "help" because that row is printed too, even though it is not in the
        // table.
        std::size_t width = help.size();
        for (const HostCommandRow& c : kCommands)
            width = std::max(width, std::string(c.name).size());
        auto row = [width](const std::string& name, const std::string& summary) {
            // Example: width 8 ("snapshot") gives "  info" plus six spaces, so every summary
            // starts at column 12.
            return "  " + name + std::string(width + 2 - name.size(), ' ') + summary + "\n";
        };
        std::string text = hostUsageText() + "\ncommands:\n";
        for (const HostCommandRow& c : kCommands)
            text += row(c.name, c.summary);
        text += row(help, "shows this text, or a command's options, ranges and defaults") + "\n";
        text += kExitCodes;
        text += "\nSee 'stepcairn help COMMAND' for a command's options and examples.\n";
        return text;
    }
    std::string summary = command->summary;
    // Only the first letter is raised, so "renders an audio file..." opens the help as a sentence.
    summary[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(summary[0])));
    std::string text = usageLines(*command, "usage: ") + "\n" + summary + ".\n" + command->description;
    // Only snapshot takes a script, so only its help lists the script lines, between its
    // description and its options.
    if (command->command == Command::Snapshot)
        text += scriptLinesText();
    text += "\noptions:\n";
    // Rows whose command set lacks this command are skipped; the rest print in table order.
    for (const HostOptionRow& option : kOptions) {
        if (!(option.commands & hostCommandBit(command->command)))
            continue;
        std::string head = "  ";
        head += option.name;
        if (option.value) {
            head += ' ';
            head += option.value;
        }
        text += head + (option.repeatable ? " (repeatable)" : "") + "\n";
        text += wrappedLines("      ", option.meaning);
        // A null range or default prints no line at all.
        if (option.range)
            text += "      range: " + std::string(option.range) + "\n";
        if (option.defaultText)
            text += "      default: " + std::string(option.defaultText) + "\n";
    }
    text += "  --help\n      shows this text\n\n";
    text += kExitCodes;
    text += "\nexamples:\n";
    const std::string examples = command->examples;
    std::size_t start = 0;
    // Splits at '\n'. A trailing newline makes the last start equal to the size, so no empty
    // example line is printed; without one, npos takes the rest.
    while (start < examples.size()) {
        const std::size_t end = examples.find('\n', start);
        text += "  " + examples.substr(start, end - start) + "\n";
        start = end == std::string::npos ? examples.size() : end + 1;
    }
    return text;
}
