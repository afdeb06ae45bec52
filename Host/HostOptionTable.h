#pragma once
// The commands and options of `stepcairn`, each described once: the parser,
// the usage line, `stepcairn help [COMMAND]` and `COMMAND --help` all read
// these tables. A new command adds a row to the command table and its
// options name it in their command set.
#include "Host/HostMidiFile.h"

#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

struct HostOptions {
    enum class Command { Help, Version, Info, Render, Demo, Edit, Snapshot };
    Command command = Command::Help;
    std::string helpTopic;  // Help: the command asked about, empty for all
    bool mono = false;
    double tempo = 120.0;
    double startQuarter = 0.0;
    std::int32_t blockSize = 512;
    double tailSeconds = 0.0;
    std::vector<std::pair<std::string, double>> settings;  // --set, in the order given
    bool bypass = false;
    std::string loadState;
    std::string saveState;
    std::string preset;                 // --preset: a preset file loaded after --load-state
    std::string savePreset;             // --save-preset: the preset file written after the render
    std::string midiFile;               // --midi
    std::vector<HostMidiEvent> events;  // --event, in the order given
    bool quiet = false;
    std::string input;
    std::string output;
    std::string outDir = ".";
    std::string script;  // snapshot: the editor script run before the picture
    double zoom = 0.0;   // snapshot: the picture's zoom factor (0: the editor's)
};

// The bit of a command in an option's command set.
constexpr unsigned hostCommandBit(HostOptions::Command command) {
    return 1u << static_cast<unsigned>(command);
}

struct HostCommandRow {
    HostOptions::Command command;
    const char* name;
    const char* operands;     // "IN OUT", or empty
    const char* summary;      // one line
    const char* description;  // lines of the command's help, each ending in "\n"
    const char* examples;     // command lines, each ending in "\n"
};

struct HostOptionRow {
    const char* name;   // "--tempo"
    unsigned commands;  // hostCommandBit of each command that takes it
    const char* value;  // "BPM"; null for a switch
    bool repeatable;
    const char* meaning;
    const char* range;        // null: any
    const char* defaultText;  // null: none (a switch is off)
    // Stores the value (empty for a switch) in options; false with a
    // one-line reason that names the option.
    bool (*parse)(const std::string& value, HostOptions& options, std::string& error);
    bool required = false;  // the command cannot run without it
};

// [main] Like everything below.
std::span<const HostCommandRow> hostCommandRows();
std::span<const HostOptionRow> hostOptionRows();
const HostCommandRow* findHostCommand(const std::string& name);
const HostOptionRow* findHostOption(const std::string& name, HostOptions::Command command);

// "info, render or demo".
std::string hostCommandList();
// The usage lines of every command.
std::string hostUsageText();
// The help of one command (null: the overview of all of them).
std::string hostHelpText(const HostCommandRow* command);
