// The preset browser's lists at catalogue size, each against a tenth of the
// editor's 25 ms tick (2.5 ms): a new result of 5,000 presets (every preset,
// sorted by name), sorts of that result by each column from a shuffled
// order, a full draw of a 40-row result list (stripes, selection bar,
// rating strip, names and authors in the kit's font), the program-change
// list at 20 rows, and a tag-mode smart list of 300 tags after filtering
// 5,000 presets by three tags.
#include "Shared/ZMLib/GUI/Browser/ZMPrgChangeList.h"
#include "Shared/ZMLib/GUI/Browser/ZMPresetBrowserState.h"
#include "Shared/ZMLib/GUI/Browser/ZMPresetResultList.h"
#include "Shared/ZMLib/GUI/Browser/ZMSmartListView.h"
#include "Shared/ZMLib/PresetDatabase/ZMPresetStorage.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kPresets = 5000;
constexpr int kTags = 300;
constexpr int kRow = 14;

// 5,000 presets with names, authors, ratings, folders and four of 300 tags
// drawn from a fixed seed; the tag lists built.
void fill(ZMPresetStorage& storage) {
    std::mt19937 random(20261215);
    const char* syllables[] = {"Ba", "Ko", "Ri", "Sen", "Tal", "Mu", "Dra", "Ve", "Lo", "Pix", "Zum", "Gar"};
    const auto word = [&](int parts) {
        std::string w;
        for (int i = 0; i < parts; ++i) {
            w += syllables[random() % 12];
        }
        return w;
    };
    for (int i = 0; i < kPresets; ++i) {
        ZMPresetDescription d;
        d.legacyName = "Factory/" + word(2) + "/" + word(3) + " " + word(2) + ".zmS";
        d.fileName = d.legacyName;
        d.author = "AUTHOR " + std::to_string(random() % 40);
        d.rating = static_cast<int>(random() % 6);
        d.folder = "Bank " + std::to_string(random() % 25);
        std::string* tags[] = {&d.text1, &d.text2, &d.text3, &d.tag};
        for (std::string* tag : tags) {
            *tag = "TAG" + std::to_string(random() % kTags);
        }
        storage.addPreset(d);
    }
    storage.buildTagLists();
}

CBitmap* band(CCoord w, CCoord h, std::uint8_t grey) {
    COffscreenContext picture(nullptr, w, h, CColor{grey, grey, grey, 255});
    return new CBitmap(picture);
}

struct Lists {
    Lists() {
        fill(storage);
        results = new ZMPresetResultList(CRect(0, 0, 300, 40 * kRow), nullptr, 1, nullptr, &storage, &state);
        state.resultList = results;
        results->setResult(nullptr);
    }
    ~Lists() { results->forget(); }
    ZMPresetStorage storage;
    ZMPresetBrowserState state;
    ZMPresetResultList* results;
};

void SetResult(benchmark::State& state) {
    Lists lists;
    for (auto _ : state) {
        lists.results->setResult(nullptr);
        benchmark::DoNotOptimize(lists.storage.result.data());
    }
}

void Sort(benchmark::State& state, int column) {
    Lists lists;
    lists.state.sortColumn = column;
    std::vector<std::uint32_t> shuffled = lists.storage.result;
    std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(7));
    for (auto _ : state) {
        lists.storage.result = shuffled;
        lists.results->sortList(true, false);
        benchmark::DoNotOptimize(lists.storage.result.data());
    }
}

void SortByName(benchmark::State& state) {
    Sort(state, 0);
}
void SortByAuthor(benchmark::State& state) {
    Sort(state, 1);
}
void SortByRating(benchmark::State& state) {
    Sort(state, 2);
}

