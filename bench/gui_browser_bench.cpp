// The preset browser's lists at catalogue size, each against a tenth of the
// editor's 25 ms tick (2.5 ms): a new result of 5,000 presets (every preset,
// sorted by name), sorts of that result by each column from a shuffled
// order, a full draw of a 40-row result list (stripes, selection bar,
// rating strip, names and authors in the kit's font), the program-change
// list at 20 rows, and a tag-mode smart list of 300 tags after filtering
// 5,000 presets by three tags. The tag cloud of the same 300 tags with two
// selected, against the 5 ms a click may take: the filter (the result list
// refilled and sorted; also with nothing selected, all 5,000 presets), the
// list layout, the spread into the margins, a whole draw, and the spiral of
// all 300 tags.
#include "Platform/VSTGUI/Headless/HeadlessFrameView.h"
#include "Shared/ZMLib/GUI/Browser/ZMPresetBrowserView.h"
#include "Shared/ZMLib/GUI/Browser/ZMPrgChangeList.h"
#include "Shared/ZMLib/GUI/Browser/ZMPresetBrowserState.h"
#include "Shared/ZMLib/GUI/Browser/ZMPresetResultList.h"
#include "Shared/ZMLib/GUI/Browser/ZMPresetTagCloud.h"
#include "Shared/ZMLib/GUI/Browser/ZMSmartListView.h"
#include "Shared/ZMLib/GUI/Core/ZMFrame.h"
#include "Shared/ZMLib/GUI/Core/ZMPictureFont.h"
#include "Shared/ZMLib/PresetDatabase/ZMPresetStorage.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace gui_browser_bench {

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

// The cloud of a 400 x 200 quarter on the lists above, five class fonts of
// 8 to 16 pixels (glyphs 6 wide; measuring needs no picture), tags 0 and 1
// selected and filtered.
struct Cloud {
    Cloud() {
        for (int k = 0; k < 5; ++k) {
            std::fill(std::begin(fonts[k].widths), std::end(fonts[k].widths), static_cast<unsigned char>(6));
            fonts[k].cellHeight = 8 + 2 * k;
        }
        cloud = new ZMPresetTagCloud(CRect(0, 0, 400, 200), nullptr, 14, nullptr, &lists.storage, &lists.state);
        cloud->initalSetup();
        cloud->selectedFontLarge = &fonts[4];
        cloud->selectedFont = &fonts[3];
        cloud->setCloudPicFont(&fonts[0], &fonts[1], &fonts[2], &fonts[3], &fonts[4]);
    }
    ~Cloud() { cloud->forget(); }
    void selectTwo() {
        lists.storage.tagList[0].selected = 1;
        lists.storage.tagList[1].selected = 1;
        cloud->applyFilter();
    }
    Lists lists;
    ZMPictureFont fonts[5];
    ZMPresetTagCloud* cloud;
};

void CloudApplyFilter(benchmark::State& state) {
    Cloud c;
    c.selectTwo();
    state.counters["drawn"] = static_cast<double>(c.cloud->drawList.size());
    state.counters["filtered"] = static_cast<double>(c.lists.storage.result.size());
    for (auto _ : state) {
        c.cloud->applyFilter();
        benchmark::DoNotOptimize(c.cloud->drawList.data());
    }
}

// Unselecting the last tag: every tag drawn, all 5,000 presets back in the
// result list, sorted by name.
void CloudApplyFilterNone(benchmark::State& state) {
    Cloud c;
    c.cloud->applyFilter();
    for (auto _ : state) {
        c.cloud->applyFilter();
        benchmark::DoNotOptimize(c.cloud->drawList.data());
    }
}

void CloudListLayout(benchmark::State& state) {
    Cloud c;
    c.selectTwo();
    for (auto _ : state) {
        c.cloud->setupListView();
        benchmark::DoNotOptimize(c.cloud->tags.data());
    }
}

void CloudExpand(benchmark::State& state) {
    Cloud c;
    c.selectTwo();
    c.cloud->setupListView();
    std::vector<CRect> laidOut;
    for (const ZMTagInfo& t : c.cloud->tags) {
        laidOut.push_back(t.rect);
    }
    for (auto _ : state) {
        // Each spread starts from the list layout again (300 rects copied).
        for (std::size_t i = 0; i < laidOut.size(); ++i) {
            c.cloud->tags[i].rect = laidOut[i];
        }
        c.cloud->tryToExpand();
        benchmark::DoNotOptimize(c.cloud->tags.data());
    }
}

void CloudSpiral(benchmark::State& state) {
    Cloud c;
    c.cloud->applyFilter();  // nothing selected: all 300 tags
    state.counters["drawn"] = static_cast<double>(c.cloud->drawList.size());
    for (auto _ : state) {
        c.cloud->setupTextSpiral();
        benchmark::DoNotOptimize(c.cloud->tags.data());
    }
}

