/*
 * Defines the library's process-wide values with their defaults, and the start-up that replaces
 * them with the product's data.
 */
#include "Shared/ZMLib/Services/ZMLIB.h"

#include "Shared/ZMLib/DSP/ZMWaveTables.h"
#include "Shared/ZMLib/Services/ZMMSGBOX.h"

#include <cstdlib>

std::string ZMLIB::version = "0.0.0.0";
std::int32_t ZMLIB::presetversion = 0;
std::string ZMLIB::applicationName = "undefined";
std::string ZMLIB::webAddress;
bool ZMLIB::multiscroll = true;

int ZMLIB::getApplicationId(std::string name) {
    (void)name;
    return 0;
}

void ZMLIB::init(ZMAppData& data, int libVersion, bool kitVersionOk) {
    version = data.version;
    presetversion = data.presetversion;
    applicationName = data.applicationName;
    // Neither check returns early; the table fill and the reseed below follow in every case.
    if (libVersion != kCompiledVersion)
        ZMMSGBOX("compiled lib version does not match!");
    if (!kitVersionOk)
        ZMMSGBOX("vstgui mismatch compiled %d , init %d  ", 1, 0);
    fillPureSquareTables();
    randStart = static_cast<std::int32_t>(std::rand());
}
