#include "Shared/ZMLib/Services/ZMLIB.h"

std::int32_t ZMLIB::presetversion = 0;
std::string ZMLIB::applicationName = "undefined";
