/*
 * Holds one sample as 16-bit left and optional right buffers and keeps them consistent with
 * players through a handshake: every buffer swap goes through lockBuffers, which raises busy and
 * waits until inUse is 0, and the old buffers are freed only after busy drops. Samples come from
 * an audio file, from caller buffers or from a chunk block holding either a path or the samples
 * themselves. New buffers are built in full before the swap, so a failure before it leaves the
 * current sample untouched. The other methods scale levels, place loop points on rising zero
 * crossings, and cut and crossfade the buffers in place.
 */
#include "Shared/ZMLib/Sampler/ZMSampleData.h"

#include "Shared/ZMLib/AudioFiles/ZMAudiofile.h"
#include "Shared/ZMLib/Files/ZMFileNames.h"
#include "Shared/ZMLib/Services/ZMMSGBOX.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <thread>

namespace {

void sleepOneMillisecond() {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// Words that hold frames 16-bit samples, two to a word.
std::uint64_t wordsFor(std::int64_t frames) {
    // Rounds up: 5 frames need 3 words and 4 frames need 2. The word of an odd frame also carries
    // one short past the last frame.
    return static_cast<std::uint64_t>(frames + 1) / 2;
}

// Raw words moved in pieces that fit the chunk's byte counts.
constexpr std::uint64_t kPieceWords = 1u << 24;

bool readWords(ZMChunk& chunk, void* destination, std::uint64_t words) {
    auto* p = static_cast<char*>(destination);
    while (words > 0) {
        const std::uint64_t n = std::min(words, kPieceWords);
        if (!chunk.readNextBytes(p, static_cast<unsigned int>(n * 4)))
            return false;
        p += n * 4;
        words -= n;
    }
    return true;
}

bool skipWords(ZMChunk& chunk, std::uint64_t words) {
    // Skipped data passes through a fixed 4096-byte buffer, 1024 words per call, so nothing is
    // allocated for it.
    char scratch[4096];
    while (words > 0) {
        const std::uint64_t n = std::min<std::uint64_t>(words, sizeof(scratch) / 4);
        if (!chunk.readNextBytes(scratch, static_cast<unsigned int>(n * 4)))
            return false;
        words -= n;
    }
    return true;
}

void writeWords(ZMChunk& chunk, const void* source, std::uint64_t words) {
    const auto* p = static_cast<const char*>(source);
    while (words > 0) {
        const std::uint64_t n = std::min(words, kPieceWords);
        chunk.writeBytes(p, static_cast<unsigned int>(n * 4));
        p += n * 4;
        words -= n;
    }
}

short* newSamples(std::int64_t elements) {
    // A count of zero or less, a byte size that would overflow size_t, or a failed allocation all
    // answer null. The buffer starts zeroed, so slots that are never filled hold silence.
    if (elements <= 0 || static_cast<std::uint64_t>(elements) > SIZE_MAX / sizeof(short))
        return nullptr;
    short* p = new (std::nothrow) short[static_cast<std::size_t>(elements)];
    if (p)
        std::memset(p, 0, static_cast<std::size_t>(elements) * sizeof(short));
    return p;
}

// trunc(s x k), held to the 16-bit range.
short scaled(short s, float k) {
    // Truncates toward zero before clamping: 20000 x 2.0 = 40000 becomes 32767, and -3 x 0.5 =
    // -1.5 becomes -1.
    float v = std::trunc(static_cast<float>(s) * k);
    v = std::min(32767.0f, std::max(-32768.0f, v));
    return static_cast<short>(v);
}

std::int32_t held(std::int32_t v, std::int32_t high) {
    // Holds v to 0..high, with a negative high treated as 0: held(-5, 100) = 0, held(150, 100) =
    // 100, held(7, -1) = 0.
    return std::min(std::max(v, 0), std::max(high, 0));
}

}  // namespace

ZMSampleData::WaitStep ZMSampleData::waitStep = sleepOneMillisecond;

ZMSampleData::ZMSampleData() {
    classNumber = 1;
}

ZMSampleData::~ZMSampleData() {
    clear();
}

// ---------------------------------------------------------------- handshake

bool ZMSampleData::beginPlayback() {
    // The player raises inUse before it looks at busy, and lockBuffers raises busy before it looks
    // at inUse. In this order at least one side sees the other, so a player does not enter while
    // buffers are being swapped. On refusal inUse drops again so the waiting writer can go on.
    inUse.store(1);
    if (busy.load() != 0) {
        inUse.store(0);
        return false;
    }
    return true;
}

void ZMSampleData::lockBuffers() {
    busy.store(1);
    // busy stays raised while this waits, so no new player gets in meanwhile.
    while (inUse.load() != 0)
        waitStep();
}

void ZMSampleData::replaceBuffers(short* newLeft, short* newRight, std::int32_t frames) {
    // The old pointers are taken before locking and deleted after busy drops, so players are let
    // back in without waiting for the frees.
    short* oldLeft = left;
    short* oldRight = right;
    lockBuffers();
    left = newLeft;
    right = newRight;
    length = frames;
    lengthAsFloat = static_cast<float>(frames);
    busy.store(0);
    // A right pointer equal to left means one shared buffer, which must be deleted only once.
    if (oldRight != oldLeft)
        delete[] oldRight;
    delete[] oldLeft;
}

void ZMSampleData::clear() {
    replaceBuffers(nullptr, nullptr, 0);
    path = "empty";
    name = "empty";
}

void ZMSampleData::holdLoopToLength() {
    loopStart = held(loopStart, length);
    loopEnd = held(loopEnd, length);
}

// ---------------------------------------------------------------- loading

bool ZMSampleData::load(const char* filePath, ProgressCallback progress, void* user) {
    if (filePath == nullptr)
        return false;
    std::string opened(filePath);
    ZMAudiofile file(44100);
    file.progressCallback = progress;
    file.progressUser = user;
    if (file.openafread(opened.data()) != 1)
        return false;
    const int n = file.numSamples;
    if (n <= 0)
        return false;
    // One element more than the file has frames: element n repeats frame 0 after the loop below.
    std::unique_ptr<short[]> newLeft(newSamples(std::int64_t(n) + 1));
    std::unique_ptr<short[]> newRight(newSamples(std::int64_t(n) + 1));
    std::unique_ptr<float[]> floatLeft(new (std::nothrow) float[static_cast<std::size_t>(n)]);
    std::unique_ptr<float[]> floatRight(new (std::nothrow) float[static_cast<std::size_t>(n)]);
    if (!newLeft || !newRight || !floatLeft || !floatRight)
        return false;
    if (file.readfloat(floatLeft.get(), floatRight.get()) != 1)
        return false;
    for (int i = 0; i < n; ++i) {
        // Float samples in -1..1 become trunc(x * 32767), so 0.5 gives 16383.
        newLeft[i] = static_cast<short>(std::trunc(floatLeft[i] * 32767.0f));
        newRight[i] = static_cast<short>(std::trunc(floatRight[i] * 32767.0f));
    }
    newLeft[n] = newLeft[0];
    newRight[n] = newRight[0];
    // For a mono file the right channel read above is dropped, and right becomes null.
    const bool stereo = file.numChannels >= 2;
    const float rate = static_cast<float>(file.sampleRate);
    file.close();

    short* oldLeft = left;
    short* oldRight = right;
    lockBuffers();
    left = newLeft.release();
    right = stereo ? newRight.release() : nullptr;
    length = n;
    lengthAsFloat = static_cast<float>(n);
    sampleRate = rate;
    busy.store(0);
    if (oldRight != oldLeft)
        delete[] oldRight;
    delete[] oldLeft;

    path = filePath;
    name = getFileNameWithoutExtension(path);
    // loopEnd becomes the full length, while loopStart keeps its old value, held to the new
    // length.
    loopEnd = n;
    holdLoopToLength();
    findFirstZeroCross();
    ready.store(1);
    return true;
}

bool ZMSampleData::load(const short* newLeft, const short* newRight, int frames, float rate) {
    if (newLeft == nullptr || frames < 0)
        return false;
    const std::int64_t elements = std::int64_t(frames) + kExtraElements;
    std::unique_ptr<short[]> copyLeft(newSamples(elements));
    std::unique_ptr<short[]> copyRight(newRight ? newSamples(elements) : nullptr);
    if (!copyLeft || (newRight && !copyRight))
        return false;
    // The copies are made before clear() below; cutStart passes pointers into this sample's own
    // buffers, which clear() frees.
    std::memcpy(copyLeft.get(), newLeft, static_cast<std::size_t>(frames) * sizeof(short));
    copyLeft[frames] = copyLeft[0];
    if (newRight) {
        std::memcpy(copyRight.get(), newRight, static_cast<std::size_t>(frames) * sizeof(short));
        copyRight[frames] = copyRight[0];
    }

    // clear() also sets path and name to "empty", so they are saved and put back: a buffer load
    // keeps the sample's identity.
    const std::string keptPath = path;
    const std::string keptName = name;
    clear();
    path = keptPath;
    name = keptName;

    // busy stays raised across changeCallback, so players stay out while the callback runs.
    lockBuffers();
    left = copyLeft.release();
    right = copyRight.release();
    length = frames;
    lengthAsFloat = static_cast<float>(frames);
    sampleRate = rate;
    holdLoopToLength();
    ready.store(1);
    if (changeCallback)
        changeCallback(this, changeUserData);
    busy.store(0);
    if (frames >= 2)
        findFirstZeroCross();
    return true;
}

// ---------------------------------------------------------------- chunks

int ZMSampleData::read(ZMChunk& chunk, bool skip) {
    chunk.clearOverrun();
    const std::int32_t first = chunk.getInt();
    std::int32_t version = 0;
    std::int32_t frames = first;
    // A block that does not open with kTag starts with the frame count and counts as version 0,
    // which means no sample rate is stored further on.
    if (first == kTag) {
        version = chunk.getInt();
        frames = chunk.getInt();
    }
    const std::int32_t storeFlag = chunk.getInt();
    const std::int32_t readLoopStart = chunk.getInt();
    const std::int32_t readLoopEnd = chunk.getInt();
    const std::int32_t readLoopOn = chunk.getInt();
    // Every failure return comes before clear(), so a damaged block leaves the current sample as
    // it was. With skip, only ready changes.
    if (chunk.hasOverrun() || frames < 0)
        return kReadDamaged;

    // A zero frame count carries no path and no sample data: only the loop switch is kept, and
    // both loop points reset to 0.
    if (frames == 0) {
        if (!skip) {
            clear();
            loopOn = readLoopOn != 0 ? 1 : 0;
            loopStart = 0;
            loopEnd = 0;
        }
        ready.store(1);
        return kReadOk;
    }

    if (storeFlag == 0) {
        std::string readPath;
        chunk.getString(readPath);
        if (chunk.hasOverrun())
            return kReadDamaged;
        if (skip) {
            ready.store(1);
            return kReadOk;
        }
        clear();
        loopStart = readLoopStart;
        loopEnd = readLoopEnd;
        loopOn = readLoopOn != 0 ? 1 : 0;
        int result = kReadOk;
        // A path of "empty" means no file. When the load fails, the sample stays empty but keeps
        // the path it names, and kReadMissingFile is answered.
        if (readPath != "empty" && !load(readPath.c_str())) {
            path = readPath;
            result = kReadMissingFile;
        }
        holdLoopToLength();
        ready.store(1);
        return result;
    }

    float rate = 44100.0f;
    if (version > 0)
        rate = chunk.getFloat();
    const std::int32_t channels = chunk.getInt();
    if (chunk.hasOverrun() || channels < 1 || channels > 2)
        return kReadDamaged;
    const std::uint64_t words = wordsFor(frames);
    // The stored size is checked against what the chunk still holds before anything is allocated,
    // so a corrupt frame count cannot ask for a huge buffer: 5 stereo frames need 3 words per
    // channel, 6 in all.
    if (words * static_cast<std::uint64_t>(channels) > chunk.wordsLeft())
        return kReadDamaged;

    if (skip) {
        std::string ignored;
        // Even when skipping, the sample words and the name are consumed, so the chunk ends up
        // just past this block.
        if (!skipWords(chunk, words * static_cast<std::uint64_t>(channels)) || !chunk.getString(ignored)
            || chunk.hasOverrun())
            return kReadDamaged;
        ready.store(1);
        return kReadOk;
    }

    const std::int64_t elements = std::int64_t(frames) + kExtraElements;
    std::unique_ptr<short[]> newLeft(newSamples(elements));
    std::unique_ptr<short[]> newRight(channels == 2 ? newSamples(elements) : nullptr);
    if (!newLeft || (channels == 2 && !newRight))
        return kReadDamaged;
    if (!readWords(chunk, newLeft.get(), words) || (newRight && !readWords(chunk, newRight.get(), words)))
        return kReadDamaged;
    std::string readName;
    chunk.getString(readName);
    if (chunk.hasOverrun())
        return kReadDamaged;

    const std::int32_t start = held(readLoopStart, frames);
    // The guard slots after the last frame repeat audio from the loop start when looping is on,
    // otherwise from frame 0, and hold 0 past the end. With 1000 frames, looping on and loopStart
    // 200, element 1000 + i gets frame 200 + i. This also overwrites the pad short an odd frame
    // count reads.
    const std::int32_t guardFrom = readLoopOn != 0 ? start : 0;
    for (short* buffer : {newLeft.get(), newRight.get()}) {
        if (!buffer)
            continue;
        for (int i = 0; i < kChunkGuards; ++i) {
            const std::int64_t from = std::int64_t(guardFrom) + i;
            buffer[frames + i] = from < frames ? buffer[from] : 0;
        }
    }

    // clear() has already freed the old buffers, so the swap below finds null old pointers, and
    // name stays "empty" unless a non-empty name was stored.
    clear();
    short* oldLeft = left;
    short* oldRight = right;
    lockBuffers();
    left = newLeft.release();
    right = newRight.release();
    length = frames;
    lengthAsFloat = static_cast<float>(frames);
    sampleRate = std::isfinite(rate) && rate > 0.0f ? rate : 44100.0f;
    busy.store(0);
    if (oldRight != oldLeft)
        delete[] oldRight;
    delete[] oldLeft;
    loopStart = start;
    loopEnd = held(readLoopEnd, frames);
    loopOn = readLoopOn != 0 ? 1 : 0;
    if (!readName.empty())
        name = readName;
    ready.store(1);
    return kReadOk;
}

void ZMSampleData::write(ZMChunk& chunk) {
    chunk.addInt(kTag);
    chunk.addInt(kVersion);
    const std::int32_t frames = left ? length : 0;
    // The five zeros stand for frames, store flag, loop start, loop end and loop switch, which
    // read takes as an empty sample with looping off.
    if (writeAsEmpty) {
        for (int i = 0; i < 5; ++i)
            chunk.addInt(0);
        return;
    }
    chunk.addInt(frames);
    chunk.addInt(storeSamplesInChunk ? 1 : 0);
    chunk.addInt(loopStart);
    chunk.addInt(loopEnd);
    chunk.addInt(loopOn ? 1 : 0);
    // With no buffer or no frames the block ends after the loop switch, which matches the
    // zero-frame branch of read.
    if (frames <= 0)
        return;
    if (!storeSamplesInChunk) {
        chunk.addString(path.c_str());
        return;
    }
    // Stereo is written only when right is a separate buffer; a right pointer equal to left is
    // written as mono.
    const bool stereo = right != nullptr && right != left;
    chunk.addFloat(sampleRate);
    chunk.addInt(stereo ? 2 : 1);
    writeWords(chunk, left, wordsFor(frames));
    if (stereo)
        writeWords(chunk, right, wordsFor(frames));
    chunk.addString(name.c_str());
}

// ---------------------------------------------------------------- files

std::string ZMSampleData::fileNameOf(const std::string& text) {
    // Keeps the text before any NUL and after the last '/' or '\\', and gives "Sample" for a name
    // that would be empty, "." or "..": "a/b\\kick" gives "kick".
    std::string n = text.substr(0, text.find('\0'));
    const std::size_t cut = n.find_last_of("/\\");
    if (cut != std::string::npos)
        n.erase(0, cut + 1);
    if (n.empty() || n == "." || n == "..")
        return "Sample";
    return n;
}

bool ZMSampleData::save(const char* folder) {
    if (folder == nullptr || left == nullptr || length <= 0)
        return false;
    std::string target(folder);
    if (target.empty() || target.back() != '/')
        target += '/';
    target += fileNameOf(name);
    target += ".wav";

    std::unique_ptr<float[]> samples(new (std::nothrow) float[static_cast<std::size_t>(length)]);
    if (!samples)
        return false;
    for (std::int32_t i = 0; i < length; ++i)
        samples[i] = static_cast<float>(left[i]) * (1.0f / 32768.0f);
    ZMAudiofile file(44100);
    if (file.openafwrite(target.c_str()) != 1)
        return false;
    // A rate that is not finite or lies outside 1 to 1e7 is written as 44100; any other rate is
    // truncated to int.
    file.sampleRate =
        std::isfinite(sampleRate) && sampleRate >= 1.0f && sampleRate <= 1.0e7f ? static_cast<int>(sampleRate) : 44100;
    const bool written = file.writefloat(samples.get(), samples.get(), length) == 1;
    // close runs even after a failed write, and both must succeed for true.
    return file.close() == 1 && written;
}

// ---------------------------------------------------------------- levels

float ZMSampleData::getMax() const {
    int peak = 0;
    for (const short* buffer : {left, right}) {
        if (!buffer)
            continue;
        for (std::int32_t i = 0; i < length; ++i)
            peak = std::max(peak, std::abs(static_cast<int>(buffer[i])));
    }
    return static_cast<float>(peak);
}

void ZMSampleData::normalize(float factor) {
    const float peak = getMax();
    if (peak == 0.0f || !std::isfinite(factor))
        return;
    // The factor brings the loudest sample to kNormalizePeak times factor. right is skipped when
    // it equals left, so a shared buffer is not scaled twice.
    const float k = kNormalizePeak / peak * factor;
    for (short* buffer : {left, right == left ? nullptr : right}) {
        if (!buffer)
            continue;
        for (std::int32_t i = 0; i < length; ++i)
            buffer[i] = scaled(buffer[i], k);
    }
}

void ZMSampleData::mult(float factor) {
    if (length < 0 || !std::isfinite(factor))
        return;
    for (short* buffer : {left, right == left ? nullptr : right}) {
        if (!buffer)
            continue;
        // The loop includes element length, so the repeated frame after the end is scaled along
        // with the audio.
        for (std::int32_t i = 0; i <= length; ++i)
            buffer[i] = scaled(buffer[i], factor);
    }
}

// ---------------------------------------------------------------- loop points

int ZMSampleData::nextRising(int from) const {
    // A rising crossing is a negative sample followed by a positive one; exact zeros break it, so
    // -3, 0, 4 has none. The answer is the index of the positive sample, strictly after from, or
    // -1.
    for (std::int64_t k = std::int64_t(from) + 1; k < length; ++k)
        if (k >= 1 && left[k - 1] < 0 && left[k] > 0)
            return static_cast<int>(k);
    return -1;
}

void ZMSampleData::setLoop(int start, int end) {
    if (!left)
        return;
    if (start == -1)
        start = loopStart;
    if (end == -1)
        end = loopEnd;
    // The start moves only to a crossing before the current loopEnd, and the end is then checked
    // against the new loopStart. With crossings at 120 and 640 and loopEnd 900, setLoop(100, 600)
    // gives loopStart 120 and loopEnd 640.
    const int k = nextRising(std::max(start, 0));
    if (k >= 0 && k < loopEnd)
        loopStart = k;
    const int e = nextRising(std::max(end, 0));
    if (e >= 0 && e - 1 >= loopStart)
        loopEnd = e;
}

void ZMSampleData::nextZero(bool moveStart, int position) {
    if (!left)
        return;
    if (position == -1)
        position = moveStart ? loopStart : loopEnd;
    // The chosen point moves only where loopStart stays below loopEnd; with no crossing after
    // position, nothing changes.
    const int k = nextRising(std::max(position, 0));
    if (k < 0)
        return;
    if (moveStart) {
        if (k < loopEnd)
            loopStart = k;
    } else if (k - 1 >= loopStart) {
        loopEnd = k;
    }
}

void ZMSampleData::prevZero(bool moveStart, int position) {
    if (!left)
        return;
    if (position == -1)
        position = moveStart ? loopStart : loopEnd;
    // Positions past the end start from the last frame. The search runs down to index 1 and
    // answers the index of the negative sample, one below what nextRising answers: with left[9] =
    // -2 and left[10] = 3, j is 9. Index 0 is never tested.
    const int p = position >= length ? length - 1 : position;
    int j = -1;
    for (int i = p - 1; i >= 1; --i)
        if (left[i] < 0 && left[i + 1] > 0) {
            j = i;
            break;
        }
    if (j < 0)
        return;
    if (moveStart) {
        if (j + 1 <= loopEnd)
            loopStart = j;
    } else if (j > loopStart) {
        loopEnd = j;
    }
}

void ZMSampleData::findFirstZeroCross() {
    if (!left || length < 2)
        return;
    const int k = nextRising(0);
    if (k >= 0)
        firstZeroCrossing = k;
}

// ---------------------------------------------------------------- cuts and crossfade

void ZMSampleData::cutEnd(int frames) {
    // Only length shrinks: the buffer keeps its size. Length 1000 and cutEnd(300) leave 700 frames
    // and pull a loopEnd of 900 down to 700. cutEnd(5000) is held to 1000 and leaves length 0.
    // loopStart is not touched.
    frames = held(frames, length);
    if (frames == 0)
        return;
    length -= frames;
    lengthAsFloat = static_cast<float>(length);
    if (loopEnd > length)
        loopEnd = length;
}

void ZMSampleData::cutStart(int frames) {
    frames = held(frames, length);
    if (frames == 0 || !left)
        return;
    // The buffer load copies the frames from the offset before it frees the old buffers, and keeps
    // path and name. Loop positions keep their numbers, held to the new length.
    load(left + frames, right ? right + frames : nullptr, length - frames, sampleRate);
}

void ZMSampleData::xfade(int size, int /*second*/) {
    // The fade region must fit before the loop start and inside the loop, and the loop must end
    // within the sample. A size of 0 or less that passes this check returns below without changes.
    if (loopStart < size || loopEnd - loopStart < size || loopEnd > length || !left) {
        ZMMSGBOX("xfade problem: loops: %d, loope :%d xfadesize %d samplesize:%d name:%s", loopStart, loopEnd, size,
                 length, name.c_str());
        return;
    }
    if (size <= 0)
        return;
    const float step = 1.0f / static_cast<float>(size);
    for (short* buffer : {left, right == left ? nullptr : right}) {
        if (!buffer)
            continue;
        // The size frames ending at loopEnd fade from their own values toward the size frames
        // ending at loopStart, so a jump from loopEnd back to loopStart meets matching audio. With
        // size 4, loopStart 100 and loopEnd 500, frames 496 to 499 take in frames 96 to 99 at
        // weights 0, 0.25, 0.5 and 0.75.
        for (int i = 0; i < size; ++i) {
            const float t = static_cast<float>(i) * step;
            const int d = loopEnd - size + i;
            const int s = loopStart - size + i;
            buffer[d] = static_cast<short>(
                std::trunc(static_cast<float>(buffer[d]) * (1.0f - t) + static_cast<float>(buffer[s]) * t));
        }
    }
}
