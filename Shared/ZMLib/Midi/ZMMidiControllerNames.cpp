/*
 * Maps MIDI controller numbers to short display names through a 128-entry table, plus three
 * negative virtual numbers for messages that have no controller number. getCCName answers
 * "undefined" for 128 and above. getCCNameVirtual checks -3, -2 and -1 first and passes the rest
 * to getCCName, so any other negative number also reads "undefined".
 */
#include "Shared/ZMLib/Midi/ZMMidiControllerNames.h"

namespace {

// Controllers without a name of their own read "#" and their number. The
// names of 84, 121 and 122 end in one blank.
const char* const midiCtrlName[128] = {
    "Banksel",      "Modulation",   "Breath",       "#3",           "Foot",         "Portamento", "DataEntry",
    "Volume",       "Balance",      "#9",           "Pan",          "Expression",   "GenPurp1",   "GenPurp2",
    "GenPurp3",     "GenPurp4",     "#16",          "#17",          "#18",          "#19",        "#20",
    "#21",          "#22",          "#23",          "#24",          "#25",          "#26",        "#27",
    "#28",          "#29",          "#30",          "#31",          "BankSelLSB",   "Mod LSB",    "BreathLSB",
    "FootLSB",      "PortaLSB",     "DataEntLSB",   "VolumeLSB",    "BalanceLSB",   "#40",        "Pan LSB",
    "Expr LSB",     "#43",          "#44",          "#45",          "#46",          "#47",        "#48",
    "#49",          "#50",          "#51",          "#52",          "#53",          "#54",        "#55",
    "#56",          "#57",          "#58",          "#59",          "#60",          "#61",        "#62",
    "#63",          "Sustain",      "Porta On/Off", "Sostenuto",    "Soft pedal",   "Legato fs",  "Hold 2",
    "Sound var",    "Harmonique",   "Release time", "Attack time",  "Cut-off",      "#75",        "#76",
    "#77",          "#78",          "#79",          "GenPurp5",     "GenPurp6",     "GenPurp7",   "GenPurp8",
    "Porta ",       "#85",          "#86",          "#87",          "#88",          "#89",        "#90",
    "ExtFx1 Depth", "ExtFx2 Depth", "ExtFx3 Depth", "ExtFx4 Depth", "ExtFx5 Depth", "Data inc",   "Data dec",
    "Nrpn LSB",     "Nrpn MSB",     "Rpn LSB",      "Rpn MSB",      "#102",         "#103",       "#104",
    "#105",         "#106",         "#107",         "#108",         "#109",         "#110",       "#111",
    "#112",         "#113",         "#114",         "#115",         "#116",         "#117",       "#118",
    "#119",         "AllSound off", "Reset ",       "Local ",       "AllNotes off", "Omni ON",    "Omni OFF",
    "Mono ON",      "Poly ON",
};

// Shared by both lookups, so every out-of-range number returns the same pointer.
constexpr const char* kUndefined = "undefined";

}  // namespace

// The table holds exactly 128 names, so cc < 128 is the whole range check: 7 gives "Volume", 128
// gives "undefined".
const char* getCCName(unsigned int cc) {
    return cc < 128 ? midiCtrlName[cc] : kUndefined;
}

// -2 gives "Pitchbend", -4 gives "undefined", and 64 gives "Sustain" through the table.
const char* getCCNameVirtual(int cc) {
    switch (cc) {
    case -3:
        return "Programmchange";
    case -2:
        return "Pitchbend";
    case -1:
        return "Aftertouch";
    default:
        // The cast happens only for cc >= 0, so no negative number wraps into a large unsigned
        // index.
        return cc >= 0 ? getCCName(static_cast<unsigned>(cc)) : kUndefined;
    }
}

// Only controller 10, named "Pan" in the table, counts as bipolar. Every other number answers
// false, including 8, named "Balance".
bool isCCBipolar(unsigned int cc) {
    return cc == 10;
}
