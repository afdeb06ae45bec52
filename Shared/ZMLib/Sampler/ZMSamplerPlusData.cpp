/*
 * Loads an audio file into float channel buffers shared by all voices, optionally with 16-bit
 * copies, and fills the pitch-period table from its cache file or by running the analysis and
 * writing the cache. Every change to buffers or readers first goes through acquire(), and ready is
 * set again only after setUpReaders() has pointed every reader at the new buffers. Chunks store
 * only the path; reading one tries that path, then the content folder, then a recursive search of
 * folders named by preferences.
 */
#include "Shared/ZMLib/Sampler/ZMSamplerPlusData.h"

#include "Platform/OS/OSAtomicFileWriter.h"
#include "Platform/OS/OSRegularFile.h"
#include "Shared/ZMLib/Analysis/ZMYinAnalyse.h"
#include "Shared/ZMLib/AudioFiles/ZMAudioFiles.h"
#include "Shared/ZMLib/Files/ZMFileNames.h"
#include "Shared/ZMLib/Files/ZMFolderScan.h"
#include "Shared/ZMLib/Preferences/ZMContentFolder.h"
#include "Shared/ZMLib/Preferences/ZMPreferences.h"
#include "Shared/ZMLib/Preferences/ZMRegistry.h"
#include "Shared/ZMLib/SystemInfo/ZMAligned.h"

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <new>
#include <thread>
#include <utility>
#include <vector>

std::atomic<unsigned> ZMSamplerPlusData::analysisRuns{0};

namespace {

// The text between the last two separators; the whole path with fewer.
std::string folderOf(const std::string& path) {
    const std::size_t last = path.find_last_of("/\\");
    // A separator at index 0, or a single separator, leaves the whole path: "a/b/c.wav" gives "b",
    // "b/c.wav" gives "b/c.wav".
    if (last == std::string::npos || last == 0)
        return path;
    const std::size_t before = path.find_last_of("/\\", last - 1);
    if (before == std::string::npos)
        return path;
    return path.substr(before + 1, last - before - 1);
}

bool notOlder(const struct timespec& a, const struct timespec& b) {
    return a.tv_sec > b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec >= b.tv_nsec);
}

// NaN, infinities and denormals in a sample would reach every grain that reads
// them; they play as silence.
void sanitize(float* x, std::uint64_t n) {
    for (std::uint64_t i = 0; i < n; ++i) {
        const float v = x[i];
        if (!std::isfinite(v) || std::fabs(v) < std::numeric_limits<float>::min())
            x[i] = 0.0f;
    }
}

}  // namespace

ZMSamplerPlusData::ZMSamplerPlusData()
    : grains(new ZMGrainReadQV[kGrainsPerVoice]),
      grainCountdown(new std::int32_t[1]()) {}

ZMSamplerPlusData::~ZMSamplerPlusData() {
    clear();
}

