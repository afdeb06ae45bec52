#pragma once
// The command line of `stepcairn`:
//   stepcairn info [--mono]
//   stepcairn render IN OUT [--mono] [--tempo BPM] [--start QN] [--block N]
//                           [--tail SECONDS] [--set NAME_OR_ID=VALUE]...
//                           [--bypass] [--load-state FILE] [--save-state FILE]
//                           [--preset FILE.zmS] [--save-preset FILE.zmS]
//                           [--midi FILE.mid] [--event QN:S:D1:D2]... [--quiet]
//   stepcairn demo [--out DIR] [--quiet]
// Exit status 0 on success, 1 when the work failed (unreadable file, refused
// state, a write that failed), 2 for a usage error; every failure prints one
// line to the error stream and leaves no output file behind.
#include "Host/HostMidiFile.h"
#include "Platform/AAX/AAX_Description.h"

#include <cstdint>
#include <iosfwd>
#include <string>
#include <utility>
#include <vector>

struct HostOptions {
    enum class Command { Help, Info, Render, Demo };
    Command command = Command::Help;
    bool mono = false;
    double tempo = 120.0;
    double startQuarter = 0.0;
    std::int32_t blockSize = 512;
    double tailSeconds = 0.0;
    std::vector<std::pair<std::string, double>> settings; // --set, in the order given
    bool bypass = false;
    std::string loadState;
    std::string saveState;
    std::string preset;      // --preset: a preset file loaded after --load-state
    std::string savePreset;  // --save-preset: the preset file written after the render
    std::string midiFile;                 // --midi
    std::vector<HostMidiEvent> events;    // --event, in the order given
    bool quiet = false;
    std::string input;
    std::string output;
    std::string outDir = ".";
};

class HostCommandLine {
public:
    static constexpr int kExitOk = 0;
    static constexpr int kExitFailed = 1;
    static constexpr int kExitUsage = 2;

    // Parses the arguments after the program name; false with a one-line
    // reason for a usage error. Main thread.
    static bool parse(const std::vector<std::string>& arguments, HostOptions* options, std::string* error);

    // Runs one command line (argv[0] is the program name) against the package
    // whose registration entry is given; normal output goes to out, progress
    // and failures to err. Returns the exit status. Main thread.
    static int run(int argc, const char* const* argv, AAX_RegistrationEntry entry, std::ostream& out,
                   std::ostream& err);

    static const char* usage();
};
