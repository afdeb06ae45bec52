/*
 * Layers several equal-sized ZMTable grids behind one table, which keeps its own buffer, range and
 * flags. Reads blend the current layer with the next one by the fraction of posY, and writes go to
 * the current layer or to a layer chosen by index. A resize allocates every block first, then
 * takes exclusive access on the base table and on each layer, and swaps them all in. The base
 * stays busy until the last layer is done, so readers that bracket the base never see a
 * half-resized grid. Chunk reads parse and check the whole block before the range, dimensions or
 * values change.
 */
#include "Shared/ZMLib/Grid/ZMTableXY.h"

#include "Shared/ZMLib/Services/ZMLibStatics.h"
#include "Shared/ZMLib/SystemInfo/ZMAligned.h"
#include "Shared/ZMLib/SystemInfo/ZMSystemInfo.h"

#include <algorithm>
#include <cmath>
#include <new>

ZMTableXY::ZMTableXY(ZMSystemInfo& infoArg, unsigned long sizeArg, unsigned long initLayerArg, bool noRegister)
    : ZMTable(infoArg, sizeArg),
      ZMInitInterface(initLayerArg),
      notRegistered(noRegister) {
    // Only a table built with noRegister false is added to the info's init modules, and the
    // destructor removes only such a table; clones are built unregistered.
    if (!notRegistered)
        info.addInitModule(this);
    // setSizeY builds each layer with makeLayer, so it must run after the base size, range and
    // flags are set.
    setSizeY(1);
    classNumber = kClassNumber;
}

ZMTableXY::~ZMTableXY() {
    if (!notRegistered)
        info.removeInitModule(this);
    // Layers are owned: they are created with new in makeLayer and deleted here, in setSizeY and
    // in deleteTables.
    for (ZMTable* layer : layers)
        delete layer;
    layers.clear();
}

ZMTable* ZMTableXY::makeLayer() {
    auto* layer = new (std::nothrow) ZMTable(info, static_cast<unsigned long>(size));
    if (!layer)
        return nullptr;
    // A layer that did not get this table's size is dropped, so every layer made here matches the
    // base size.
    if (layer->size != size) {
        delete layer;
        return nullptr;
    }
    // kTableDefaultFlags carries no kTableNoRepeat or kTableBusy, so defaultize writes plain
    // default values that are not nudged. The owner's flags are copied only afterwards.
    layer->flags.store(kTableDefaultFlags);
    layer->minimum = minimum;
    layer->maximum = maximum;
    layer->defaultize();
    // Busy and the drawing lock are masked out, so a layer made during a resize or an editor drag
    // does not start locked.
    layer->flags.store(flags.load() & ~static_cast<std::uint32_t>(kTableBusy | kTableDrawLock));
    layer->setSleep(sleep, sleepContext);
    return layer;
}

ZMTable* ZMTableXY::layerOrFirst(unsigned long y) const {
    if (layers.empty())
        return nullptr;
    // An index past the last layer falls back to layer 0; for example, y = 5 with 3 layers reads
    // layer 0. Null is returned only when there are no layers.
    return layers[y < layers.size() ? y : 0];
}

// ---- Sizes ---------------------------------------------------------------

bool ZMTableXY::setSize(unsigned long n, ZMTableCopyMode mode) {
    // The limit covers the entries of all layers together. For example, 4 layers of n = 2^23 make
    // 2^25 entries, which is above kMaxEntries, so the call answers false.
    const std::uint64_t count = std::max<std::uint64_t>(layers.size(), 1);
    if (n > kMaxEntries || count * n > kMaxEntries)
        return false;
    // The call succeeds without waiting only when the base table and every layer already have n
    // entries.
    bool same = n == size;
    for (ZMTable* layer : layers)
        same = same && layer->size == n;
    if (same)
        return true;
    // Every block first, so that a failed allocation changes nothing.
    std::vector<float*> blocks(layers.size() + 1, nullptr);
    auto freeBlocks = [&blocks] {
        for (float* b : blocks)
            ZMDeAlocAligned(b);
    };
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        const ZMTable& t = i == 0 ? *this : *layers[i - 1];
        blocks[i] = t.allocateBlock(n);
        if (n != 0 && !blocks[i]) {
            freeBlocks();
            return false;
        }
    }
    // The base table is taken first and each layer after it. If any layer's wait gives up, every
    // exclusive already held is ended and nothing is swapped.
    if (!beginExclusive()) {
        freeBlocks();
        return false;
    }
    std::size_t held = 0;
    for (; held < layers.size(); ++held)
        if (!layers[held]->beginExclusive())
            break;
    if (held < layers.size()) {
        for (std::size_t i = 0; i < held; ++i)
            layers[i]->endExclusive();
        endExclusive();
        freeBlocks();
        return false;
    }
    // Each layer leaves exclusive access right after its swap, and the base table leaves last.
    // Readers that bracket the base therefore read 0 until every layer has its new size.
    adoptBlock(blocks[0], n, mode);
    for (std::size_t i = 0; i < layers.size(); ++i) {
        layers[i]->adoptBlock(blocks[i + 1], n, mode);
        layers[i]->endExclusive();
    }
    endExclusive();
    return true;
}

