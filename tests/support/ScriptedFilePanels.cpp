/*
 * The lambda records every request and hands out queued answers front first, with nullopt meaning
 * cancel. The destructor puts back the responder it displaced.
 */
#include "tests/support/ScriptedFilePanels.h"

namespace testsupport {

ScriptedFilePanels::ScriptedFilePanels() {
    previous_ = OSFilePanel::setResponder([this](const OSFilePanelRequest& request) -> std::optional<std::string> {
        requests_.push_back(request);
        if (answers_.empty())
            return std::nullopt;
        std::optional<std::string> answer = std::move(answers_.front());
        answers_.pop_front();
        return answer;
    });
}

ScriptedFilePanels::~ScriptedFilePanels() {
    OSFilePanel::setResponder(std::move(previous_));
}

}  // namespace testsupport
