/*
 * Keeps the installed backend in a plain pointer; osMidiOut falls back to one system backend that
 * is built on its first call.
 */
#include "Platform/MIDI/OSMidiOut.h"

#include "Platform/MIDI/OSMidiOutAlsa.h"

namespace {

OSMidiOut* s_installed = nullptr;

}  // namespace

OSMidiOut& osMidiOut() {
    static OSMidiOutAlsa system;
    return s_installed != nullptr ? *s_installed : system;
}

OSMidiOut* osInstallMidiOut(OSMidiOut* backend) {
    OSMidiOut* previous = s_installed;
    s_installed = backend;
    return previous;
}
