/*
 * Turns a normalised parameter value into the text of a row's value field. Context formatters
 * resolve their context pointer through ctx and then choose a format from the slot's attribute
 * choices, the parameter index or the system information. Simple formatters use the value alone.
 * Every write is an snprintf bounded by kTextSize, so the caller's buffer must hold at least 32
 * bytes.
 */
#include "Stepcairn/Plugin/Editor/QXValueFormatters.h"

#include "Shared/ZMLib/Effects/ZMSyncList.h"
#include "Shared/ZMLib/SystemInfo/QXSystemInfo.h"
#include "Stepcairn/Plugin/Effects/ZMPitchDelayQSTEPCAIRN.h"
#include "Stepcairn/Plugin/Effects/ZMTonalizerSTEPCAIRN.h"
#include "Stepcairn/Plugin/Effects/ZMVinylEffect.h"
#include "Stepcairn/Plugin/Effects/ZM_SLM_SPECIAL.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

namespace {

constexpr std::size_t kTextSize = 32;

// A null context yields one shared, default-built context whose slot and info are null. Its
// attribute reads then give 0, and any formatter that checks formatInfo takes its fallback.
const ZMFormatterContext& ctx(void* context) {
    static const ZMFormatterContext none;
    return context != nullptr ? *static_cast<const ZMFormatterContext*>(context) : none;
}

}  // namespace

// findAttribute gives an optional, so a key the slot lacks reads as 0, the same as having no slot.
int ZMFormatterContext::attribute(int index) const {
    if (formatSlot == nullptr)
        return 0;
    return formatSlot->findAttribute(index).value_or(0);
}

// Without system information the text is left empty. A negative choice is clamped to 0 before the
// unsigned cast, so it cannot wrap to a huge mode.
void s_strDelayTime(float value, char* text, void* context) {
    const ZMFormatterContext& c = ctx(context);
    if (c.formatInfo == nullptr) {
        text[0] = 0;
        return;
    }
    const int choice = c.attribute(c.formatParameter);
    std::snprintf(text, kTextSize, "%s",
                  getTextForSyncMode(static_cast<unsigned>(std::max(choice, 0)), value, *c.formatInfo));
}

void s_strTonalizer(float value, char* text, void* context) {
    const ZMFormatterContext& c = ctx(context);
    // The link only applies to parameter 1. For example, if key 1 holds 24, the scale is taken
    // from key 0 instead.
    int scale = c.attribute(c.formatParameter);
    if (c.formatParameter == 1 && scale == 24)  // "Link to Left"
        scale = c.attribute(0);
    converttonotes(getNote(value, scale), text);
}

void s_strPhaserRate(float value, char* text, void* context) {
    const ZMFormatterContext& c = ctx(context);
    // Choice 1 of key 2 snaps the value to the nearest sync entry; with 10 entries and value 0.5,
    // 9 × 0.5 + 0.5 = 5.0 gives entry 5. Any other choice shows a percentage with two decimals.
    if (c.attribute(2) == 1) {
        const int n = static_cast<int>(s_loopSizeSync.count);
        const int entry = static_cast<int>(static_cast<float>(n - 1) * value + 0.5f);
        std::snprintf(text, kTextSize, "%s", s_loopSizeSync.entryAt(static_cast<unsigned>(std::max(entry, 0))).name);
    } else {
        std::snprintf(text, kTextSize, "%3.2f", value * 100.0f);
    }
}

void s_strLooperSize(float value, char* text, void* context) {
    const ZMFormatterContext& c = ctx(context);
    const int a = c.attribute(0);
    // Choices 0 and 1 give 2 to 8. For example, value 0.5 gives int(3.5) = 3, plus 2 = 5. Choice 2
    // derives a length of (1 − value)² × 0.5 × samplesPerStep plus 80 × sampleRateFactor and shows
    // samplesPerStep divided by it, or 0.00 when the length is 0.
    if (a == 0 || a == 1) {
        std::snprintf(text, kTextSize, "%d", static_cast<int>(value * 6.0f + 0.5f) + 2);
    } else if (a == 2 && c.formatInfo != nullptr) {
        const double steps = c.formatInfo->samplesPerStep;
        const double inverse = 1.0 - static_cast<double>(value);
        const std::uint32_t length =
            static_cast<std::uint32_t>(static_cast<int>(inverse * inverse * 0.5 * steps))
            + static_cast<std::uint32_t>(static_cast<int>(80.0f * c.formatInfo->sampleRateFactor));
        std::snprintf(text, kTextSize, "%3.2f", length != 0 ? steps / static_cast<double>(length) : 0.0);
    } else {
        std::snprintf(text, kTextSize, "%d", -1);
    }
}

void s_strLooperPitch(float value, char* text, void* context) {
    const ZMFormatterContext& c = ctx(context);
    // Maps 0 to 1 onto −24 to +24 semitones; value 0.75 gives 12. A nonzero key-2 choice truncates
    // toward zero.
    const float semitones = value * 48.0f - 24.0f;
    if (c.attribute(2) != 0)
        std::snprintf(text, kTextSize, "%d", static_cast<int>(semitones));
    else
        std::snprintf(text, kTextSize, "%3.2f", semitones);
}

void s_strVinylSpeed(float value, char* text, void* context) {
    const ZMFormatterContext& c = ctx(context);
    // Clamping keeps the index inside the speed tables whatever the slot holds.
    const int a = std::clamp(c.attribute(c.formatParameter), 0, kZMNumVinylPlayModes - 1);
    std::snprintf(text, kTextSize, "%3.2f%%", (value * s_SpeedMult[a] + s_SpeedBase[a]) * 100.0f);
}

// Decimals drop as the magnitude grows: 0.05 gives "5.00 %", 0.5 gives "50.0 %", 1.5 gives "150
// %".
void convertTo100Percent(float value, char* text) {
    const float y = value * 100.0f;
    if (std::fabs(y) >= 100.0f)
        std::snprintf(text, kTextSize, "%3.0f %%", y);
    else if (std::fabs(y) >= 10.0f)
        std::snprintf(text, kTextSize, "%2.1f %%", y);
    else
        std::snprintf(text, kTextSize, "%1.2f %%", y);
}

void convert0to100(float value, char* text) {
    std::snprintf(text, kTextSize, "%8.2f", value * 100.0f);
}

void s_strEnvDirection(float value, char* text) {
    // The negated test also sends NaN to −100 %. Otherwise 0 to 1 maps onto −100 to 100, so 0.75
    // gives 50.0 %.
    if (!(value >= 0.0001f))
        std::snprintf(text, kTextSize, "-100 %%");
    else if (value > 0.99999f)
        std::snprintf(text, kTextSize, "100 %%");
    else
        std::snprintf(text, kTextSize, "%2.1f %%", value * 200.0f - 100.0f);
}

void s_strEnvAttTime(float value, char* text) {
    // Square law: 0.5 gives 500 ms and 1 gives 2000 ms.
    std::snprintf(text, kTextSize, "%dms", static_cast<int>(value * value * 2000.0f));
}

void s_strEnvRelTime(float value, char* text) {
    std::snprintf(text, kTextSize, "%dms", static_cast<int>(value * 4000.0f));
}

void s_strRandNumStepsMode(float value, char* text) {
    // 0 gives 1 and 1 gives int(15.9) + 1 = 16.
    std::snprintf(text, kTextSize, "%d", static_cast<int>(static_cast<int>(value * 15.9f) + 1.0));
}

void s_strGlideMode(float value, char* text) {
    std::snprintf(text, kTextSize, "%s", value > 0.5f ? "Glide" : "Step");
}
