#pragma once
// MIDI note names as the editor shows them: "C3" is note 60, the octave
// floor(n / 12) - 2, so note 0 is "C-2" and note 13 "C#-1".
#include <string>

// [any] The name of note n (0 to 127; other numbers follow the same rule).
std::string zmNoteName(int note);
