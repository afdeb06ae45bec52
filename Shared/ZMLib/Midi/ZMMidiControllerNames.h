#pragma once
// Display names of the MIDI controllers, and which of them is bipolar.
//
// Threads: any (constant tables).

// [any] The name of controller 0 ... 127; "undefined" above.
const char* getCCName(unsigned int cc);
// [any] -3 "Programmchange", -2 "Pitchbend", -1 "Aftertouch", 0 ... 127 as
// getCCName, "undefined" for every other number.
const char* getCCNameVirtual(int cc);
// [any] True only for controller 10 (Pan).
bool isCCBipolar(unsigned int cc);
