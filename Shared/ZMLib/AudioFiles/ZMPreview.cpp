/*
 * Plays a WAV or AIFF file from two float arrays filled by the member audio file, either as one
 * frame per output sample or as crossfaded grains. load is the shared path of play and
 * playStreaming: it frees the old arrays only once the new file opens, sizes the new ones to the
 * whole file or to the ring, reads into them, and in synced mode fits speed and step. process and
 * processgrain call stop at the file's end, and stop frees the arrays. stream refills the ring
 * from the file, which stays open.
 */
#include "Shared/ZMLib/AudioFiles/ZMPreview.h"

#include "Shared/ZMLib/Preferences/ZMPreferences.h"
#include "Shared/ZMLib/Preferences/ZMRegistry.h"
#include "Shared/ZMLib/Services/ZMLIB.h"
#include "Shared/ZMLib/Services/ZMMSGBOX.h"

#include <cmath>
#include <new>

namespace {

// The integer part of x brought into 0 .. n - 1 (n > 0), whatever its size or
// sign; 0 for a value that is not finite.
int wrapIndex(double x, int n) {
    if (!std::isfinite(x))
        return 0;
    double m = std::fmod(std::trunc(x), static_cast<double>(n));
    if (m < 0.0)
        m += n;
    return static_cast<int>(m);
}

void clearFrom(float* left, float* right, int from, int count) {
    for (int i = from; i < count; ++i) {
        left[i] = 0.0f;
        right[i] = 0.0f;
    }
}

}  // namespace

ZMPreview::ZMPreview() {
    int value = 0;
    if (getkeyvalue(kZMPreviewSyncedKey, &value))
        synced = value == 1;
}

ZMPreview::~ZMPreview() {
    freeArrays();
    ZMRegistry(ZMLIB::applicationName.c_str()).setkeyvalue(kZMPreviewSyncedKey, synced ? 1 : 0);
}

void ZMPreview::freeArrays() {
    delete[] leftArray;
    delete[] rightArray;
    leftArray = nullptr;
    rightArray = nullptr;
    numFrames = 0;
}

void ZMPreview::stop() {
    freeArrays();
    playing = false;
    streaming = false;
}

void ZMPreview::setspeed(float x) {
    speed = x;
    step = 2.0f * x + 0.0002f;
}

// Rounds the played length scaledFrames to whole 88,200-sample units, using half a unit when that
// rounds to 0. It then adds units until frames is at most twice the units' samples, which keeps
// speed at most 1. Example: frames 264,600 and scaledFrames 176,400 give 2 units, speed 264,600 /
// 176,400 x 0.25 + 0.5 = 0.875 and step 1.7502.
void ZMPreview::fitSpeed(float scaledFrames, float frames) {
    float units = std::trunc(std::trunc(scaledFrames) * kUnitFactor + 0.499f);
    if (units <= 0.0f)
        units = 0.5f;
    float e = frames / std::trunc(88200.0f * units) * 0.25f + 0.5f;
    while (e > 1.0f) {
        units += 1.0f;
        e = frames / std::trunc(88200.0f * units) * 0.25f + 0.5f;
    }
    speed = e;
    step = 2.0f * e + 0.0002f;
}

void ZMPreview::calcspeed() {
    const float n = static_cast<float>(numFrames);
    // Inverts the speed mapping to recover the played length: speed 0.75 gives the factor 1.5, so
    // 90,000 frames play as 60,000.
    const float f = speed < 0.5f ? 2.0f - 4.0f * speed : 2.0f * speed;
    fitSpeed(n / f, n);
}

int ZMPreview::play(char* path) {
    return load(path, false);
}

int ZMPreview::playStreaming(char* path) {
    return load(path, true);
}

int ZMPreview::load(char* path, bool allowStreaming) {
    playing = false;
    streaming = false;
    // A refused file returns before freeArrays, so the previous arrays stay, although playing is
    // already off.
    if (audiofile.openafread(path) != 1)
        return 0;
    const int total = audiofile.numSamples;
    freeArrays();
    if (total <= 0)
        return 0;
    // The ring is used only for a file longer than the ring; a shorter file loads whole even
    // through playStreaming.
    const bool ring = allowStreaming && total > ringLength && ringLength > 0;
    const int frames = ring ? ringLength : total;
    leftArray = new (std::nothrow) float[static_cast<std::size_t>(frames)];
    rightArray = new (std::nothrow) float[static_cast<std::size_t>(frames)];
    if (!leftArray || !rightArray) {
        freeArrays();
        return 0;
    }
    numFrames = frames;
    const int read =
        ring ? audiofile.readfloat(leftArray, rightArray, frames) : audiofile.readfloat(leftArray, rightArray);
    if (!read) {
        stop();
        return 0;
    }
    step = 1.0f;
    if (synced) {
        speed = 0.75f;
        step = 1.5002f;
        const float n = static_cast<float>(total);
        fitSpeed(n * 0.6666667f, n);
    }
    if (ring) {
        ringFrames_ = frames;
        fileFrames_ = total;
        framesToCome = total;
        writePosition = 0;
        streaming = true;
    }
    position = 0.0;
    playing = true;
    return 1;
}

