// The command-line host `stepcairn`: runs the plug-in package linked into it.
#include "Host/HostCommandLine.h"
#include "Shared/AAXWrapper/ZODIRWrapperEntry.h"

#include <iostream>
#include <unistd.h>

int main(int argc, char** argv) {
    return HostCommandLine::run(argc, argv, &GetEffectDescriptions, std::cout, std::cerr, ::isatty(STDERR_FILENO) == 1);
}
