/*
 * Default behaviour of the engine base: every hook is empty, getParameter answers 0 and the text
 * getters write an empty string.
 */
#include "Shared/ZMLib/SystemInfo/ZMUniEngine.h"

ZMUniEngine::ZMUniEngine() : systemInfo(4, nullptr, nullptr, nullptr) {}

ZMUniEngine::~ZMUniEngine() = default;

void ZMUniEngine::blockprocess(float*, float*, int) {}

void ZMUniEngine::setparameter(int, float) {}

void ZMUniEngine::init() {}

// Both rate notifications route to init(), so a derived engine that overrides init() recomputes on
// a sample rate or tempo change.
void ZMUniEngine::onSRateChanged() {
    init();
}

void ZMUniEngine::onBPMChanged() {
    init();
}

void ZMUniEngine::clock() {}

void ZMUniEngine::setParameter(int, float) {}

float ZMUniEngine::getParameter(int) {
    return 0.0f;
}

void ZMUniEngine::getParameterLabel(int, char* text) {
    if (text)
        text[0] = '\0';
}

void ZMUniEngine::getParameterDisplay(int, char* text) {
    if (text)
        text[0] = '\0';
}

void ZMUniEngine::getParameterName(int, char* text) {
    if (text)
        text[0] = '\0';
}

void ZMUniEngine::load(ZMChunk&, int) {}

void ZMUniEngine::save(ZMChunk&, int) {}
