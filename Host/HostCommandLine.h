#pragma once
// The command line of `stepcairn`:
//   stepcairn info [--mono]
//   stepcairn render IN OUT [--mono] [--tempo BPM] [--start QN] [--block N]
//                           [--tail SECONDS] [--set NAME_OR_ID=VALUE]...
//                           [--bypass] [--load-state FILE] [--save-state FILE]
//                           [--preset FILE.zmS] [--save-preset FILE.zmS]
//                           [--midi FILE.mid] [--event QN:S:D1:D2]... [--quiet]
//   stepcairn demo [--out DIR] [--quiet]
//   stepcairn help [COMMAND], stepcairn COMMAND --help, stepcairn --version
// Exit status 0 on success, 1 when the work failed (unreadable file, refused
// state, a write that failed), 2 for a usage error (and OUT naming IN), 130
// or 143 when SIGINT or SIGTERM stopped a render or ended an edit session;
// every failure prints one line to the error stream and leaves no output
// file behind. The options
// are described in Host/HostOptionTable.
#include "Host/HostOptionTable.h"
#include "Platform/AAX/AAX_Description.h"

#include <iosfwd>
#include <string>
#include <vector>

class HostCommandLine {
public:
    static constexpr int kExitOk = 0;
    static constexpr int kExitFailed = 1;
    static constexpr int kExitUsage = 2;

    // [main] Parses the arguments after the program name; false with a one-line
    // reason for a usage error.
    static bool parse(const std::vector<std::string>& arguments, HostOptions* options, std::string* error);

    // [main] Runs one command line (argv[0] is the program name) against the
    // package whose registration entry is given; normal output goes to out,
    // warnings and failures to err, and the progress line too when
    // errIsTerminal. SIGINT and SIGTERM stop a render while it runs and end
    // an edit session as closing its window does. Returns
    // the exit status.
    static int run(int argc, const char* const* argv, AAX_RegistrationEntry entry, std::ostream& out, std::ostream& err,
                   bool errIsTerminal = false);

    static std::string usage();
};