bool ZMTableXY::setSizeY(unsigned long count) {
    const unsigned long old = getLayerCount();
    // A count of 0 is refused here; deleteTables is the call that empties the grid. The total of
    // count x size entries may not pass kMaxEntries.
    if (count == 0 || count > kMaxLayers || static_cast<std::uint64_t>(count) * size > kMaxEntries)
        return false;
    if (count == old)
        return true;
    // Surviving layers keep their data. New layers are built before exclusive access, so a failed
    // makeLayer deletes only the layers made in this call.
    std::vector<ZMTable*> next(layers.begin(), layers.begin() + std::min(old, count));
    for (unsigned long i = old; i < count; ++i) {
        ZMTable* layer = makeLayer();
        if (!layer) {
            for (unsigned long k = old; k < next.size(); ++k)
                delete next[k];
            return false;
        }
        next.push_back(layer);
    }
    if (!beginExclusive()) {
        for (unsigned long k = old; k < next.size(); ++k)
            delete next[k];
        return false;
    }
    // After the swap, next holds the old vector. Layers from index count on are the removed ones,
    // and they are deleted only after exclusive access ends.
    layers.swap(next);
    if (!(posY.load() < static_cast<float>(count)))
        posY.store(static_cast<float>(count) - 1e-8f);
    // currentLayer is kept within the new count, so getCurrentTable still finds a layer after a
    // shrink.
    if (currentLayer.load() > count - 1)
        currentLayer.store(count - 1);
    endExclusive();
    for (unsigned long k = count; k < next.size(); ++k)
        delete next[k];
    // The callback runs on the main thread after the change is complete, with the new layer count
    // already in place.
    if (layerCountCallback && layerCountCallback->function)
        layerCountCallback->function(layerCountCallback->context);
    return true;
}

bool ZMTableXY::setDimension(unsigned long x, unsigned long y, ZMTableCopyMode mode) {
    // The layer count changes only after the row size succeeds; a failed x step leaves y as it
    // was.
    return setSize(x, mode) && setSizeY(y);
}

bool ZMTableXY::deleteTables() {
    // Only the layers are removed: the base table keeps its buffer and size, and later writes
    // through getCurrentTable find no layer and do nothing.
    if (!beginExclusive())
        return false;
    std::vector<ZMTable*> old;
    layers.swap(old);
    currentLayer.store(0);
    posY.store(0.0f);
    endExclusive();
    for (ZMTable* layer : old)
        delete layer;
    if (layerCountCallback && layerCountCallback->function)
        layerCountCallback->function(layerCountCallback->context);
    return true;
}

void ZMTableXY::setPosY(float y) {
    // A NaN or out-of-range y fails the test and changes nothing. For y = 1.25, currentLayer
    // becomes 1 and reads blend a quarter of the way toward layer 2.
    if (y >= 0.0f && y < static_cast<float>(layers.size())) {
        posY.store(y);
        currentLayer.store(static_cast<std::uint64_t>(y));
    }
}

void ZMTableXY::setPosY(unsigned long layer) {
    if (layer < layers.size()) {
        posY.store(static_cast<float>(layer));
        currentLayer.store(layer);
    }
}

// ---- Blended reads -------------------------------------------------------

