#pragma once
// The reverb family's rows for the library fixture: each reverb with its
// wet level up, on a setting that rings.
#include "Shared/ZMLib/Reverbs/ZMCorpus.h"
#include "Shared/ZMLib/Reverbs/ZMPianoverb.h"
#include "Shared/ZMLib/Reverbs/ZMSpringTime.h"
#include "tests/support/LibraryModuleCases.h"

#include <memory>
#include <vector>

inline std::vector<testsupport::LibraryModule> libraryReverbs() {
    auto springTime = [](ZMSystemInfo& info) -> std::unique_ptr<ZMEffect> {
        auto m = std::make_unique<ZMSpringTime>(1, info, nullptr);
        m->setdrywet(0.6f);
        return m;
    };
    auto pianoverb = [](ZMSystemInfo& info) -> std::unique_ptr<ZMEffect> {
        auto m = std::unique_ptr<ZMPianoverb>(new ZMPianoverb(1, info, nullptr));
        m->setdrywet(0.7f);
        return m;
    };
    auto corpus = [](ZMSystemInfo& info) -> std::unique_ptr<ZMEffect> {
        auto m = std::unique_ptr<ZMCorpus>(new ZMCorpus(1, info, nullptr));
        m->setdrywet(0.6f);
        return m;
    };
    return {
        {"SpringTime", springTime, {0.9f, 0.5f, 0.5f, 0.8f}, {}},
        {"Pianoverb", pianoverb, {0.5f, 0.6f, 0.3f, 0.8f}, {}},
        {"Corpus", corpus, {0.6f, 0.7f, 0.4f, 0.8f}, {}},
    };
}
