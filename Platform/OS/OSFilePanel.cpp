/*
 * Keeps one process-wide responder and a media-framework flag; run passes each request to the
 * installed responder, or cancels when none is set.
 */
#include "Platform/OS/OSFilePanel.h"

#include <utility>

namespace {

OSFilePanel::Responder& responderSlot() {
    static OSFilePanel::Responder responder;
    return responder;
}

bool s_mediaFramework = false;

}  // namespace

std::optional<std::string> OSFilePanel::run(const OSFilePanelRequest& request) {
    // A copy, so that a responder may replace itself while it answers.
    Responder responder = responderSlot();
    // No responder means cancel, the answer headless runs get.
    if (!responder)
        return std::nullopt;
    return responder(request);
}

OSFilePanel::Responder OSFilePanel::setResponder(Responder responder) {
    // Hands back the previous responder so the caller can put it back later.
    return std::exchange(responderSlot(), std::move(responder));
}

OSFilePanel::Responder OSFilePanel::answerAlways(std::string path) {
    // The path is captured once and returned for every request, whatever the request holds.
    return [path = std::move(path)](const OSFilePanelRequest&) -> std::optional<std::string> { return path; };
}

bool OSFilePanel::mediaFrameworkPresent() {
    return s_mediaFramework;
}

void OSFilePanel::setMediaFrameworkPresent(bool present) {
    s_mediaFramework = present;
}