void ResultDraw(benchmark::State& state) {
    Lists lists;
    CBitmap* stripe = band(8, kRow, 40);
    CBitmap* bar = band(4, kRow, 90);
    CBitmap* rating = band(60, 6 * kRow, 120);
    ZMPresetResultList* list = lists.results;
    list->stripeBitmap = stripe;
    list->ratingBitmap = rating;
    list->selectionBitmaps[0] = list->selectionBitmaps[1] = list->selectionBitmaps[2] = bar;
    lists.storage.selectedPosition = 2500;
    list->scrollPosition = list->absToRel(2490);
    COffscreenContext screen(nullptr, 300, 40 * kRow);
    list->draw(&screen);
    for (auto _ : state) {
        list->draw(&screen);
    }
    stripe->forget();
    bar->forget();
    rating->forget();
}

void PrgListDraw(benchmark::State& state) {
    Lists lists;
    for (int slot = 0; slot < ZMPrgChangeList::kSlots; ++slot) {
        lists.storage.prgList.setName(slot, lists.storage.presets[static_cast<std::size_t>(slot)].legacyName);
    }
    CBitmap* stripe = band(8, kRow, 40);
    CBitmap* bar = band(4, kRow, 90);
    auto* prg = new ZMPrgChangeList(CRect(0, 0, 240, 20 * kRow + 1), nullptr, 6, nullptr, &lists.storage, &lists.state);
    prg->stripeBitmap = stripe;
    prg->selectionBitmaps[0] = prg->selectionBitmaps[1] = prg->selectionBitmaps[2] = bar;
    prg->scrollPosition = prg->absToRel(50);
    prg->selectedSlot = 55;
    prg->dropTarget = 58;
    COffscreenContext screen(nullptr, 240, 20 * kRow + 1);
    prg->draw(&screen);
    for (auto _ : state) {
        prg->draw(&screen);
    }
    prg->forget();
    stripe->forget();
    bar->forget();
}

void SmartListDraw(benchmark::State& state) {
    Lists lists;
    CBitmap* stripe = band(8, kRow, 40);
    CBitmap* separator = band(1, 6, 90);
    CBitmap* bar = band(4, kRow, 90);
    auto* smart = new ZMSmartListView(CRect(0, 0, 800, 20 * kRow), nullptr, 13, nullptr, &lists.storage, &lists.state);
    smart->stripeBitmap = stripe;
    smart->separatorBitmap = separator;
    smart->selectionBitmaps[0] = smart->selectionBitmaps[1] = smart->selectionBitmaps[2] = bar;
    for (int t = 0; t < 3; ++t) {
        lists.storage.tagList[static_cast<std::size_t>(t)].selected = 1;
    }
    smart->applyFilter();
    COffscreenContext screen(nullptr, 800, 20 * kRow);
    smart->draw(&screen);
    state.counters["items"] = static_cast<double>(smart->items.size());
    state.counters["filtered"] = static_cast<double>(lists.storage.result.size());
    for (auto _ : state) {
        smart->draw(&screen);
    }
    smart->forget();
    stripe->forget();
    separator->forget();
    bar->forget();
}

}  // namespace

BENCHMARK(SetResult)->Name("GuiBrowser/SetResult5000")->Unit(benchmark::kMillisecond);
BENCHMARK(SortByName)->Name("GuiBrowser/SortByName5000")->Unit(benchmark::kMillisecond);
BENCHMARK(SortByAuthor)->Name("GuiBrowser/SortByAuthor5000")->Unit(benchmark::kMillisecond);
BENCHMARK(SortByRating)->Name("GuiBrowser/SortByRating5000")->Unit(benchmark::kMillisecond);
BENCHMARK(ResultDraw)->Name("GuiBrowser/ResultDraw40Rows")->Unit(benchmark::kMillisecond);
BENCHMARK(PrgListDraw)->Name("GuiBrowser/PrgListDraw20Rows")->Unit(benchmark::kMillisecond);
BENCHMARK(SmartListDraw)->Name("GuiBrowser/SmartListDraw300Tags")->Unit(benchmark::kMillisecond);
