// The command-line host `stepcairn`: runs the plug-in package linked into it.
#include "Host/HostCommandLine.h"
#include "Platform/VSTGUI/CBitmap.h"
#include "Shared/AAXWrapper/ZODIRWrapperEntry.h"

#include <cstdlib>
#include <iostream>
#include <unistd.h>

int main(int argc, char** argv) {
    // [main] The editor's pictures come from the styled set of this build
    // tree unless $STEPCAIRN_RESOURCES names another folder.
    if (const char* folder = std::getenv("STEPCAIRN_RESOURCES"); folder == nullptr || *folder == '\0')
        VSTGUI::CBitmap::setResourceFolders({STEPCAIRN_STYLED_PICTURES});
    return HostCommandLine::run(argc, argv, &GetEffectDescriptions, std::cout, std::cerr, ::isatty(STDERR_FILENO) == 1);
}