template <class Read>
float ZMTableXY::blend(unsigned long c, float f, Read read) const {
    const unsigned long n = getLayerCount();
    if (c >= n)
        return 0.0f;
    // The last layer has no successor, so it is read unblended. A fraction of 0 also skips the
    // second read.
    const unsigned long next = c + 1 < n ? c + 1 : c;
    const float a = read(layers[c]);
    if (next == c || f == 0.0f)
        return a;
    // Worked example: layer c reads 2, the next layer reads 6 and f = 0.25, which gives 2 + 4 x
    // 0.25 = 3.
    return a + (read(layers[next]) - a) * f;
}

template <class Read>
float ZMTableXY::blendCurrent(Read read) const {
    // posY and currentLayer are loaded separately and relaxed. The layer index comes from
    // currentLayer and only the fraction comes from posY.
    const float y = posY.load(std::memory_order_relaxed);
    return blend(static_cast<unsigned long>(currentLayer.load(std::memory_order_relaxed)), y - std::floor(y), read);
}

float ZMTableXY::getValue(float x) {
    // The bracket on the base table keeps the layers vector and its sizes stable for the whole
    // blend, because resizes wait for it.
    if (!enterRead())
        return 0.0f;
    // The XY's own readPos is stored, so the argument-less getValue reads at the same x. Each
    // layer's getValue also moves that layer's own readPos.
    readPos.store(x, std::memory_order_relaxed);
    const float v = blendCurrent([x](ZMTable* t) { return t->getValue(x); });
    leaveRead();
    return v;
}

float ZMTableXY::getValue(unsigned long x) {
    if (!enterRead())
        return 0.0f;
    readPos.store(static_cast<float>(x), std::memory_order_relaxed);
    const float v = blendCurrent([x](ZMTable* t) { return t->getValue(x); });
    leaveRead();
    return v;
}

float ZMTableXY::getValue() const {
    if (!enterRead())
        return 0.0f;
    const float x = readPos.load(std::memory_order_relaxed);
    const float v = blendCurrent([x](ZMTable* t) { return t->getValue(x); });
    leaveRead();
    return v;
}

float ZMTableXY::getValueRelative(float x) const {
    if (!enterRead())
        return 0.0f;
    const float v = blendCurrent([x](ZMTable* t) { return t->getValueRelative(x); });
    leaveRead();
    return v;
}

float ZMTableXY::getValueRelative(unsigned long x) const {
    if (!enterRead())
        return 0.0f;
    const float v = blendCurrent([x](ZMTable* t) { return t->getValueRelative(x); });
    leaveRead();
    return v;
}

float ZMTableXY::getValue(float x, float y) {
    // The layer position is tested before any conversion.
    if (!(y >= 0.0f && y < static_cast<float>(kMaxLayers)) || !enterRead())
        return 0.0f;
    float v = 0.0f;
    if (y < static_cast<float>(layers.size()))
        v = blend(static_cast<unsigned long>(y), y - std::floor(y), [x](ZMTable* t) { return t->getValue(x); });
    leaveRead();
    return v;
}

float ZMTableXY::getValue(unsigned long x, float y) {
    if (!(y >= 0.0f && y < static_cast<float>(kMaxLayers)) || !enterRead())
        return 0.0f;
    float v = 0.0f;
    if (y < static_cast<float>(layers.size()))
        v = blend(static_cast<unsigned long>(y), y - std::floor(y), [x](ZMTable* t) { return t->getValue(x); });
    leaveRead();
    return v;
}

float ZMTableXY::getValue(float x, unsigned long y) {
    if (!enterRead())
        return 0.0f;
    // Unlike the unsigned-long y read below, an index past the last layer gives 0 here and does
    // not fall back to layer 0.
    const float v = y < layers.size() ? layers[y]->getValue(x) : 0.0f;
    leaveRead();
    return v;
}

float ZMTableXY::getValue(unsigned long x, unsigned long y) {
    if (!enterRead())
        return 0.0f;
    readPos.store(static_cast<float>(x), std::memory_order_relaxed);
    // An out-of-range y reads layer 0 through layerOrFirst.
    ZMTable* layer = layerOrFirst(y);
    const float v = layer ? layer->getValue(x) : 0.0f;
    leaveRead();
    return v;
}

float ZMTableXY::getValueRelative(float x, unsigned long y) const {
    if (!enterRead())
        return 0.0f;
    // Truncation keeps negative positions (and non-numbers) out of range.
    if (!(flags.load(std::memory_order_relaxed) & kTableInterpolate) && x >= 0.0f)
        x = std::trunc(x);
    const ZMTable* layer = layerOrFirst(y);
    const float v = layer ? layer->getValueRelative(x) : 0.0f;
    leaveRead();
    return v;
}

