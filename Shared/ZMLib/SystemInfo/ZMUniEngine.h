#pragma once
// Base of a simple library engine with a system information of its own
// (block size 4, no managers). Every operation does nothing here except that
// getParameter answers 0 and the rate-change notifications re-run init().
#include "Shared/ZMLib/SystemInfo/ZMSystemInfo.h"

class ZMChunk;

class ZMUniEngine {
public:
    // Main thread.
    ZMUniEngine();
    virtual ~ZMUniEngine();
    ZMUniEngine(const ZMUniEngine&) = delete;
    ZMUniEngine& operator=(const ZMUniEngine&) = delete;

    // Audio thread.
    virtual void blockprocess(float* left, float* right, int samples);
    // Any thread.
    virtual void setparameter(int index, float value);
    // Main thread.
    virtual void init();
    // Calls init(). Main thread.
    virtual void onSRateChanged();
    // Calls init(). Main thread, or the audio thread on a host tempo change.
    virtual void onBPMChanged();
    // Audio thread, once per control tick.
    virtual void clock();
    // Any thread.
    virtual void setParameter(int index, float value);
    // Answers 0. Any thread.
    virtual float getParameter(int index);
    // Write an empty text into a non-null buffer. Main thread.
    virtual void getParameterLabel(int index, char* text);
    virtual void getParameterDisplay(int index, char* text);
    virtual void getParameterName(int index, char* text);
    // Main thread.
    virtual void load(ZMChunk& chunk, int version);
    virtual void save(ZMChunk& chunk, int version);

    ZMSystemInfo& getSystemInfo() { return systemInfo; }

protected:
    ZMSystemInfo systemInfo;
};
