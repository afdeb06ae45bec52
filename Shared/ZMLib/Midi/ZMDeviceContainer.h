#pragma once
// Containers of MIDI input and output devices, and the free functions that
// count and name the system's devices. On this system the library opens no
// device through them: they keep a count of virtual devices, and every
// operation beyond that does nothing (or answers 0). The 16 device names are
// never filled.
//
// Threads: the main thread.
#include "Shared/ZMLib/Chunk/ZMChunk.h"

#include <string>

class ZMDeviceContainerBase {
public:
    virtual ~ZMDeviceContainerBase() = default;

    // [main]
    virtual unsigned getNumVirtualDevices() const = 0;
    virtual unsigned getNumRealDevices() const { return 0; }
    virtual void getRealDeviceName(unsigned /*index*/, char* /*name*/) {}
    virtual void write(ZMChunk& /*chunk*/) {}
    virtual int read(ZMChunk& /*chunk*/, bool /*skip*/) { return 1; }
    virtual void setNumVirtualDevice(unsigned count) = 0;
    virtual void close(unsigned index) = 0;
    virtual int restoreByRegistry() = 0;
    virtual void saveToRegistry() = 0;
};

class ZMDeviceContainer : public ZMDeviceContainerBase {
public:
    static constexpr int kNumNames = 16;

    // [main]
    unsigned getNumVirtualDevices() const override { return numVirtualDevices; }
    void setNumVirtualDevice(unsigned count) override { numVirtualDevices = count; }
    void close(unsigned /*index*/) override {}
    int restoreByRegistry() override { return 0; }
    void saveToRegistry() override {}

    // Test seam: told of every device a container closes (null: nobody).
    using CloseObserver = void (*)(const ZMDeviceContainer* container, unsigned index);
    static inline CloseObserver closeObserver = nullptr;

protected:
    std::string names[kNumNames];
    unsigned numVirtualDevices = 0;
};

class ZMMidiOutDeviceContainer : public ZMDeviceContainer {
public:
    // [main] Closes every virtual device.
    ~ZMMidiOutDeviceContainer() override;

    // [main] Nothing to close on this system; tells the close observer.
    void close(unsigned index) override;
    int restoreByRegistry() override { return 0; }
    void saveToRegistry() override {}
    // [main] No device opens: 0.
    int open(unsigned /*index*/) { return 0; }
    int send(char* /*bytes*/, unsigned /*count*/) { return 0; }
    void sendMidiClock() {}
    int isVirtualOpen(unsigned /*index*/) { return 0; }
};

class ZMMidiInDeviceContainer : public ZMDeviceContainer {
public:
    // [main] Closes every virtual device.
    ~ZMMidiInDeviceContainer() override;

    // [main] Nothing to close on this system; tells the close observer.
    void close(unsigned index) override;
    int restoreByRegistry() override { return 0; }
    void saveToRegistry() override {}
    // [main] No device opens: 0.
    int open(unsigned /*index*/) { return 0; }
    int isVirtualOpen(unsigned /*index*/) { return 0; }
};

// [main] The system's MIDI devices the library opens directly: none.
unsigned getNumMidiInDevices();
unsigned getNumMidiOutDevices();
// [main] Leave name untouched.
void getMidiInDeviceName(unsigned index, char* name);
void getMidiOutDeviceName(unsigned index, char* name);