float ZMTableXY::getValueRelative(unsigned long x, unsigned long y) const {
    if (!enterRead())
        return 0.0f;
    const ZMTable* layer = layerOrFirst(y);
    const float v = layer ? layer->getValueRelative(x) : 0.0f;
    leaveRead();
    return v;
}

// ---- Writes --------------------------------------------------------------

ZMTable* ZMTableXY::getCurrentTable() {
    const auto c = currentLayer.load(std::memory_order_relaxed);
    // This is null when there are no layers, for example after deleteTables.
    return c < layers.size() ? layers[c] : nullptr;
}

float* ZMTableXY::getYDataRaw() {
    ZMTable* layer = getCurrentTable();
    // The pointer stays valid only while the layer is not resized. Per the header's rule, a caller
    // reads it inside an AccessScope on that layer.
    return layer ? layer->buffer : nullptr;
}

// destination must hold the current layer's size in floats. A busy layer leaves destination
// untouched.
void ZMTableXY::getYData(float* destination) {
    if (!enterRead())
        return;
    if (ZMTable* layer = getCurrentTable()) {
        AccessScope scope(*layer);
        if (scope)
            for (std::uint64_t i = 0; i < layer->size; ++i)
                destination[i] = layer->load(i);
    }
    leaveRead();
}

void ZMTableXY::setPushValues(const float* source) {
    ZMTable* layer = getCurrentTable();
    if (!layer || !layer->buffer)
        return;
    // source must hold the layer's size in floats. Entries are stored directly, without the
    // no-repeat nudge.
    for (std::uint64_t i = 0; i < layer->size; ++i)
        layer->store(i, source[i]);
    // The wrap copy gets source[0], so interpolation past the last entry moves toward the first
    // value.
    layer->store(layer->size, source[0]);
}

void ZMTableXY::setValue(unsigned long x, float value) {
    if (!enterRead())
        return;
    if (ZMTable* layer = getCurrentTable())
        layer->setValue(x, value);
    leaveRead();
}

void ZMTableXY::setValue(float value) {
    setValueFloat(value);
}

void ZMTableXY::setValueFloat(float value) {
    if (!enterRead())
        return;
    if (ZMTable* layer = getCurrentTable()) {
        // The layer writes at its own writePos, so the XY's position is handed over first.
        layer->writePos = writePos;
        layer->setValueFloat(value);
    }
    leaveRead();
}

void ZMTableXY::setValueRelative(unsigned long x, float r) {
    if (!enterRead())
        return;
    if (ZMTable* layer = getCurrentTable())
        layer->setValueRelative(x, r);
    leaveRead();
}

void ZMTableXY::setValueRelative(float x, float r) {
    if (!enterRead())
        return;
    if (ZMTable* layer = getCurrentTable())
        layer->setValueRelative(x, r);
    leaveRead();
}

void ZMTableXY::setValue(unsigned long x, unsigned long y, float value) {
    // An index past the last layer is ignored here, while the relative write below falls back to
    // layer 0.
    if (y < layers.size())
        layers[y]->setValue(x, value);
}

void ZMTableXY::setValueRelative(unsigned long x, unsigned long y, float r) {
    if (ZMTable* layer = layerOrFirst(y))
        layer->setValueRelative(x, r);
}

void ZMTableXY::upShift(unsigned long first, unsigned long end) {
    if (ZMTable* layer = getCurrentTable())
        layer->upShift(first, end);
}

void ZMTableXY::downShift(unsigned long first, unsigned long end) {
    if (ZMTable* layer = getCurrentTable())
        layer->downShift(first, end);
}

void ZMTableXY::setIntegerMode(bool on) {
    // The flag and the rounding apply to the base table and to every layer.
    ZMTable::setIntegerMode(on);
    for (ZMTable* layer : layers)
        layer->setIntegerMode(on);
}

long ZMTableXY::getYChange() {
    return static_cast<long>(currentLayer.load(std::memory_order_relaxed));
}

void ZMTableXY::setTouched() {
    // The '*' is appended once; repeated touches leave a single trailing mark.
    if (name.empty() || name.back() != '*')
        name += '*';
}

void ZMTableXY::setPresetName(const char* text) {
    name = text ? text : "";
}

