#pragma once
// Probe key strips for the bitmap keyboards' tests: white keys 10 x 40 and
// black keys 6 x 24, five frames each, every pixel naming its strip and row,
// so a drawing tells which bitmap and which frame landed on a key.
#include "Shared/ZMLib/Sampler/ZMKeyboardState.h"
#include "tests/support/gui/StripProbes.h"

#include <vector>

namespace keyboardtest {

inline constexpr int kW = 10, kH = 40, kBlackH = 24, kFrames = 5;
enum StripId { kCF = 1, kDGA = 2, kEB = 3, kBlack = 4, kFirst = 5 };
// One octave's black keys, around the white-key boundaries.
inline const CRect kBlackRects[5] = {CRect(7, 0, 13, kBlackH), CRect(17, 0, 23, kBlackH), CRect(37, 0, 43, kBlackH),
                                     CRect(47, 0, 53, kBlackH), CRect(57, 0, 63, kBlackH)};
// Centres of the black keys in octave 0, for reading a drawing.
inline constexpr int kBlackCentres[5] = {10, 20, 40, 50, 60};

struct KeyStrips {
    testsupport::StripPtr cf = testsupport::probeStrip(kCF, kW, kH* kFrames);
    testsupport::StripPtr dga = testsupport::probeStrip(kDGA, kW, kH* kFrames);
    testsupport::StripPtr eb = testsupport::probeStrip(kEB, kW, kH* kFrames);
    testsupport::StripPtr black = testsupport::probeStrip(kBlack, 6, kBlackH* kFrames);
    testsupport::StripPtr first = testsupport::probeStrip(kFirst, kW, kH* kFrames);

    template <class View>
    void dress(View& view, ZMKeyboardState* state) {
        view.whiteKeyBitmapCF = cf.get();
        view.whiteKeyBitmapDGA = dga.get();
        view.whiteKeyBitmapEB = eb.get();
        view.blackKeyBitmap = black.get();
        for (int j = 0; j < 5; ++j)
            view.blackKeyRects[j] = kBlackRects[j];
        view.keyState = state;
    }
};

// The strip and frame drawn at a point (id -1: nothing drawn there).
struct Shown {
    int id;
    int frame;
    bool operator==(const Shown&) const = default;
};
inline Shown shownAt(COffscreenContext& image, CCoord x, CCoord y, int frameHeight) {
    const testsupport::PictureSpot s = testsupport::spotAt(image, x, y);
    if (s.id < 0)
        return Shown{-1, -1};
    return Shown{s.id, s.row / frameHeight};
}
// White key i at its foot; black key j of octave k near its top.
inline Shown whiteKey(COffscreenContext& image, int i) {
    return shownAt(image, i * kW + 5, kH - 2, kH);
}
inline Shown blackKey(COffscreenContext& image, int k, int j) {
    return shownAt(image, 7 * k * kW + kBlackCentres[j], 5, kBlackH);
}

using Requests = std::vector<std::int32_t>;

// What a consumer takes now.
struct Taken {
    Requests ons, offs;
    bool operator==(const Taken&) const = default;
};
inline Taken take(ZMKeyboardState& state) {
    ZMKeyRequests r;
    state.takeRequests(r);
    return Taken{Requests(r.noteOns.begin(), r.noteOns.begin() + r.numNoteOns),
                 Requests(r.noteOffs.begin(), r.noteOffs.begin() + r.numNoteOffs)};
}
inline std::int32_t on(int note, int velocity) {
    return ZMKeyboardState::noteOnWord(note, velocity);
}

}  // namespace keyboardtest
