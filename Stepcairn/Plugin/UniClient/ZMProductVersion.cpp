#include "Stepcairn/Plugin/UniClient/ZMProductVersion.h"

// The build defines STEPCAIRN_VERSION for this file alone, from the
// project's VERSION.
#ifndef STEPCAIRN_VERSION
#error "STEPCAIRN_VERSION is defined by the build"
#endif

const char* zmProductVersion() {
    return STEPCAIRN_VERSION;
}