void ZMPreview::process(float* left, float* right, int count) {
    if (!leftArray || numFrames <= 0)
        return;
    if (synced) {
        processgrain(left, right, count);
        return;
    }
    for (int i = 0; i < count; ++i) {
        if (!(position >= 0.0 && position < numFrames)) {
            stop();
            clearFrom(left, right, i, count);
            return;
        }
        const int at = static_cast<int>(position);
        left[i] = leftArray[at];
        right[i] = rightArray[at];
        position += 1.0;
        // Each pass through the ring subtracts one ring length. Example: 80,000 frames and a
        // 32,768-frame ring play 32,768, then 32,768, then 14,464 frames, with numFrames shrunk to
        // 14,464, before stop.
        if (position >= numFrames) {
            if (streaming) {
                framesToCome -= ringLength;
                if (framesToCome > 0) {
                    if (framesToCome < numFrames)
                        numFrames = framesToCome;
                    position = 0.0;
                    continue;
                }
            }
            stop();
            clearFrom(left, right, i + 1, count);
            return;
        }
    }
}

void ZMPreview::processgrain(float* left, float* right, int count) {
    if (!leftArray || numFrames <= 0)
        return;
    for (int i = 0; i < count; ++i) {
        const double ia = direction * grainPhase + position;
        // While streaming, the bound is the file's length rather than the ring's, because position
        // counts through the whole file.
        if (!(ia > -1.0 && ia < (streaming ? fileFrames_ : numFrames))) {
            stop();
            return;
        }
        const int a = streaming ? wrapIndex(ia, ringFrames_) : static_cast<int>(ia);
        float outL = leftArray[a];
        float outR = rightArray[a];
        // r is the phase left before the grain ends. Within the last fadeLength of it, the next
        // grain is blended in, with w rising to 1: fadeLength 2000 and r 500 give w 0.75.
        const float r = phaseInc * grainLength - grainPhase;
        if (r < fadeLength) {
            // The incoming read point reaches the next grain's start, position + grainLength x
            // step x direction, exactly when r reaches 0. wrapIndex keeps it inside the arrays.
            const double ib = (grainLength * step - r) * direction + position;
            const int b = wrapIndex(ib, streaming ? ringFrames_ : numFrames);
            const float w = (fadeLength - r) / fadeLength;
            outL = gain * ((1.0f - w) * outL + w * leftArray[b]);
            outR = gain * ((1.0f - w) * outR + w * rightArray[b]);
        }
        left[i] += outL;
        right[i] += outR;
        grainPhase += phaseInc;
        countdown -= 1.0f;
        // The negated test also starts a new grain when countdown is NaN. Each grain moves the
        // start by grainLength x step frames: 2662 x 1.5002 is about 3993.5.
        if (!(countdown > 0.0f)) {
            countdown = grainLength;
            position += static_cast<double>(grainLength * step * direction);
            grainPhase = 0.0f;
        }
    }
}

void ZMPreview::stream() {
    if (!streaming || !leftArray)
        return;
    // Grains run through the whole file: their start, wrapped, is the place
    // in the ring.
    const int p = wrapIndex(position, ringFrames_);
    int d = p - writePosition;
    if (d >= 0 && d < 4096)
        return;
    // When the play position has wrapped behind the write position, only the frames up to the
    // ring's end are filled now. Example: write 30,000 and play 1,000 read 2,768 frames, and
    // writePosition wraps to 0.
    if (p < writePosition)
        d = ringLength - writePosition;
    if (writePosition + d > ringFrames_ || d < 0) {
        MBREAKT("ZMPreview::stream logical error");
        stop();
        return;
    }
    audiofile.readfloat(leftArray + writePosition, rightArray + writePosition, d);
    writePosition += d;
    if (writePosition >= ringLength)
        writePosition = 0;
}
