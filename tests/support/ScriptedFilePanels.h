#pragma once
// Answers the file panels for one test: each panel takes the next queued
// answer (a path, or a cancel), and a panel with nothing queued is
// cancelled. Every request is recorded. Restores the previous responder at
// the end of the scope.
#include "Platform/OS/OSFilePanel.h"

#include <deque>
#include <optional>
#include <string>
#include <vector>

namespace testsupport {

class ScriptedFilePanels {
public:
    ScriptedFilePanels();
    ~ScriptedFilePanels();
    ScriptedFilePanels(const ScriptedFilePanels&) = delete;
    ScriptedFilePanels& operator=(const ScriptedFilePanels&) = delete;

    void choose(std::string path) { answers_.push_back(std::move(path)); }
    void cancel() { answers_.push_back(std::nullopt); }

    const std::vector<OSFilePanelRequest>& requests() const { return requests_; }
    const OSFilePanelRequest& last() const { return requests_.back(); }

private:
    std::deque<std::optional<std::string>> answers_;
    std::vector<OSFilePanelRequest> requests_;
    OSFilePanel::Responder previous_;
};

}  // namespace testsupport