// ---- Grid commands -------------------------------------------------------

void ZMTableXY::doFullInit() {
    defaultize();
}

void ZMTableXY::doDimensionalInit() {
    defaultize();
}

void ZMTableXY::doDimensionalLeftShift(unsigned long first, unsigned long end) {
    // Rotations act on the current layer only.
    if (ZMTable* layer = getCurrentTable())
        layer->leftShift(first, end);
}

void ZMTableXY::doDimensionalRightShift(unsigned long first, unsigned long end) {
    if (ZMTable* layer = getCurrentTable())
        layer->rightShift(first, end);
}

void ZMTableXY::doDimensionalMutate() {
    mutate();
}

void ZMTableXY::doDimensionalRandomize() {
    randomize();
}

// Source entries are read and written through getValue and setValue, so the no-repeat nudge
// applies and the source's readPos moves.
void ZMTableXY::copyEntries(ZMTable& destination, ZMTable& source, unsigned long first, unsigned long end,
                            unsigned long from, unsigned long to) {
    const auto n = static_cast<unsigned long>(destination.size);
    // first == end selects the whole destination, and from == to selects the whole source.
    if (first == end) {
        first = 0;
        end = n;
    }
    end = std::min(end, n);
    if (from == to) {
        from = 0;
        to = static_cast<unsigned long>(source.size);
    }
    to = std::min(to, static_cast<unsigned long>(source.size));
    if (from >= to)
        return;
    // The source range repeats. For example, for 8 destination entries and the source range 2 ...
    // 5, entries 0 ... 7 get source entries 2, 3, 4, 2, 3, 4, 2, 3.
    unsigned long s = from;
    for (unsigned long d = first; d < end; ++d) {
        destination.setValue(d, source.getValue(s));
        if (++s >= to)
            s = from;
    }
}

void ZMTableXY::copy(unsigned long from, unsigned long to) {
    // The current layer is always recorded, so an in-table paste works even when the copy helper
    // is not used.
    copiedLayer = currentLayer.load();
    if (copyId == kNoCopyId)
        return;
    s_tableCopyHelper.doCopy(this, from, to);
    // After the helper copies, a clone that is itself a ZMTableXY follows this table's current
    // layer.
    if (auto* clone = dynamic_cast<ZMTableXY*>(s_tableCopyHelper.findCopy(copyId)))
        clone->setPosY(getCurrentLayer());
}

// The answer is true when the paste is settled here: without a copy id, the recorded layer is
// copied into the current one, a layer is never copied onto itself, and there may be no current
// layer at all. False sends the caller to the copy helper.
bool ZMTableXY::pasteCopiedLayer(std::int64_t id) {
    ZMTable* current = getCurrentTable();
    if (current && id == kNoCopyId) {
        if (ZMTable* copied = getLayer(static_cast<unsigned long>(copiedLayer)); copied && copied != current)
            copyEntries(*current, *copied, 0, 0, 0, 0);
    }
    return !current || id == kNoCopyId;
}

void ZMTableXY::paste(unsigned long first, unsigned long end) {
    if (pasteCopiedLayer(copyId))
        return;
    auto* clone = dynamic_cast<ZMTableXY*>(s_tableCopyHelper.findCopy(copyId));
    // The clone's current layer is the source, and the clone's copiedFrom ... copiedTo range is
    // cycled over the target range.
    if (ZMTable* source = clone ? clone->getCurrentTable() : nullptr)
        copyEntries(*getCurrentTable(), *source, first, end, static_cast<unsigned long>(clone->copiedFrom),
                    static_cast<unsigned long>(clone->copiedTo));
}

void ZMTableXY::doDimensionalCopy(unsigned long from, unsigned long to) {
    copiedLayer = currentLayer.load();
    if (dimensionalCopyId == kNoCopyId)
        return;
    s_tableDimensionalCopyHelper.doDimensionalCopy(this, from, to);
}

