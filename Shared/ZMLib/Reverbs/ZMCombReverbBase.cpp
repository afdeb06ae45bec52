/*
 * Shared core of the comb-and-all-pass reverbs. setNetworkParameter maps five parameters onto
 * feedback, wet, damp, width and the filter coefficient. tickNetwork derives wet1, wet2 and damp2.
 * process feeds one mono sum to both channels, crosses their outputs by the width matrix,
 * high-passes each side and adds it to the input.
 */
#include "Shared/ZMLib/Reverbs/ZMCombReverbBase.h"

#include "Shared/ZMLib/Effects/ZMListIndex.h"
#include "Shared/ZMLib/SystemInfo/ZMSystemInfo.h"

#include <cmath>
#include <cstdio>

namespace {

constexpr float kFilterX = 0.11f;  // damping 1 - 0.11

void zeroFilter(ZMBsmallfilter& f) {
    f.low = f.high = f.band = f.f = f.spare = 0.0;
}

}  // namespace

ZMCombReverbBase::ZMCombReverbBase(int idArg, int numParams, ZMSystemInfo& info)
    : ZMEffect(idArg, numParams, info, nullptr),
      network(info.memoryManager, true) {
    // A failed allocation leaves playState 1, which makes process return without touching the
    // samples.
    if (!network.allocate())
        playState = 1;
    inputGain = ZMCombAllpassNetwork::kInputGain;
    filterL = std::make_unique<ZMBsmallfilter>(1, kFilterX, info);
    filterR = std::make_unique<ZMBsmallfilter>(1, kFilterX, info);
}

ZMCombReverbBase::~ZMCombReverbBase() {
    filterL.reset();
    filterR.reset();
}

float ZMCombReverbBase::processleft(float x) {
    return ZMCombAllpassNetwork::run(network.channels[0], x, feedback, damp, damp2);
}

float ZMCombReverbBase::processright(float x) {
    return ZMCombAllpassNetwork::run(network.channels[1], x, feedback, damp, damp2);
}

void ZMCombReverbBase::setNetworkParameter(unsigned index, float x) {
    values[index] = x;
    const float v = ZMClampUnit(x);
    switch (index) {
    case 0:
        // Size 0.5 gives 0.28 x 0.5 + 0.7 = 0.84, the default; the range is 0.7 to 0.98.
        feedback = 0.28f * v + 0.7f;
        break;
    case 1:
        wet = 3.0f * v;
        clock();
        break;
    case 2:
        damp = 0.4f * v;
        clock();
        break;
    case 3:
        width = v;
        clock();
        break;
    case 4: {
        // Uses the raw x, not the clamped v, so x 0.5 gives 0.0625, and any |x| above 1 gives more
        // than 1 and is ignored.
        const float f = x * x * x * x;
        if (f <= 1.0f) {  // NaN keeps the coefficient too
            if (filterL)
                filterL->f = f;
            if (filterR)
                filterR->f = f;
        }
        break;
    }
    default:
        break;
    }
}

void ZMCombReverbBase::tickNetwork() {
    // Width 1 sends all wet to its own side (wet1 = wet, wet2 = 0); width 0 splits it evenly, wet1
    // = wet2 = wet / 2.
    wet1 = (0.5f * width + 0.5f) * wet;
    wet2 = (0.5f - 0.5f * width) * wet;
    damp2 = 1.0f - damp;
}

void ZMCombReverbBase::reset() {
    if (filterL)
        zeroFilter(*filterL);
    if (filterR)
        zeroFilter(*filterR);
    mute();
}

void ZMCombReverbBase::getParameterValueString(unsigned index, float x, char* text) {
    if (index < 5)
        std::snprintf(text, kZMValueTextSize, "%3.2f %%", x * 100.0f);
}

void ZMCombReverbBase::restartSignal() {
    network.mute();
    filterL->reset();
    filterR->reset();
}

void ZMCombReverbBase::process(float* left, float* right) {
    if (playState == 1 || !left || !right)
        return;
    // Both channels take the same mono sum scaled by inputGain.
    const float x = (*left + *right) * inputGain;
    const float l = ZMCombAllpassNetwork::runAccessFirst(network.channels[0], x, feedback, damp, damp2);
    const float r = ZMCombAllpassNetwork::runAccessFirst(network.channels[1], x, feedback, damp, damp2);
    const float hl = highPass(*filterL, wet1 * l + wet2 * r);
    const float hr = highPass(*filterR, wet1 * r + wet2 * l);
    *left = *left + wetGain * hl;
    *right = *right + wetGain * hr;
}
