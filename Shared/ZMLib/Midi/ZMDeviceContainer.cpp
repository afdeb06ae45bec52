#include "Shared/ZMLib/Midi/ZMDeviceContainer.h"

ZMMidiOutDeviceContainer::~ZMMidiOutDeviceContainer() {
    // Inside a destructor this class's close is the one called.
    for (unsigned i = 0; i < numVirtualDevices; ++i)
        close(i);
}

void ZMMidiOutDeviceContainer::close(unsigned index) {
    if (closeObserver != nullptr)
        closeObserver(this, index);
}

ZMMidiInDeviceContainer::~ZMMidiInDeviceContainer() {
    // Inside a destructor this class's close is the one called.
    for (unsigned i = 0; i < numVirtualDevices; ++i)
        close(i);
}

void ZMMidiInDeviceContainer::close(unsigned index) {
    if (closeObserver != nullptr)
        closeObserver(this, index);
}

unsigned getNumMidiInDevices() {
    return 0;
}

unsigned getNumMidiOutDevices() {
    return 0;
}

void getMidiInDeviceName(unsigned /*index*/, char* /*name*/) {}

void getMidiOutDeviceName(unsigned /*index*/, char* /*name*/) {}
