#pragma once
// The product's files a fresh user gets before the first instance is made.
#include "Stepcairn/Plugin/UniClient/ZMFactoryPresets.h"

// [main] Starts the library with the values every instance starts it with,
// then writes the factory presets that are missing
// (writeMissingFactoryPresets). A host calls it before it creates the
// instance, so that the instance finds "Default" and the "Factory" bank.
ZMFactoryPresetsResult ZODIRWriteFactoryContent();
