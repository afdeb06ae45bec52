// A value table read on one thread while another resizes it: the resize
// waits (boundedly) for every reader bracket and the drawing lock, and a
// reader never sees a freed block or a torn value.
#include "Shared/ZMLib/Chunk/ZMChunk.h"
#include "Shared/ZMLib/Grid/ZMTable.h"
#include "Shared/ZMLib/Grid/ZMTableXY.h"
#include "tests/support/ChunkWords.h"
#include "tests/support/EffectContext.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

void countSleep(void* context) {
    ++*static_cast<int*>(context);
}

struct Hold {
    const char* what;
    bool drawLock;
};

TEST(TableThreads, AHeldBracketOrDrawingLockMakesAResizeGiveUp) {
    testsupport::EffectContext ctx;
    for (Hold hold : {Hold{"drawing lock", true}, Hold{"reader bracket", false}}) {
        ZMTable t(ctx.info, 4);
        ZMTableXY grid(ctx.info, 4, 0, true);
        t.setValue(1ul, 0.5f);
        int sleeps = 0;
        t.setSleep(countSleep, &sleeps);
        grid.setSleep(countSleep, &sleeps);

        struct Attempt {
            const char* name;
            bool (*run)(ZMTable&, ZMTableXY&);
        };
        const Attempt attempts[] = {
            {"setSize", [](ZMTable& table, ZMTableXY&) { return table.setSize(8, kTableKeep); }},
            {"setBeats", [](ZMTable& table, ZMTableXY&) { return table.setBeats(1.0f, kTableKeep); }},
            {"dealloc", [](ZMTable& table, ZMTableXY&) { return table.dealloc(); }},
            {"read",
             [](ZMTable& table, ZMTableXY&) {
                 ZMTable source(table.info, 2);
                 ZMChunk chunk;
                 testsupport::loadWords(chunk, testsupport::writtenWords(source));
                 return table.read(chunk, false) != 0;
             }},
            {"XY setSizeY", [](ZMTable&, ZMTableXY& g) { return g.setSizeY(3); }},
            {"XY setSize", [](ZMTable&, ZMTableXY& g) { return g.setSize(6, kTableReset); }},
        };
        for (const Attempt& attempt : attempts) {
            const bool onGrid = std::string(attempt.name).rfind("XY", 0) == 0;
            ZMTable& held = onGrid ? static_cast<ZMTable&>(grid) : t;
            sleeps = 0;
            {
                std::optional<ZMTable::AccessScope> scope;
                if (hold.drawLock)
                    held.flags |= kTableDrawLock;
                else
                    scope.emplace(held);
                EXPECT_FALSE(attempt.run(t, grid)) << attempt.name << " with a " << hold.what;
                if (hold.drawLock)
                    held.flags &= ~static_cast<std::uint32_t>(kTableDrawLock);
            }
            EXPECT_EQ(ZMTable::kMaxWaitRounds, sleeps) << attempt.name << " with a " << hold.what;
            EXPECT_FALSE(held.isBusy());
            EXPECT_EQ(4u, t.size);
            EXPECT_EQ(0.5f, t.getValue(1ul));
            EXPECT_EQ(1u, grid.getLayerCount());
            EXPECT_EQ(4u, grid.size);
        }
        // Released, the same calls go through without a sleep.
        sleeps = 0;
        EXPECT_TRUE(t.setSize(8, kTableKeep));
        EXPECT_TRUE(grid.setSizeY(3));
        EXPECT_EQ(0, sleeps);
    }
}

// The sizes the resizing thread goes through: 200 between 1,000 and
// 100,000 entries (divided by scale), from a fixed generator.
std::vector<unsigned long> resizeSizes(unsigned long scale) {
    std::vector<unsigned long> sizes;
    std::uint32_t x = 2463534242u;
    for (int i = 0; i < 200; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        sizes.push_back((1000 + x % 99001) / scale);
    }
    return sizes;
}

// Entry i holds i. A resize in keep mode gives the new entries the default 0
// until the resizing thread writes them, and the wrap copy is entry 0's 0.
// So a read at i + 0.5 answers i + 0.5, or half of i or of i + 1 (a
// neighbour still 0), or 0 (busy, outside, or both neighbours 0).
bool plausible(float v, unsigned long i) {
    const float x = static_cast<float>(i);
    return v == 0.0f || v == x + 0.5f || v == 0.5f * x || v == 0.5f * (x + 1.0f);
}

