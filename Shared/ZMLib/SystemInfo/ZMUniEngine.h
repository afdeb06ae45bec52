#pragma once
// Base of a simple library engine with a system information of its own
// (block size 4, no managers). Every operation does nothing here except that
// getParameter answers 0 and the rate-change notifications re-run init().
#include "Shared/ZMLib/SystemInfo/ZMSystemInfo.h"

class ZMChunk;

class ZMUniEngine {
public:
    // [main]
    ZMUniEngine();
    virtual ~ZMUniEngine();
    ZMUniEngine(const ZMUniEngine&) = delete;
    ZMUniEngine& operator=(const ZMUniEngine&) = delete;

    // [audio]
    virtual void blockprocess(float* left, float* right, int samples);
    // [any]
    virtual void setparameter(int index, float value);
    // [main]
    virtual void init();
    // [main] Calls init().
    virtual void onSRateChanged();
    // [audio, main] The audio thread on a host tempo change. Calls init().
    virtual void onBPMChanged();
    // [audio] Once per control tick.
    virtual void clock();
    // [any]
    virtual void setParameter(int index, float value);
    // [any] Answers 0.
    virtual float getParameter(int index);
    // [main] Write an empty text into a non-null buffer.
    virtual void getParameterLabel(int index, char* text);
    virtual void getParameterDisplay(int index, char* text);
    virtual void getParameterName(int index, char* text);
    // [main]
    virtual void load(ZMChunk& chunk, int version);
    virtual void save(ZMChunk& chunk, int version);

    ZMSystemInfo& getSystemInfo() { return systemInfo; }

protected:
    ZMSystemInfo systemInfo;
};
