#pragma once
// Open, save and folder panels. A panel is answered by whoever the host or a
// test installed as the responder: the window of `stepcairn edit` installs
// the desktop's dialog program (OSDesktopFilePanel), tests script their
// answers. Without a responder every panel is cancelled, which is what
// headless runs and snapshots get.
#include <functional>
#include <optional>
#include <string>
#include <vector>

enum class OSFilePanelKind { open, save, folder };

// One entry of the panel's type list.
struct OSFilePanelFilter {
    std::string name;       // description
    std::string extension;  // without the dot
};

// Everything a panel is opened with.
struct OSFilePanelRequest {
    OSFilePanelKind kind = OSFilePanelKind::open;
    std::string title;
    std::string startFolder;  // empty: the panel's own choice
    std::string defaultName;  // proposed file name of a save panel
    std::vector<OSFilePanelFilter> filters;
    void* parentWindow = nullptr;  // native window the panel belongs to, if any
};

class OSFilePanel {
public:
    // Answers a request: the chosen path, or nothing for cancel.
    using Responder = std::function<std::optional<std::string>(const OSFilePanelRequest&)>;

    // [main] Runs the panel modally and returns the chosen path, nothing when
    // the user cancelled.
    static std::optional<std::string> run(const OSFilePanelRequest& request);

    // [main] Installs the responder (an empty one cancels every panel) and
    // returns the previous one.
    static Responder setResponder(Responder responder);

    // [any] A responder that chooses path for every panel.
    static Responder answerAlways(std::string path);

    // [main] Whether the platform's media framework is present, which makes the
    // compressed audio types openable. False unless set.
    static bool mediaFrameworkPresent();
    // [main]
    static void setMediaFrameworkPresent(bool present);
};
