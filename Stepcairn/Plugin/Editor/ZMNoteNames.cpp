/*
 * Names a MIDI note as pitch letter plus octave, using floor division so that negative notes also
 * map to a pitch of 0 to 11.
 */
#include "Stepcairn/Plugin/Editor/ZMNoteNames.h"

std::string zmNoteName(int note) {
    static const char* const kNames[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
    // Floor division, also for negative numbers.
    const int octave = (note >= 0 ? note / 12 : -((-note + 11) / 12));
    const int pitch = note - octave * 12;
    return std::string(kNames[pitch]) + std::to_string(octave - 2);
}