// A whole draw of the laid-out cloud with two tags selected, picture fonts
// on plain glyph pictures.
void CloudDraw(benchmark::State& state) {
    Cloud c;
    std::vector<CBitmap*> glyphs;
    for (ZMPictureFont& f : c.fonts) {
        glyphs.push_back(band(8, f.cellHeight * ZMPictureFont::kGlyphs, 200));
        f.bitmap = glyphs.back();
    }
    c.selectTwo();
    c.cloud->updateCloud();
    COffscreenContext screen(nullptr, 400, 200);
    c.cloud->draw(&screen);
    for (auto _ : state) {
        c.cloud->draw(&screen);
    }
    for (CBitmap* b : glyphs) {
        b->forget();
    }
}

// The whole browser at 1000 x 600 on a headless frame, as the editor's
// redraw shows it with nothing filtered (the heaviest picture): 5,000 presets
// in the result list, every one of 300 tags in the cloud in the kit's vector
// font, the program-change list with its pictures and 128 named slots.
void BrowserRedraw(benchmark::State& state) {
    ZMPresetStorage storage;
    fill(storage);
    for (int slot = 0; slot < ZMPrgChangeList::kSlots; ++slot) {
        storage.prgList.setName(slot, storage.presets[static_cast<std::size_t>(slot)].legacyName);
    }
    auto* frame = new ZMFrame(CRect(0, 0, 1000, 600));
    auto view = std::make_unique<HeadlessFrameView>(frame);
    auto* browser = new ZMPresetBrowserView(CRect(0, 0, 1000, 600), nullptr, 0, frame, &storage, true);
    frame->addView(browser);
    CBitmap* stripe = band(8, kRow, 40);
    CBitmap* bar = band(4, kRow, 90);
    CBitmap* rating = band(60, 6 * kRow, 120);
    browser->resultList->stripeBitmap = stripe;
    browser->resultList->ratingBitmap = rating;
    browser->prgChangeList->stripeBitmap = stripe;
    for (int k = 0; k < 3; ++k) {
        browser->resultList->selectionBitmaps[k] = bar;
        browser->prgChangeList->selectionBitmaps[k] = bar;
    }
    CFontDesc font("NettoOffc", 10);
    browser->setFont_Col_Sizes(&font, CColor{214, 218, 226, 255}, 9, 11, 13, 15, 20);
    browser->rebuildTagCloud();
    COffscreenContext screen(nullptr, 1000, 600);
    browser->draw(&screen);
    state.counters["results"] = static_cast<double>(storage.result.size());
    for (auto _ : state) {
        browser->draw(&screen);
    }
    view.reset();
    frame->forget();
    stripe->forget();
    bar->forget();
    rating->forget();
}

}  // namespace

BENCHMARK(SetResult)->Name("GuiBrowser/SetResult5000")->Unit(benchmark::kMillisecond);
BENCHMARK(SortByName)->Name("GuiBrowser/SortByName5000")->Unit(benchmark::kMillisecond);
BENCHMARK(SortByAuthor)->Name("GuiBrowser/SortByAuthor5000")->Unit(benchmark::kMillisecond);
BENCHMARK(SortByRating)->Name("GuiBrowser/SortByRating5000")->Unit(benchmark::kMillisecond);
BENCHMARK(ResultDraw)->Name("GuiBrowser/ResultDraw40Rows")->Unit(benchmark::kMillisecond);
BENCHMARK(PrgListDraw)->Name("GuiBrowser/PrgListDraw20Rows")->Unit(benchmark::kMillisecond);
BENCHMARK(SmartListDraw)->Name("GuiBrowser/SmartListDraw300Tags")->Unit(benchmark::kMillisecond);
BENCHMARK(CloudApplyFilter)->Name("GuiBrowser/CloudApplyFilter5000")->Unit(benchmark::kMillisecond);
BENCHMARK(CloudApplyFilterNone)->Name("GuiBrowser/CloudApplyFilterNone5000")->Unit(benchmark::kMillisecond);
BENCHMARK(CloudListLayout)->Name("GuiBrowser/CloudListLayout300Tags")->Unit(benchmark::kMillisecond);
BENCHMARK(CloudExpand)->Name("GuiBrowser/CloudExpand300Tags")->Unit(benchmark::kMillisecond);
BENCHMARK(CloudDraw)->Name("GuiBrowser/CloudDraw300Tags")->Unit(benchmark::kMillisecond);
BENCHMARK(CloudSpiral)->Name("GuiBrowser/CloudSpiral300Tags")->Unit(benchmark::kMillisecond);
BENCHMARK(BrowserRedraw)->Name("GuiBrowser/BrowserRedraw1000x600")->Unit(benchmark::kMillisecond);

}  // namespace gui_browser_bench
