/*
 * Gain and silence bookkeeping for modules whose output outlasts their run. outputGains maps an
 * output mode and level to left and right gains. startFeed and endFeed set or clear the feed flag,
 * and both reset the silence state. trackSilence then counts quiet samples block by block until
 * the silent flag lets isRinging report false.
 */
#include "Stepcairn/Plugin/Effects/ZMTailEffect.h"

#include "Shared/ZMLib/Effects/ZMListIndex.h"

#include <climits>

void ZMTailEffect::outputGains(int mode, float x, double& gainLeft, double& gainRight) {
    const double v = static_cast<double>(ZMClampUnit(x));
    if (mode >= kOutputWet100Panned && mode <= kOutputWet25Panned) {
        // h falls by 0.25 per panned mode: mode 1 gives 1.0 and mode 4 gives 0.25.
        const double h = 1.0 - 0.25 * static_cast<double>(mode - kOutputWet100Panned);
        // Each side holds h up to the middle and then falls linearly to 0 at the far end. For
        // example, h = 1 and v = 0.75 give left 0.5 and right 1.
        gainLeft = v > 0.5 ? 2.0 * h * (1.0 - v) : h;
        gainRight = v < 0.5 ? 2.0 * h * v : h;
        return;
    }
    gainLeft = v;
    gainRight = v;
}

void ZMTailEffect::appendOutputModeNames(std::vector<std::string>& out) {
    for (const char* name : kOutputModeNames)
        out.emplace_back(name);
}

ZMTailEffect::ZMTailEffect(int idArg, int numParamsArg, ZMSystemInfo& info, ZMPowerSyncList* list, bool feedingAtStart)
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
    // The limit scales with the block size: 64 samples at 0.001 give 0.064 per side.
    const double threshold = static_cast<double>(n) * static_cast<double>(silenceThreshold);
    if (sumLeft > threshold || sumRight > threshold) {
        silenceCounter = 0;
        silent = false;
        return;
    }
    // This is a saturating add, so a long quiet stretch cannot wrap the counter negative.
    silenceCounter = silenceCounter > INT_MAX - n ? INT_MAX : silenceCounter + n;
    if (silenceCounter >= silenceHoldLength)
        silent = true;
}
