#include "Stepcairn/Plugin/Effects/ZMTailEffect.h"

#include <climits>

ZMTailEffect::ZMTailEffect(int idArg, int numParamsArg, ZMSystemInfo& info, ZMPowerSyncList* list,
                           bool feedingAtStart)
    : ZMEffect(idArg, numParamsArg, info, list),
      feed(feedingAtStart),
      silenceHoldLength(kDefaultSilenceHold),
      silenceCounter(0),
      silenceThreshold(kDefaultSilenceThreshold),
      silent(true) {}

void ZMTailEffect::endFeed() {
    silenceCounter = 0;
    silent = false;
    feed = false;
}

void ZMTailEffect::startFeed() {
    feed = true;
    silenceCounter = 0;
    silent = false;
}

void ZMTailEffect::trackSilence(double sumLeft, double sumRight, int n) {
    if (n < 0)
        n = 0;
    const double threshold = static_cast<double>(n) * static_cast<double>(silenceThreshold);
    if (sumLeft > threshold || sumRight > threshold) {
        silenceCounter = 0;
        silent = false;
        return;
    }
    silenceCounter = silenceCounter > INT_MAX - n ? INT_MAX : silenceCounter + n;
    if (silenceCounter >= silenceHoldLength)
        silent = true;
}
