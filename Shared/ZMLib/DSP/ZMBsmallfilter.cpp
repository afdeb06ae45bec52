/*
 * Registers the filter's four state words with the memory manager when one is given, removes them
 * on destruction, and wraps the header's inline sample step into block processing and a reset.
 */
#include "Shared/ZMLib/DSP/ZMBsmallfilter.h"

#include "Shared/ZMLib/DSP/ZMGuard.h"
#include "Shared/ZMLib/SystemInfo/ZMMemoryManager.h"
#include "Shared/ZMLib/SystemInfo/ZMSystemInfo.h"

// x = 0.3 gives q = 0.7. The output pointer is chosen once here, so process only dereferences it.
ZMBsmallfilter::ZMBsmallfilter(int outputSelect, float x, ZMSystemInfo& info)
    : q(1.0 - static_cast<double>(x)),
      output(outputSelect != 0 ? &high : &low),
      memoryManager(info.memoryManager) {
    // Without a memory manager nothing is registered, and the destructor skips removal by the same
    // test.
    if (memoryManager) {
        memoryManager->addMemory(&spare, sizeof(double), 0.0f);
        memoryManager->addMemory(&low, sizeof(double), 0.0f);
        memoryManager->addMemory(&high, sizeof(double), 0.0f);
        memoryManager->addMemory(&band, sizeof(double), 0.0f);
    }
}

ZMBsmallfilter::~ZMBsmallfilter() {
    if (memoryManager) {
        memoryManager->removeMemory(&spare);
        memoryManager->removeMemory(&low);
        memoryManager->removeMemory(&high);
        memoryManager->removeMemory(&band);
    }
}

void ZMBsmallfilter::blockprocess(float* samples, int count) {
    // A zero or negative count returns before the null check.
    if (count <= 0)
        return;
    ZM_GUARD(!samples);
    for (int i = 0; i < count; ++i)
        samples[i] = static_cast<float>(process(samples[i]));
}

void ZMBsmallfilter::reset() {
    // f and q stay as set.
    low = high = band = spare = 0.0;
}
