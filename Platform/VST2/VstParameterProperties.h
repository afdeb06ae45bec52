#pragma once
// What a plug-in tells its host about one parameter beyond its name and
// value. Only the fields the product fills; the field order is this model's
// own.
#include "Platform/VST2/AEffect.h"

enum VstParameterFlags : VstInt32 {
    kVstParameterIsSwitch = 1 << 0,  // an on/off parameter
};

struct VstParameterProperties {
    VstInt32 flags;                    // VstParameterFlags
    VstInt16 reserved;                 // always 0
    char label[kVstStringBufferSize];  // at most 64 characters and a terminator
};
