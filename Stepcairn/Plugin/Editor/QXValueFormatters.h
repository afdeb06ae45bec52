#pragma once
// Value texts of the user-edit panel's parameter rows: a normalised value
// (0 to 1) becomes a NUL-terminated text of at most 31 characters in the
// caller's buffer (the value display passes 32 bytes).
//
// Simple formatters take (value, text). Context formatters take (value, text,
// context), the context being a ZMFormatterContext (the parameter row): they
// read the row's slot's attribute choices, its parameter index and the
// system information. They never add a key to the slot: an absent key reads
// as choice 0 (the row adds the keys it needs when it binds, under the
// lock-flag handshake, since adding one replaces what blocks read).
//
// Threads: [main], the editor's drawing.
class ZM_SLM_SPECIAL;
class QXSystemInfo;

struct ZMFormatterContext {
    // The choice under key i; 0 when the slot or the key is absent.
    int attribute(int index) const;

    ZM_SLM_SPECIAL* formatSlot = nullptr;
    const QXSystemInfo* formatInfo = nullptr;
    int formatParameter = 0;
};

using ZMPlainFormatter = void (*)(float value, char* text);
using ZMContextFormatter = void (*)(float value, char* text, void* context);

// [main] Context formatters.
void s_strDelayTime(float value, char* text, void* context);
void s_strTonalizer(float value, char* text, void* context);
void s_strPhaserRate(float value, char* text, void* context);
void s_strLooperSize(float value, char* text, void* context);
void s_strLooperPitch(float value, char* text, void* context);
// [main] Choices outside 0 to 3 are taken as the nearest of them.
void s_strVinylSpeed(float value, char* text, void* context);

// [main] Simple formatters.
void convertTo100Percent(float value, char* text);
void convert0to100(float value, char* text);
void s_strEnvDirection(float value, char* text);
void s_strEnvAttTime(float value, char* text);
void s_strEnvRelTime(float value, char* text);
void s_strRandNumStepsMode(float value, char* text);
void s_strGlideMode(float value, char* text);
