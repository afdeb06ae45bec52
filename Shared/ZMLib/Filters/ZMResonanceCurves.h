#pragma once
// The resonance curves of the saturating filter core (stereo filter and
// envelope-follower filter), computed at compile time from their formulas
// and rounded to 6 decimals:
//   - sDataList145table: 4096 floats, entry j = (j / 4095)^0.25 (0 ... 1),
//     the shaped resonance a;
//   - sDataList150table: 4096 (value, slope) pairs, value i = 1 - (sqrt 2 -
//     1)(1 - sqrt(1 - i / 4095)) (1 ... 0.585786), slope i = value i+1 -
//     value i and 0 for the last entry, the input gain c.
// sDataList241table and sDataList246table are the same tables under the
// follower's names. Read-only data, readable from any thread.

constexpr int kResonanceCurveEntries = 4096;

extern const float (&sDataList145table)[kResonanceCurveEntries];
extern const float (&sDataList150table)[kResonanceCurveEntries][2];
extern const float (&sDataList241table)[kResonanceCurveEntries];
extern const float (&sDataList246table)[kResonanceCurveEntries][2];

// The input gain c for the shaped resonance a (0 ... 1): the gain curve read
// linearly at 4095 a; a is held to 0 ... 1 (NaN reads entry 0). [any]
float resonanceInputGain(float a);
