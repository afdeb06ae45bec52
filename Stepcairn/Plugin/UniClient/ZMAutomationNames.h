#pragma once
// The names of the plug-in object's 116 host parameters. Entries 0 to 15 are
// fixed; entries 16 to 115 (the start values of the user slots' parameter
// motions) are composed by a static initialiser object before any instance
// exists: lane name, "U" and slot 1 to 4, "P" and motion 1 to 5, e.g.
// "LoopU1P1", "EnvU2P1", "FX2U4P5".
//
// Threads: written once during static initialisation, then only read, from
// any thread.

constexpr int kZMNumAutomationNames = 116;
constexpr int kZMAutomationNameSize = 16;

extern char s_AutomationNames[kZMNumAutomationNames][kZMAutomationNameSize];

// Composes entries 16 to 115; its one static instance runs at start-up.
struct ZMStaticInitializerpnames {
    ZMStaticInitializerpnames();
};