void ZMTableXY::doDimensionalPaste(unsigned long first, unsigned long end) {
    if (pasteCopiedLayer(dimensionalCopyId))
        return;
    auto* clone = dynamic_cast<ZMTableXY*>(s_tableDimensionalCopyHelper.findDimensionalCopy(dimensionalCopyId));
    const std::uint64_t g = layerGroupSize;
    if (!clone || g == 0)
        return;
    // With a group size g above 1, the target starts at the first layer of the current group. For
    // example, with g = 4 and current layer 6, layers 4 ... 7 take the clone's layers current ...
    // current + 3.
    std::uint64_t base = currentLayer.load();
    if (g > 1)
        base -= base % g;
    for (std::uint64_t k = 0; k < g; ++k) {
        ZMTable* destination = getLayer(static_cast<unsigned long>(base + k));
        ZMTable* source = clone->getLayer(static_cast<unsigned long>(clone->getCurrentLayer() + k));
        // Layers missing on either side are skipped, so a group that runs past the last layer is
        // copied in part.
        if (destination && source)
            copyEntries(*destination, *source, first, end, static_cast<unsigned long>(clone->copiedFrom),
                        static_cast<unsigned long>(clone->copiedTo));
    }
}

ZMInitInterface* ZMTableXY::createClone() {
    // The clone is built with noRegister true, so it never enters the init module list.
    auto* clone = new ZMTableXY(info, static_cast<unsigned long>(size), static_cast<unsigned long>(initLayer), true);
    clone->minimum = minimum;
    clone->maximum = maximum;
    clone->defaultValue = defaultValue;
    clone->setSleep(sleep, sleepContext);
    // setSizeY builds the clone's layers with makeLayer, so the range set above reaches each of
    // them.
    clone->setSizeY(getLayerCount());
    for (unsigned long i = 0; i < getLayerCount() && i < clone->getLayerCount(); ++i) {
        const ZMTable& from = *layers[i];
        ZMTable& to = *clone->layers[i];
        if (from.buffer && to.buffer && from.size == to.size)
            for (std::uint64_t k = 0; k <= from.size; ++k)
                to.store(k, from.load(k));
    }
    std::uint64_t current = currentLayer.load();
    // The clone's current layer is rounded down to the start of its group. For example, with a
    // group size of 3 and current layer 5, the clone's current layer is 3.
    if (layerGroupSize > 1)
        current -= current % layerGroupSize;
    clone->setPosY(static_cast<unsigned long>(current));
    clone->setInitLayer(static_cast<unsigned long>(initLayer));
    clone->copyId = copyId;
    clone->dimensionalCopyId = dimensionalCopyId;
    return clone;
}

// ---- Chunk ---------------------------------------------------------------

void ZMTableXY::write(ZMChunk& chunk) {
    chunk.addInt(kChunkTag);
    chunk.addInt(kChunkVersion);
    chunk.addFloat(maximum);
    chunk.addFloat(minimum);
    chunk.addInt(static_cast<int>(size));
    chunk.addInt(static_cast<int>(layers.size()));
    for (unsigned long y = 0; y < layers.size(); ++y)
        for (unsigned long x = 0; x < size; ++x)
            chunk.addFloat(getValue(x, y));
    chunk.addString(name.c_str());
}