bool ZMSamplerPlusData::acquire() {
    // Ready is cleared before waiting, so a voice that raises inUse afterwards sees it cleared and
    // stays out; on false ready stays cleared and init restores it itself.
    ready.store(0);
    for (int waits = 0; inUse.load(); ++waits) {
        // At most kMaxWaits sleeps of 1 ms, about two seconds in all.
        if (waits >= kMaxWaits)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

void ZMSamplerPlusData::notify() {
    if (changeNotifier && changeNotifier->function)
        changeNotifier->function(changeNotifier->argument);
}

void ZMSamplerPlusData::clear() {
    if (right != left)
        ZMDeAlocAligned(right);
    ZMDeAlocAligned(left);
    left = right = nullptr;
    delete[] left16;
    delete[] right16;
    left16 = right16 = nullptr;
    delete[] periodStarts;
    periodStarts = nullptr;
}

void ZMSamplerPlusData::setUpReaders() {
    // The frame count is capped at the int32 maximum for the readers, and is 0 without buffers.
    const std::int32_t sampleFrames =
        left ? static_cast<std::int32_t>(std::min<std::uint64_t>(frames, std::numeric_limits<std::int32_t>::max())) : 0;
    // Only the first voiceCount times 16 readers are set up; init keeps grains that large.
    const std::size_t readers = static_cast<std::size_t>(voiceCount) * kGrainsPerVoice;
    for (std::size_t i = 0; i < readers; ++i) {
        ZMGrainReadQV& g = grains[i];
        g.active = 0;
        g.left = left;
        g.right = right;
        g.sampleFrames = sampleFrames;
        g.ZMDSPWindow::start = 0;
        g.size = sampleFrames;
        // The reciprocal is taken in float, then widened: 44100 frames give about 2.2676e-5.
        g.invSize = sampleFrames > 0 ? static_cast<double>(1.0f / static_cast<float>(sampleFrames)) : 0.0;
        g.table = sinewindow;
    }
    for (std::int32_t v = 0; v < voiceCount; ++v)
        grainCountdown[v] = 0;
}

bool ZMSamplerPlusData::init(int voices) {
    // voices times 16 must fit an int32, so the reader count cannot overflow.
    if (voices < 1 || voices > std::numeric_limits<std::int32_t>::max() / kGrainsPerVoice)
        return false;
    const bool wasReady = ready.load() != 0;
    if (!acquire())
        return false;
    const std::size_t readers = static_cast<std::size_t>(voices) * kGrainsPerVoice;
    std::unique_ptr<ZMGrainReadQV[]> newGrains(new (std::nothrow) ZMGrainReadQV[readers]);
    std::unique_ptr<std::int32_t[]> newCountdowns(new (std::nothrow) std::int32_t[static_cast<std::size_t>(voices)]());
    if (!newGrains || !newCountdowns) {
        // The allocation failed: the old arrays and voiceCount stay, and ready returns to what it
        // was.
        ready.store(wasReady ? 1 : 0);
        return false;
    }
    grains = std::move(newGrains);
    grainCountdown = std::move(newCountdowns);
    voiceCount = voices;
    setUpReaders();
    // Ready comes back only if it was set before and a sample is loaded.
    ready.store(wasReady && left ? 1 : 0);
    return true;
}

std::string ZMSamplerPlusData::contentSampleFolder() {
    return ZMContentFolder() + "Samples/";
}

std::string ZMSamplerPlusData::cachePath() const {
    const std::size_t last = path.find_last_of("/\\");
    // The folder keeps its trailing separator and is empty for a bare name: "/s/a.wav" with
    // presetName "a" gives "/s/a.zmaf".
    const std::string folder = last == std::string::npos ? std::string() : path.substr(0, last + 1);
    return folder + presetName + kCacheExtension;
}

bool ZMSamplerPlusData::readCache(const std::string& cache) {
    if (cache.size() < 2)
        return false;
    struct stat sample {};
    if (::stat(path.c_str(), &sample) != 0)
        return false;
    // Not blocking on a FIFO that happens to carry the name.
    const int fd = OSOpenRegularFile(cache.c_str());
    if (fd < 0)
        return false;
    struct stat st {};
    // periodStarts must already hold frames + 1 entries; 1000 frames need a file of exactly 4004
    // bytes.
    const std::uint64_t bytes = (frames + 1) * sizeof(std::uint32_t);
    bool ok = ::fstat(fd, &st) == 0 && static_cast<std::uint64_t>(st.st_size) == bytes
              && notOlder(st.st_mtim, sample.st_mtim);
    unsigned char* dest = reinterpret_cast<unsigned char*>(periodStarts);
    std::uint64_t done = 0;
    while (ok && done < bytes) {
        // Reads in pieces of at most 1 MiB; a short read goes round again, while end of file or an
        // error rejects the cache.
        const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(bytes - done, 1u << 20));
        const ssize_t got = ::read(fd, dest + done, want);
        if (got <= 0)
            ok = false;
        else
            done += static_cast<std::uint64_t>(got);
    }
    ::close(fd);
    // The table keeps the rule of the analysis it stands for: every start at
    // or before its own frame, and in the spreading modes, which place starts
    // after their frames, inside the sample.
    const bool spread = ZMYinSpreads(analysisMode);
    for (std::uint64_t i = 0; ok && i < frames; ++i)
        ok = spread ? periodStarts[i] < frames : periodStarts[i] <= i;
    // Whatever the file held in its last word, the final entry repeats the one before it.
    if (ok)
        periodStarts[frames] = periodStarts[frames - 1];
    return ok;
}

void ZMSamplerPlusData::writeCache(const std::string& cache) {
    if (cache.size() < 2)
        return;
    OSAtomicFileWriter out;
    if (!out.open(cache))
        return;
    if (out.write(periodStarts, static_cast<std::size_t>((frames + 1) * sizeof(std::uint32_t))))
        out.commit();
}

bool ZMSamplerPlusData::loadFile(const char* file, bool make16Bit, ZMChunk* chunk) {
    return load(file, make16Bit, chunk, OpenFailure::keepSample);
}

bool ZMSamplerPlusData::load(const char* file, bool make16Bit, ZMChunk* chunk, OpenFailure onOpenFailure) {
    if (!file || !*file)
        return false;
    // file may be this object's own path.
    const std::string newPath = file;
    // Opened before anything changes. Only regular files open (the readers
    // and the decoder refuse FIFOs and devices, which would block or never
    // end).
    ZMAudioFiles files;
    const std::uint32_t count = files.openFile(newPath.c_str(), nullptr, 44100.0f);
    const bool opened = count != 0 && files.audioFile;
    if (!opened && onOpenFailure == OpenFailure::keepSample)
        return false;
    if (!acquire())
        return false;
    // Path and names are taken before any check, so a failed preset load still remembers the
    // stored path and writes it back.
    path = newPath;
    presetName = getFileNameWithoutExtension(path);
    folderName = folderOf(path);
    const std::string cache = cachePath();
    clear();
    // Each failure after this point frees all buffers, zeroes the frame counts, leaves ready
    // cleared and prefixes any mark to the display name.
    auto fail = [this](const char* mark) {
        clear();
        frames = regionStart = regionLength = 0;
        if (mark)
            presetName = mark + presetName;
        return false;
    };

    if (!opened)
        return fail("not found:");
    frames = count;
    regionStart = 0;
    regionLength = count;
    fileSampleRate.store(files.audioFile->sampleRate);

    // An inactive object records only path, length and rate, with no buffers and ready unset;
    // setActive(true) loads the file again.
    if (!active) {
        notify();
        return true;
    }

    const bool mono = files.audioFile->isMono();
    left = ZMAlocAlignedFloat(static_cast<unsigned long>(count) + 1);
    right = mono ? left : ZMAlocAlignedFloat(static_cast<unsigned long>(count) + 1);
    if (make16Bit) {
        left16 = new (std::nothrow) short[static_cast<std::size_t>(count) + 1]();
        right16 = new (std::nothrow) short[static_cast<std::size_t>(count) + 1]();
    }
    if (!left || !right || (make16Bit && (!left16 || !right16)))
        return fail(nullptr);
    float* channels[2] = {left, right};
    if (!files.audioFile->getData(channels))
        return fail("!!");
    left[count] = 0.0f;
    right[count] = 0.0f;
    sanitize(left, count);
    if (right != left)
        sanitize(right, count);

    // Modes 4 and 5 skip the analysis, leaving periodStarts null.
    if (analysisMode != 4 && analysisMode != 5) {
        const std::uint64_t rate = fileSampleRate.load();
        // Integer division sets the minimum: 44100 Hz and 48000 Hz both give 3 × 1216 = 3648
        // frames, 22050 Hz gives 1216, and below 14700 Hz the limit is 0.
        if (frames <= (rate / 14700) * 1216)
            return fail(nullptr);
        periodStarts = new (std::nothrow) std::uint32_t[static_cast<std::size_t>(count) + 1]();
        if (!periodStarts)
            return fail(nullptr);
        // A valid cache replaces the analysis; otherwise the table is analysed and the cache
        // rewritten.
        if (!readCache(cache)) {
            analysisRuns.fetch_add(1);
            // Kept as the analysis made it: the spreading modes (2 and 3) give
            // a frame a start later than itself, which the voices play as
            // they are; every start lies inside the sample.
            doYinAnalyse(left, periodStarts, frames, analysisMode, static_cast<float>(rate));
            periodStarts[frames] = periodStarts[frames - 1];
            writeCache(cache);
        }
    }

    if (make16Bit) {
        short* dest[2] = {left16, right16};
        float* source[2] = {left, right};
        Float32_To_Int16(dest, source, count);
    }
    setUpReaders();
    if (chunk && chunk->recordFileReferences)
        chunk->loadedFiles.push_back(path);
    // Ready is set last, after readers and tables are complete, and then listeners are told.
    ready.store(1);
    notify();
    return true;
}

void ZMSamplerPlusData::Float32_To_Int16(short** destination, float** source, unsigned long count) {
    for (int c = 0; c < 2; ++c) {
        for (unsigned long i = 0; i < count; ++i) {
            // Examples: 1.0 gives 32767, 0.5 gives 16383 (16383.5 truncated), -1.5 gives -32768,
            // +infinity gives 32767; v == v is false only for NaN, which gives 0.
            const float v = source[c][i] * 32767.0f;
            short s = 0;
            if (v < -32768.0f)
                s = -32768;
            else if (v == v)
                s = static_cast<short>(std::trunc(std::min(v, 32767.0f)));
            destination[c][i] = s;
        }
    }
}

bool ZMSamplerPlusData::search(const std::string& folder, const std::string& name, bool ignoreExtension, ZMChunk* chunk,
                               void* visitedSet) {
    // A folder reached a second time, as through a link, ends this branch.
    if (!static_cast<ZMFolderVisits*>(visitedSet)->enter(folder))
        return false;
    std::vector<std::string> files;
    ZM_ScanFolder(folder.c_str(), files, kZMFilesOnly);
    for (const std::string& entry : files) {
        const std::string compared = ignoreExtension ? getFileNameWithoutExtension(entry) : entry;
        if (compared != name)
            continue;
        const std::size_t dot = entry.find_last_of('.');
        // Cache files are passed over, so with ignoreExtension "a.zmaf" is not taken for a sample
        // named "a".
        if (dot != std::string::npos && entry.compare(dot, std::string::npos, kCacheExtension) == 0)
            continue;
        // A match that fails to load does not end the search; the next entry is tried.
        if (loadFile((folder + entry).c_str(), false, chunk))
            return true;
    }
    std::vector<std::string> folders;
    ZM_ScanFolder(folder.c_str(), folders, kZMFoldersOnly);
    // Subfolders come after every file of this folder; the first successful load at any depth ends
    // the whole search.
    for (const std::string& sub : folders)
        if (search(folder + sub + '/', name, ignoreExtension, chunk, visitedSet))
            return true;
    return false;
}

bool ZMSamplerPlusData::findAndLoadFile(std::string folder, std::string name, bool ignoreExtension, ZMChunk* chunk) {
    if (folder.empty())
        return false;
    if (folder.back() != '/')
        folder += '/';
    ZMFolderVisits visited;
    return search(folder, name, ignoreExtension, chunk, &visited);
}

bool ZMSamplerPlusData::searchRecursiveInRegistryRelatedPaths(std::string preferenceKey, std::string& name,
                                                              ZMChunk& chunk) {
    char value[kZMPreferenceTextSize] = {};
    if (!getkeyvalue(preferenceKey.c_str(), value))
        return false;
    return findAndLoadFile(value, name, true, &chunk);
}

int ZMSamplerPlusData::read(ZMChunk& chunk, bool /*skip*/) {
    int tag = 0;
    int version = 0;
    // Codes: 1 loaded or nothing to load, 0 missing, 2 too new, 3 damaged.
    if (!chunk.getInt(tag) || tag != kTag)
        return 3;
    if (!chunk.getInt(version))
        return 3;
    if (version > kVersion)
        return 2;
    std::unique_ptr<char[]> stored(chunk.getString());
    if (!stored)
        return 3;
    const std::string text = stored.get();
    if (text == kEmpty)
        return 1;
    // The stored text is tried as a path first; with markMissing a file that does not open clears
    // the sample and marks the name "not found:".
    if (load(text.c_str(), false, &chunk, OpenFailure::markMissing))
        return 1;
    if (version >= 2) {
        // Version 2 stores paths relative to the content folder's "Samples/" when the sample lay
        // there, so that folder is tried next.
        const std::string moved = contentSampleFolder() + text;
        if (load(moved.c_str(), false, &chunk, OpenFailure::markMissing))
            return 1;
        // Then a search by stem, extension ignored, through the folders of three preferences in
        // turn.
        std::string name = getFileNameWithoutExtension(moved);
        for (const char* key : {"SamplesPath", "WavetablesPath", "NoisesPath"})
            if (searchRecursiveInRegistryRelatedPaths(key, name, chunk))
                return 1;
        if (chunk.recordFileReferences)
            chunk.missingFiles.push_back(name);
        return 0;
    }
    if (version == 1) {
        if (findAndLoadFile(contentSampleFolder(), getFileNameWithExtension(text), false, &chunk))
            return 1;
        if (chunk.recordFileReferences)
            chunk.missingFiles.push_back(getFileNameWithoutExtension(text));
        return 0;
    }
    // A version-0 block answers 1 even when its path did not load.
    return 1;
}

void ZMSamplerPlusData::write(ZMChunk& chunk) {
    chunk.addInt(kTag);
    chunk.addInt(kVersion);
    if (path.empty()) {
        chunk.addString(kEmpty);
        return;
    }
    // Only a path inside the content folder is stored relative to it.
    const std::string folder = contentSampleFolder();
    // The path must reach past the folder, so an empty relative name is never stored:
    // "/c/Samples/pad/a.wav" stores "pad/a.wav".
    if (path.compare(0, folder.size(), folder) == 0 && path.size() > folder.size())
        chunk.addString(path.substr(folder.size()).c_str());
    else
        chunk.addString(path.c_str());
}

void ZMSamplerPlusData::setActive(bool on) {
    if ((active != 0) == on)
        return;
    active = on ? 1 : 0;
    if (on) {
        // Switching on reloads the remembered path as a user's load would; a file that no longer
        // opens leaves the object without buffers.
        if (!path.empty())
            loadFile(path.c_str(), false, nullptr);
        return;
    }
    // Buffers are freed only when the handshake succeeds; either way ready stays cleared.
    if (acquire())
        clear();
}

bool ZMSamplerPlusData::setData(float* newLeft, float* newRight, unsigned count, unsigned long rate) {
    if (!newRight)
        newRight = newLeft;
    if (!acquire())
        return false;
    clear();
    // The old sample is already gone here, so a null or empty input leaves the object empty and
    // the caller keeps its buffers.
    if (!newLeft || count == 0)
        return false;
    left = newLeft;
    right = newRight;
    sanitize(left, count);
    if (right != left)
        sanitize(right, count);
    frames = count;
    regionLength = count;
    regionStart = 0;
    fileSampleRate.store(rate);
    setUpReaders();
    notify();
    ready.store(1);
    return true;
}
