// The option menu: opening a list of 1024 entries (every text measured),
// drawing an open list of 40 rows into an offscreen picture, and filling a
// folder menu from 50 sub-folders of 200 preset files each, beside
// `find DIR -mindepth 2 | sort -V` on the same tree in the same run. The
// figures read the wall-clock time of one operation (real_time, in ms): the
// peer runs in child processes, whose CPU time the program does not see.
#include "Platform/VSTGUI/Headless/HeadlessFrameView.h"
#include "Shared/ZMLib/GUI/Core/ZMFrame.h"
#include "Shared/ZMLib/GUI/Menus/ZMOptionMenu.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace gui_menu_bench {

namespace {

struct Rig {
    Rig() : frame(new ZMFrame(CRect(0, 0, 1024, 640))), view(std::make_unique<HeadlessFrameView>(frame)) {}
    ~Rig() {
        view.reset();
        frame->forget();
    }
    ZMFrame* frame;
    std::unique_ptr<HeadlessFrameView> view;
    CFontDesc font{"NettoOffc", 12};
};

void MenuOpen1024(benchmark::State& state) {
    Rig rig;
    ZMOptionMenu menu(CRect(10, 10, 110, 30), nullptr, 1, rig.frame, nullptr, 0);
    menu.font = &rig.font;
    for (int i = 0; i < 1024; ++i) {
        menu.addEntry(("Preset number " + std::to_string(i * 37)).c_str());
    }
    for (auto _ : state) {
        CPoint at(10, 10);
        menu.open(nullptr, at);
        benchmark::DoNotOptimize(menu.listRect);
        menu.close();
    }
}

void MenuDraw40(benchmark::State& state) {
    Rig rig;
    ZMOptionMenu menu(CRect(10, 10, 110, 30), nullptr, 1, rig.frame, nullptr, 0);
    menu.font = &rig.font;
    menu.fontSize = 12;
    for (int i = 0; i < 40; ++i) {
        menu.addEntry(("Row " + std::to_string(i)).c_str());
    }
    CPoint at(10, 10);
    menu.open(nullptr, at);
    menu.hoverIndex = 7;
    COffscreenContext picture(rig.frame, 1024, 640);
    for (auto _ : state) {
        menu.drawOpen(&picture);
    }
    menu.close();
}

// 50 sub-folders of 200 presets in a private temporary folder.
struct Tree {
    Tree() {
        std::string pattern = (std::filesystem::temp_directory_path() / "stepcairn-menu-bench-XXXXXX").string();
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        if (const char* made = mkdtemp(buffer.data())) {
            root = made;
        }
        for (int f = 0; f < 50 && !root.empty(); ++f) {
            const std::string folder = root + "/Folder " + std::to_string(f);
            std::filesystem::create_directory(folder);
            for (int p = 0; p < 200; ++p) {
                std::ofstream(folder + "/Preset " + std::to_string(p) + ".zmS") << "x";
            }
        }
    }
    ~Tree() {
        std::error_code ignored;
        if (!root.empty()) {
            std::filesystem::remove_all(root, ignored);
        }
    }
    std::string root;
};

Tree& tree() {
    static Tree t;
    return t;
}

void MenuScanFolder(benchmark::State& state) {
    Rig rig;
    ZMOptionMenu menu(CRect(10, 10, 110, 30), nullptr, 1, rig.frame, nullptr, 8 | 0x20);
    for (auto _ : state) {
        menu.ScanFolder(tree().root.c_str(), "zmS", 0, true);
        benchmark::DoNotOptimize(menu.count);
    }
    if (menu.count != 50 || menu.getSubMenu(0)->count != 200) {
        state.SkipWithError("the tree was not listed whole");
    }
}

void FindSortV(benchmark::State& state) {
    const std::string command = "find '" + tree().root + "' -mindepth 2 | sort -V > /dev/null";
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("find | sort -V failed");
            break;
        }
    }
}

}  // namespace

BENCHMARK(MenuOpen1024)->Name("GuiMenu/Open1024")->Unit(benchmark::kMillisecond);
BENCHMARK(MenuDraw40)->Name("GuiMenu/Draw40")->Unit(benchmark::kMillisecond);
BENCHMARK(MenuScanFolder)->Name("GuiMenu/ScanFolder")->Unit(benchmark::kMillisecond);
BENCHMARK(FindSortV)->Name("GuiMenu/FindSortV")->Unit(benchmark::kMillisecond);

}  // namespace gui_menu_bench