int ZMTableXY::read(ZMChunk& chunk, bool skip) {
    if (chunk.wordsLeft() < 1)
        return 0;
    const std::int32_t first = chunk.getInt();
    // A block without the XY tag is a plain table block: the ignored marker word is parsed and
    // dropped, and anything else is read into the base table.
    if (first != kChunkTag) {
        chunk.stepBack();
        if (static_cast<std::uint32_t>(first) == kIgnoredBlockWord) {
            Block ignored;
            return parseBlock(chunk, ignored) ? 1 : 0;
        }
        return ZMTable::read(chunk, skip);
    }
    // The whole block is read and checked before anything changes.
    if (chunk.wordsLeft() < 1)
        return 0;
    const std::int32_t version = chunk.getInt();
    // Blocks up to version 1002 carry one more float before the range, and it is skipped.
    if (version <= 1002)
        chunk.getFloat();
    const float storedMaximum = chunk.getFloat();
    const float storedMinimum = chunk.getFloat();
    const std::int32_t nx = chunk.getInt();
    const std::int32_t ny = chunk.getInt();
    if (chunk.hasOverrun() || !std::isfinite(storedMaximum) || !std::isfinite(storedMinimum))
        return 0;
    if (nx < 0 || ny < 0 || static_cast<unsigned long>(nx) > kMaxEntries || static_cast<unsigned long>(ny) > kMaxLayers)
        return 0;
    // A block of no layers still sizes the rows: its row length is bounded
    // by the words left, as the values of a stored row would be.
    const std::uint64_t total = static_cast<std::uint64_t>(nx) * static_cast<std::uint64_t>(ny);
    // Each stored value takes one word, so the count can be checked against the words left before
    // any allocation.
    if (total > kMaxEntries || std::max<std::uint64_t>(total, static_cast<std::uint64_t>(nx)) > chunk.wordsLeft())
        return 0;
    // Versions up to 1001 store relative values. Their non-finite entries fall back to the default
    // made relative with the stored range.
    const bool absolute = version > 1001;
    const float fallback = absolute ? defaultValue : relativeOf(defaultValue, storedMinimum, storedMaximum);
    std::vector<float> values(static_cast<std::size_t>(total));
    for (float& v : values) {
        v = chunk.getFloat();
        if (!std::isfinite(v))
            v = fallback;
    }
    std::string storedName;
    if (version >= 1001 && !chunk.getString(storedName))
        return 0;
    if (chunk.hasOverrun())
        return 0;
    // Skipping returns only after the whole block has been consumed and checked.
    if (skip)
        return 1;

    // The range and dimensions change under exclusive access. Busy nests for this thread, so
    // setSize and setSizeY can take it again inside.
    if (!beginExclusive())
        return 0;
    const float oldMaximum = maximum, oldMinimum = minimum;
    maximum = storedMaximum;
    minimum = storedMinimum;
    // Fewer layers first, more layers last, so that no step holds more
    // entries in all than the stored grid.
    const auto resizeX = [&] { return setSize(static_cast<unsigned long>(nx), kTableReset); };
    const auto resizeY = [&] { return ny == 0 || setSizeY(static_cast<unsigned long>(ny)); };
    // For example, going from 8 layers of 100 to 2 layers of 1000 first cuts the layers (200
    // entries) and then widens them (2000), never passing through 8 x 1000. When growing, the rows
    // are resized first instead.
    const bool fewer = static_cast<unsigned long>(ny) <= getLayerCount();
    // readMode 0 takes the stored dimensions; other modes keep the current ones. On failure the
    // old range comes back and the call answers 0.
    if (readMode == 0 && !(fewer ? resizeY() && resizeX() : resizeX() && resizeY())) {
        maximum = oldMaximum;
        minimum = oldMinimum;
        endExclusive();
        return 0;
    }
    // Every layer takes the stored range, so that relative values mean the
    // same on each.
    for (ZMTable* layer : layers) {
        layer->maximum = maximum;
        layer->minimum = minimum;
    }
    endExclusive();

    const auto columns = static_cast<unsigned long>(nx);
    const auto n = static_cast<unsigned long>(size);
    // Values are written through the single-value writes after exclusive access ends. Relative
    // rows beyond the layer count land on layer 0.
    for (unsigned long y = 0; y < static_cast<unsigned long>(ny); ++y) {
        const float* row = values.data() + static_cast<std::size_t>(y) * columns;
        if (!absolute) {
            for (unsigned long x = 0; x < columns; ++x)
                setValueRelative(x, y, row[x]);
        } else if (columns == n || readMode == 2) {
            // readMode 2 copies min(columns, n) values as they are, without resampling.
            for (unsigned long x = 0; x < std::min(columns, n); ++x)
                setValue(x, y, row[x]);
        } else if (n == 0 || columns == 0) {
            // Nothing to resample into or from.
        } else if (columns > n) {
            // Longer rows are averaged in groups of g = columns / n. For example, 1000 values into
            // 250 entries make each entry the mean of 4 values; with 10 into 3, g is 3 and the
            // tenth value is not used.
            const unsigned long g = columns / n;
            for (unsigned long k = 0; k < n; ++k) {
                float sum = 0.0f;
                for (unsigned long i = 0; i < g; ++i)
                    sum += row[k * g + i];
                setValue(k, y, sum / static_cast<float>(g));
            }
        } else {
            // Shorter rows repeat each value g = n / columns times. For example, 3 values into 10
            // entries fill entries 0 ... 8, and entry 9 is not written.
            const unsigned long g = n / columns;
            for (unsigned long j = 0; j < columns; ++j)
                for (unsigned long i = 0; i < g; ++i)
                    setValue(j * g + i, y, row[j]);
        }
    }
    // An empty stored name keeps the current name.
    if (version < 1001)
        name = "Default";
    else if (!storedName.empty())
        name = storedName;
    return 1;
}