// A blend of layers written one after another lies between those values.
bool plausibleBlend(float v, unsigned long i) {
    return v >= 0.0f && v <= static_cast<float>(i) + 1.0f;
}

template <class Table>
void readWhileResizing(Table& table, ZMTable& sizing, bool (*valid)(float, unsigned long), unsigned long scale) {
    const std::vector<unsigned long> sizes = resizeSizes(scale);
    const unsigned long first = 1000 / scale;
    std::set<std::uint64_t> heldSizes(sizes.begin(), sizes.end());
    heldSizes.insert(first);
    for (unsigned long i = 0; i < first; ++i)
        table.setValue(i, static_cast<float>(i));

    std::atomic<bool> done{false};
    std::atomic<long> reads{0}, wrong{0}, scopes{0};
    std::thread reader([&] {
        std::uint32_t x = 12345;
        while (!done.load()) {
            for (int k = 0; k < 64; ++k) {
                x = x * 1664525u + 1013904223u;
                const unsigned long i = (x >> 8) % (100000 / scale);
                const float v = table.getValue(static_cast<float>(i) + 0.5f);
                const float r = table.getValueRelative(static_cast<float>(i));
                if (!valid(v, i) || !(r >= 0.0f && r <= 1.0f))
                    wrong.fetch_add(1);
                reads.fetch_add(1, std::memory_order_relaxed);
            }
            // Direct access: buffer and size stay put inside one scope.
            ZMTable::AccessScope scope(sizing);
            if (scope) {
                const std::uint64_t n = sizing.size;
                if (!heldSizes.count(n) || !sizing.buffer)
                    wrong.fetch_add(1);
                else
                    for (std::uint64_t j = 0; j <= n; j += n / 7) {
                        const float e = std::atomic_ref<float>(sizing.buffer[j]).load(std::memory_order_relaxed);
                        if (!(e == 0.0f || (j < n && e == static_cast<float>(j))))
                            wrong.fetch_add(1);
                    }
                scopes.fetch_add(1, std::memory_order_relaxed);
            }
        }
    });
    while (reads.load() == 0)
        std::this_thread::yield();

    int resized = 0;
    std::uint64_t current = first;
    for (unsigned long n : sizes) {
        if (!table.setSize(n, kTableKeep))
            continue;
        ++resized;
        for (std::uint64_t i = current; i < n; ++i)
            table.setValue(static_cast<unsigned long>(i), static_cast<float>(i));
        current = n;
        if constexpr (requires { table.setPosY(0.0f); })
            table.setPosY(static_cast<float>(resized % 4) * 0.75f);
    }
    done.store(true);
    reader.join();
    EXPECT_EQ(200, resized);
    EXPECT_EQ(0, wrong.load()) << "of " << reads.load() << " reads and " << scopes.load() << " scopes";
}

TEST(TableThreads, ReadersNeverSeeAFreedOrTornBlock) {
    testsupport::EffectContext ctx;
    ZMTable t(ctx.info, 1000);
    t.maximum = 1e6f;
    readWhileResizing(t, t, plausible, 1);
}

// The grid's sizes and its Y position change while a reader blends layers
// (every layer holds the same values); a tenth of the sizes above.
TEST(TableThreads, BlendedReadsFollowTheGrid) {
    testsupport::EffectContext ctx;
    ZMTableXY grid(ctx.info, 100, 0, true);
    grid.maximum = 1e6f;
    grid.getLayer(0)->maximum = 1e6f;
    ASSERT_TRUE(grid.setSizeY(4));
    struct AllLayers {
        ZMTableXY& g;
        float getValue(float x) { return g.getValue(x); }
        float getValueRelative(float x) { return g.getValueRelative(x); }
        void setValue(unsigned long i, float v) {
            for (unsigned long y = 0; y < g.getLayerCount(); ++y)
                g.setValue(i, y, v);
        }
        bool setSize(unsigned long n, ZMTableCopyMode mode) { return g.setSize(n, mode); }
        void setPosY(float y) { g.setPosY(y); }
    } all{grid};
    readWhileResizing(all, *grid.getLayer(3), plausibleBlend, 10);
}

}  // namespace
