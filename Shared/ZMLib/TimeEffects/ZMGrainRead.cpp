/*
 * Walks a chain of grains through the loop buffers, one entry per output sample; near each grain's
 * end the reading blends into the entries leading up to the next grain's start. Grain values are
 * taken only at grain starts and restarts.
 */
#include "Shared/ZMLib/TimeEffects/ZMGrainRead.h"

#include "Shared/ZMLib/Effects/ZMListIndex.h"

void ZMGrainRead::takeValues() {
    amount = amountSource ? ZMClampUnit(*amountSource) : 1.0f;
    c = grainSizeSource ? *grainSizeSource : 4u;
    c = c < 4u ? 4u : c;
    const float fade = crossfadeSource ? ZMClampUnit(*crossfadeSource) : 0.0f;
    // d runs from 3 to c - 1: with c = 100 and fade 0.5, d = 96 x 0.5 + 3 = 51.
    d = static_cast<unsigned>(static_cast<float>(c - 4) * fade + 3.0f);
}

void ZMGrainRead::restart() {
    n = 0;
    takeValues();
    e = a;
    nextStart = static_cast<unsigned>(amount * static_cast<float>(c) + static_cast<float>(a));
}

void ZMGrainRead::blockProcess(float* outLeft, float* outRight, int count) {
    if (!left || !right || b <= 0) {
        for (int i = 0; i < count; ++i)
            outLeft[i] = outRight[i] = 0.0f;
        return;
    }
    const unsigned end = a + static_cast<unsigned>(b);
    unsigned f = c - d;
    for (int i = 0; i < count; ++i) {
        unsigned index = n + e;
        if (index >= end) {
            restart();
            f = c - d;
            index = a;
        }
        float vl = left[index];
        float vr = right[index];
        if (n >= f) {
            // k counts down from d to 1, so h rises from 0 to (d - 1) / d while j walks the d
            // entries ending just before nextStart.
            const unsigned k = c - n;
            const float h = static_cast<float>(d - k) / static_cast<float>(d);
            const unsigned j = nextStart - k;
            vl = (1.0f - h) * vl + h * left[j];
            vr = (1.0f - h) * vr + h * right[j];
        }
        outLeft[i] = vl;
        outRight[i] = vr;
        ++n;
        if (n >= c) {
            n = 0;
            e = nextStart;
            takeValues();
            f = c - d;
            nextStart = static_cast<unsigned>(amount * static_cast<float>(c) + static_cast<float>(e));
        }
    }
}
