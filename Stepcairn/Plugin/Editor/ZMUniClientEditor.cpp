#include "Stepcairn/Plugin/Editor/ZMUniClientEditor.h"

#include "Platform/OS/OSDocumentOpen.h"
#include "Platform/VSTGUI/HostView.h"
#include "Shared/ZMLib/Effects/ZMNoticeQueue.h"
#include "Shared/ZMLib/Files/ZMFolderScan.h"
#include "Shared/ZMLib/GUI/Controls/ZMDisplay.h"
#include "Shared/ZMLib/GUI/Controls/ZMImage.h"
#include "Shared/ZMLib/GUI/Controls/ZMKnob.h"
#include "Shared/ZMLib/GUI/Core/ZMFrame.h"
#include "Shared/ZMLib/GUI/Core/ZMViewContainer.h"
#include "Shared/ZMLib/Preferences/ZMRegistry.h"
#include "Shared/ZMLib/Services/ZMMSGBOX.h"
#include "Shared/ZMLib/Services/ZMTeardownTrace.h"
#include "Stepcairn/Plugin/Editor/GWSettingsView.h"
#include "Stepcairn/Plugin/Editor/GW_BrowserView.h"
#include "Stepcairn/Plugin/Editor/GW_CustomView.h"
#include "Stepcairn/Plugin/Editor/GW_MatrixTables.h"
#include "Stepcairn/Plugin/Editor/QXHead.h"
#include "Stepcairn/Plugin/Editor/QXMain.h"
#include "Stepcairn/Plugin/Editor/ZMBitmapFactory.h"
#include "Stepcairn/Plugin/Editor/ZMPPQVisualizer.h"
#include "Stepcairn/Plugin/Editor/ZMNoteNames.h"
#include "Stepcairn/Plugin/Editor/ZMRowControls.h"
#include "Stepcairn/Plugin/Editor/ZMStepcairnControls.h"
#include "Stepcairn/Plugin/Editor/ZMStepcairnMarker.h"
#include "Stepcairn/Plugin/UniClient/ZMCommandBase.h"
#include "Stepcairn/Plugin/UniClient/ZMSharedValue.h"
#include "Stepcairn/Plugin/UniClient/ZMUniClient.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <stdexcept>
#include <string>
#include <thread>

#ifndef STEPCAIRN_MANUAL_ADDRESS
#define STEPCAIRN_MANUAL_ADDRESS ""
#endif
#ifndef STEPCAIRN_WEB_ADDRESS
#define STEPCAIRN_WEB_ADDRESS ""
#endif

namespace {

constexpr CColor rgb(unsigned v) {
    return CColor{static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v),
                  255};
}

const CColor s_dcoColor[8] = {rgb(0xff4482), rgb(0xc169ff), rgb(0xefff67), rgb(0x00ffc6), rgb(0x00baff), {}, {}, {}};
const CColor s_dcoColorMO[8] = {rgb(0xff88af), rgb(0xd395ff), rgb(0xfaffcd), rgb(0xabffec), rgb(0x82ddff), {}, {}, {}};
const CColor s_dcoColorPR[8] = {rgb(0xffd2e1), rgb(0xf0dcff), rgb(0xfcffe6), rgb(0xdcfff7), rgb(0xd2f3ff), {}, {}, {}};

// The eight nine-slice backgrounds: top-left, top-right, top, bottom-left,
// bottom-right, bottom, left, right.
constexpr int kBackgroundBitmaps[8][8] = {
    {1007, 1010, 1011, 1005, 1008, 1004, 1006, 1009},  // dialog frame
    {1013, 1015, 1014, 1005, 1008, 1004, 1006, 1009},  // dialog frame with header
    {1236, 1238, 1237, 1231, 1233, 1232, 1234, 1235},  // drawer, Loop lane
    {1212, 1214, 1213, 1207, 1209, 1208, 1210, 1211},  // drawer, Envelope lane
    {1220, 1222, 1221, 1215, 1217, 1216, 1218, 1219},  // drawer, Filter lane
    {1042, 1044, 1043, 1037, 1039, 1038, 1040, 1041},  // global drop-down drawer (FX1)
    {1228, 1230, 1229, 1223, 1225, 1224, 1226, 1227},  // drawer, FX2 lane
    {1022, 1024, 1023, 1017, 1019, 1018, 1020, 1021},  // footer drop-down drawer
};

constexpr CColor kMenuText = rgb(0xfffbee);
constexpr CColor kMenuControlText = rgb(0x96948d);
constexpr CColor kMenuHover = rgb(0xcbc8bf);
constexpr CColor kFooterText = rgb(0xc5c5c5);
constexpr CColor kFooterHover = rgb(0xe4e4e4);
constexpr CColor kFooterPressed = rgb(0xf8f8f8);
constexpr CColor kVersionColour = rgb(0x353431);

constexpr int kParamBypass = 1;
constexpr int kParamMix = 2;

// The dark finish shared by the MIDI-learn and mix-mode menus.
void darkMenuColours(ZMOptionMenu* menu, const ZMResizableBackground& frame) {
    menu->currentTextColour = kMenuText;
    menu->listFillColour = ZMUniClientEditor::kFrameColour;
    menu->highlightColour = ZMUniClientEditor::kFrameColour;
    menu->fontColour = kMenuControlText;
    menu->hoverTextColour = kMenuHover;
    menu->borderColour = kBlackCColor;
    menu->spareColour = kBlackCColor;
    menu->listBackground = frame;
}

}  // namespace

const char* const s_WetModeNames[7] = {"Mix Linear",    "Mix Equal",   "Mix Wet",     "Mix Dry",
                                       "Mix Wet(Only)", "Mix Wet Pan", "Mix Wet Pan2"};

const CColor* getDCOColor(unsigned i) {
    return &s_dcoColor[i];
}
const CColor* getDCOColorMO(unsigned i) {
    return &s_dcoColorMO[i];
}
const CColor* getDCOColorPR(unsigned i) {
    return &s_dcoColorPR[i];
}

ZMUniClientEditor::ZMUniClientEditor(ZMUniClient* clientArg)
    : ZMEditorBase(clientArg),
      client(clientArg),
      timer(this, kTimerIntervalMs) {
    resizeHelper.zoomEnabled = true;
    resizeHelper.setOriginalWidthHeight(kWidth, kHeight);
    resizeHelper.snapRequest = client && client->getHostVendor() == kZMHostNativeInstruments;
    rect =
        ERect{0, 0, static_cast<VstInt16>(resizeHelper.scaledHeight), static_cast<VstInt16>(resizeHelper.scaledWidth)};
    timer.start();
    stepKeyMode = -1;
    // The step matrix's remembered corner ("MatrixPosX", "MatrixPosY"), read
    // once for the process.
    zmReadMatrixPosition();
}

ZMUniClientEditor::~ZMUniClientEditor() {
    timer.stop();
    close();
    ZMNoteTeardown("editor");
}

const VSTGUI::CFontDesc* ZMUniClientEditor::getFont(int number) const {
    return number >= 1 && number <= 3 ? &fonts[number - 1] : nullptr;
}

bool ZMUniClientEditor::open(void* nativeView, void* unused) {
    (void)unused;
    if (frame)
        return true;
    // The reference is taken only here, with no frame yet, and dropped only
    // where a frame is deleted: each window holds exactly one.
    ZMBitmapFactory::addRef();
    systemWindow = nativeView;
    auto* zmFrame = new ZMFrame(VSTGUI::CRect(0, 0, kWidth, kHeight), this, client);
    zmFrame->setBackgroundColor(kFrameColour);
    zmFrame->setTextBaseline(true);
    zmFrame->bitmapTable = ZMBitmapFactory::table();
    zmFrame->modalControl = nullptr;
    zmFrame->defaultFontSize = 10;
    zmFrame->infoShowDelay = 2;
    zmFrame->infoHideDelay = 5;
    zmFrame->frameClock = ZMFrame::clockMilliseconds();
    zmFrame->setBackground(getBmp(1002));
    zmFrame->defaultFont = &fonts[0];
    frame = zmFrame;
    lastMixMode = 0;
    fillBackgrounds();
    buildViews();
    zmFrame->infoShowDelay = 2;
    zmFrame->infoHideDelay = 5;
    frame->setNativeParent(nativeView);
    frame->createHostView();
    windowOpen = true;
    return true;
}

void ZMUniClientEditor::fillBackgrounds() {
    for (int i = 0; i < 8; ++i) {
        const int* ids = kBackgroundBitmaps[i];
        backgrounds[i] = ZMResizableBackground{};
        backgrounds[i].init(kFrameColour, getBmp(ids[0]), getBmp(ids[1]), getBmp(ids[2]), getBmp(ids[3]),
                            getBmp(ids[4]), getBmp(ids[5]), getBmp(ids[6]), getBmp(ids[7]), nullptr);
    }
}

void ZMUniClientEditor::adoptView(CView* view) {
    if (view != nullptr && std::find(ownedViews.begin(), ownedViews.end(), view) == ownedViews.end())
        ownedViews.push_back(view);
}

void ZMUniClientEditor::buildViews() {
    auto* zmFrame = getZMFrame();
    CRect margins(8, 8, 8, 8);
    topLevelViews.clear();
    auto add = [&](CView* view) {
        if (zmFrame->addView(view))
            topLevelViews.push_back(view);
    };

    // 1. The MIDI-learn menu, the right-click menu of the mix knob and the bypass.
    midiLearnMenu = new ZMOptionMenu(CRect(0, 0, 65, 15), this, kTagLearnMenu, zmFrame, nullptr, 1);
    prepareOutlookMenu(midiLearnMenu, this);
    midiLearnMenu->listOffsetX = 2;
    midiLearnMenu->listOffsetY = 2;
    midiLearnMenu->fontSize = 18;
    midiLearnMenu->scrollbarWidth = 11;
    midiLearnMenu->topInset = 24;
    midiLearnMenu->bottomInset = 30;
    midiLearnMenu->leftInset = 28;
    midiLearnMenu->rightInset = 24;
    midiLearnMenu->addEntry("Midi Learn");
    midiLearnMenu->addEntry("Clear");
    midiLearnMenu->minListWidth = 185;
    midiLearnMenu->maxListWidth = 185;
    darkMenuColours(midiLearnMenu, backgrounds[0]);
    midiLearnMenu->lineSpacing = 5;
    midiLearnMenu->setValue(0.f);
    midiLearnMenu->setVisible(false);
    midiLearnMenu->extraCallBack = this;
    add(midiLearnMenu);

    // The settings dialog, then the browser: shown modally and kept by the
    // editor (adoptView), not the frame. The about box is built here and
    // added last (topmost).
    settingsDialog = new GWSettingsView(CRect(304, 146, 720, 505), this, kTagSettingsDialog, zmFrame, client);
    settingsDialog->setVisible(false);
    adoptView(settingsDialog);
    browser = new GW_BrowserView(CRect(0, 0, 710, 350), this, kTagBrowser, zmFrame, client);
    browser->setVisible(false);
    adoptView(browser);
    aboutBox = new ZMViewContainer(CRect(0, 0, kWidth, kHeight), this, kTagAboutBox, zmFrame);
    aboutBox->backgroundFlags = 4;
    aboutBox->setBackground(getBmp(1003));
    {
        auto* manual = new ZMButtonStepcairn(CRect(0, 0, 189, 94), this, kTagManual, zmFrame, getBmp(1000), margins,
                                             true, nullptr);
        aboutBox->addControl(manual, 66, 326);
        // Without an address the web button has nothing to open: it is drawn
        // disabled and takes no clicks.
        auto* web =
            new ZMButtonStepcairn(CRect(0, 0, 141, 18), this, kTagWeb, zmFrame, getBmp(1001), margins, true, nullptr);
        web->setMouseEnabled(STEPCAIRN_WEB_ADDRESS[0] != '\0');
        aboutBox->addControl(web, 96, 575);
        auto* version = new ZMDisplay(CRect(0, 0, 120, 34), this, kTagVersion, zmFrame, kVersionText, false);
        version->font = &fonts[0];
        version->fontSize = 30;
        version->fontColour = kVersionColour;
        version->setMouseEnabled(false);
        aboutBox->addControl(version, 399, 475);
    }
    aboutBox->setVisible(false);

    // The user-edit panel and the header come with their own views; their
    // places in the order stay. The step grid, then the play-position
    // visualizer (added at once), which the grid marks.
    {
        auto* panel = new GW_CustomView(CRect(156, 245, 940, 555), this, kTagUserEdit, zmFrame);
        panel->setVisible(false);
        userEditPanel = panel;
    }
    header = new QXHead(CRect(0, 0, kWidth, 150), this, kTagHeader, zmFrame);
    grid = new QXMain(CRect(59, 253, 949, 563), this, kTagGrid, zmFrame);
    header->grid = grid;
    header->customView = dynamic_cast<GW_CustomView*>(userEditPanel);
    {
        auto* strip = new ZMPPQVisualizer(CRect(222, 186, 867, 231), this, kTagVisualizer, zmFrame);
        if (client != nullptr) {
            strip->systemInfo = &client->systemInfo;
            strip->engine = &client->engine;
            strip->peaks = client->engine.slicePeakDisplay;
        }
        strip->stepCount = 16;
        strip->overlay = getBmp(1060);
        strip->selection = getBmp(1062);
        grid->visualizer = strip;
        visualizer = strip;
        add(strip);
    }

    // 3. The play-position marker.
    marker = new ZMStepcairnMarker(CRect(224, 163, 863, 232), this, kTagMarker, zmFrame, getBmp(1059),
                                   client ? &client->systemInfo : nullptr);
    add(marker);

    // 4. The mix knob.
    mixKnob = new ZMKnob(CRect(540, 599, 666, 618), this, kTagMix, zmFrame, getBmp(1167), 19, 101, 1.1f);
    mixKnob->addMenu(midiLearnMenu);
    mixKnob->externalValue = client ? &client->parameterValues[kParamMix] : nullptr;
    mixKnob->externalMax = 1.0f;
    mixKnob->setValue(client ? shared(client->parameterValues[kParamMix]) : 0.f);
    mixKnob->dragDirection = 1;
    add(mixKnob);

    // 5, 6. "DRY" and "WET".
    auto textButton = [&](CRect r, int tag, const char* text, int size) {
        auto* b = new ZMButtonStepcairn(r, this, tag, zmFrame, nullptr, margins, true, nullptr);
        b->text = text;
        b->hoverColour = kFooterHover;
        b->pressedColour = kFooterPressed;
        b->font = &fonts[0];
        b->fontSize = size;
        b->fontColour = kFooterText;
        return b;
    };
    add(textButton(CRect(512, 601, 538, 613), kTagDry, "DRY", 12));
    add(textButton(CRect(673, 601, 699, 613), kTagWet, "WET", 12));

    // 7, 8. The mix-mode button and its menu (the list opens above it).
    mixModeButton = textButton(CRect(700, 596, 840, 618), kTagMixModeButton, s_WetModeNames[0], 18);
    mixModeButton->textAlign = 1;
    add(mixModeButton);
    mixModeMenu = new ZMOptionMenu(CRect(710, 600, 710, 600), this, kTagMixModeMenu, zmFrame, nullptr, 0x4000001);
    for (const char* name : s_WetModeNames)
        mixModeMenu->addEntry(name);
    prepareOutlookMenu(mixModeMenu, this);
    darkMenuColours(mixModeMenu, backgrounds[0]);
    mixModeMenu->maxListWidth = 0;
    mixModeMenu->fontSizeReduction = 10;
    mixModeMenu->lineSpacing = 15;
    mixModeMenu->fontSize = 14;
    mixModeMenu->scrollbarWidth = 11;
    mixModeMenu->topInset = 28;
    mixModeMenu->bottomInset = 34;
    mixModeMenu->leftInset = 34;
    mixModeMenu->rightInset = 30;
    mixModeMenu->listOffsetX = -25;
    mixModeMenu->listOffsetY = -257;
    mixModeButton->wheelTarget = mixModeMenu;
    add(mixModeMenu);
    lastMixMode = 0;

    // 9. Bypass.
    bypassButton = new ZMButtonStepcairn(CRect(847, 599, 902, 617), this, kTagBypass, zmFrame, getBmp(1016), margins,
                                         false, midiLearnMenu);
    bypassButton->externalValue = client ? &client->parameterValues[kParamBypass] : nullptr;
    bypassButton->setValue(client ? shared(client->parameterValues[kParamBypass]) : 0.f);
    add(bypassButton);

    // 10, 11. Settings and logo.
    settingsButton = new ZMButtonStepcairn(CRect(935, 596, 959, 621), this, kTagSettings, zmFrame, getBmp(1026),
                                           margins, true, nullptr);
    add(settingsButton);
    logoButton =
        new ZMButtonStepcairn(CRect(63, 596, 162, 622), this, kTagLogo, zmFrame, getBmp(1025), margins, true, nullptr);
    add(logoButton);

    // 12. The header; 13. the step grid.
    add(header);
    add(grid);
    if (client != nullptr) {
        client->systemInfo.headView = header;
        client->systemInfo.mainView = grid;
    }
    // 14. The user-edit panel, above the grid; hidden until a lane opens it.
    add(userEditPanel);

    // 15. The darkening overlay, shown while a dialog or menu is open.
    overlay = new ZMImage(CRect(54, 138, 970, 582), this, kTagOverlay, zmFrame, getBmp(1052), nullptr);
    overlay->setVisible(false);
    add(overlay);

    // 16. The about box, topmost.
    add(aboutBox);
}

void ZMUniClientEditor::deleteFrameAndViews() {
    ZMFrame* zmFrame = getZMFrame();
    // Every modal view closes, also those under the topmost one (a menu
    // opened over a dialog), so that none is left in the frame's list.
    for (int i = 0; i < 16 && zmFrame->modalControl != nullptr; ++i)
        zmFrame->modalControl->looseFocus();
    zmFrame->modalControl = nullptr;
    // A view that was shown modally may have left the frame's list when it
    // lost the focus; the editor deletes those and the views it keeps
    // itself, before the frame, which deletes only what it holds.
    for (CView* view : topLevelViews) {
        if (!zmFrame->isChild(view))
            adoptView(view);
    }
    topLevelViews.clear();
    // They go while the frame still exists: their menus ask it whether it
    // holds their list proxies.
    for (CView* view : ownedViews) {
        zmFrame->removeView(view);
        view->forget();
    }
    ownedViews.clear();
    frame->forget();
    frame = nullptr;
    header = nullptr;
    grid = nullptr;
    userEditPanel = nullptr;
    midiLearnMenu = nullptr;
    mixModeButton = nullptr;
    mixModeMenu = nullptr;
    aboutBox = nullptr;
    settingsDialog = nullptr;
    browser = nullptr;
    visualizer = nullptr;
    overlay = nullptr;
    marker = nullptr;
    mixKnob = nullptr;
    bypassButton = nullptr;
    settingsButton = nullptr;
    logoButton = nullptr;
}

void ZMUniClientEditor::close() {
    windowOpen = false;
    clearViews();
    if (frame) {
        // The frame's views go first: some of them remember table bitmaps.
        deleteFrameAndViews();
        ZMBitmapFactory::release();
    }
    for (ZMResizableBackground& background : backgrounds)
        background = ZMResizableBackground{};
    redrawPending = false;
    systemWindow = nullptr;
}

VSTGUI::CBitmap* ZMUniClientEditor::getBmp(int id) {
    return ZMBitmapFactory::get(id);
}

VSTGUI::CBitmap* ZMUniClientEditor::getDCODialogArrow(unsigned lane) {
    static constexpr int kArrows[5] = {1032, 1028, 1029, 1030, 1031};
    return lane < 5 ? getBmp(kArrows[lane]) : nullptr;
}

ZMSystemInfo* ZMUniClientEditor::getSystemInfo() {
    return client ? &client->systemInfo : nullptr;
}

void ZMUniClientEditor::idle() {
    // The host's view timer comes here: a program-slot load of the audio
    // thread reaches the host at its next wake-up even between timer ticks.
    if (client)
        client->publishPendingParameters();
    if (!windowOpen)
        return;
    if (ZMFrame* zmFrame = getZMFrame()) {
        if (redrawPending)
            zmFrame->redrawAll = true;
        if (zmFrame->redrawAll && overlay != nullptr && overlay->isVisible() && zmFrame->modalControl == nullptr)
            overlay->setVisible(false);
        zmFrame->idle();
        if (client && client->redrawRequested) {
            client->redrawRequested = false;
            zmFrame->invalid();
        }
    }
    redrawPending = false;
}

ZMFrame* ZMUniClientEditor::getZMFrame() const {
    return dynamic_cast<ZMFrame*>(frame);
}

void ZMUniClientEditor::draw(ERect* area) {
    if (!windowOpen || frame == nullptr)
        return;
    VSTGUI::HostView* view = frame->getHostView();
    if (view == nullptr)
        return;
    // The host's rect counts window pixels at the editor's scale; the frame
    // counts unscaled ones. An empty or missing rect stands for the whole view.
    const VSTGUI::CRect whole = frame->getViewSize();
    VSTGUI::CRect dirty = whole;
    if (area != nullptr && area->right > area->left && area->bottom > area->top) {
        const double scale = view->getScale() > 0.f ? view->getScale() : 1.0;
        dirty = VSTGUI::CRect(static_cast<VSTGUI::CCoord>(std::floor(area->left / scale)),
                              static_cast<VSTGUI::CCoord>(std::floor(area->top / scale)),
                              static_cast<VSTGUI::CCoord>(std::ceil(area->right / scale)),
                              static_cast<VSTGUI::CCoord>(std::ceil(area->bottom / scale)));
        dirty.bound(whole);
        if (dirty.width() <= 0 || dirty.height() <= 0)
            return;
    }
    view->invalidRect(dirty);
    view->redraw();
}

void ZMUniClientEditor::setFileDialogOpen(bool open) {
    fileDialogOpen = open;
}

void ZMUniClientEditor::update() {
    if (windowOpen)
        redrawPending = true;
}

std::string ZMUniClientEditor::manualFolder() const {
    ZMRegistry registry(kZMProductName);
    char installPath[kZMPreferenceTextSize] = {};
    if (!registry.getkeyvalue("installpath", installPath) || installPath[0] == '\0')
        return {};
    std::string manual(installPath);
    if (manual.back() != '/')
        manual += '/';
    return manual + "Manual/";
}

void ZMUniClientEditor::openHelp() {
    const std::string manual = manualFolder();
    if (!manual.empty())
        OSDocumentOpen::open(manual);
}

void ZMUniClientEditor::openManual() {
    if (STEPCAIRN_MANUAL_ADDRESS[0] != '\0') {
        openAddress(STEPCAIRN_MANUAL_ADDRESS);
        return;
    }
    const std::string manual = manualFolder();
    if (!manual.empty() && ZM_folderExists(manual.c_str()))
        OSDocumentOpen::open(manual);
    else if (!manual.empty())
        ZMMSGBOX("No manual is installed: a manual put into the folder %s opens here.", manual.c_str());
    else
        ZMMSGBOX("No manual is installed.");
}

void ZMUniClientEditor::openAddress(const char* address) {
    if (address != nullptr && address[0] != '\0')
        OSDocumentOpen::open(address);
}

void ZMUniClientEditor::showAbout() {
    if (windowOpen && aboutBox != nullptr)
        aboutBox->showModal(kZMModalCloseInside);
}

void ZMUniClientEditor::showOverlay() {
    if (overlay != nullptr)
        overlay->setVisible(true);
}

long ZMUniClientEditor::onKeyDown(VstKeyCode& key) {
    if (textFocus)
        return -1;
    switch (key.virt) {
    case VKEY_LEFT:
    case VKEY_UP:
    case VKEY_RIGHT:
    case VKEY_DOWN:
        return 1;  // the step happens on the release
    case VKEY_INSERT:
        if (client)
            share(client->storeKeyHeld, true);
        return 1;
    default:
        break;
    }
    if (key.virt == 0) {
        if (key.character >= '1' && key.character <= '4') {
            stepKeyMode = key.character - '1';
            return 1;
        }
        if (key.character == 'r') {
            stepKeyMode = 4;
            return 1;
        }
    }
    return -1;
}

long ZMUniClientEditor::onKeyUp(VstKeyCode& key) {
    stepKeyMode = -1;
    if (textFocus)
        return -1;
    int step = 0;
    switch (key.virt) {
    case VKEY_LEFT:
    case VKEY_UP:
        step = -1;
        break;
    case VKEY_RIGHT:
    case VKEY_DOWN:
        step = 1;
        break;
    case VKEY_INSERT:
        if (client)
            share(client->storeKeyHeld, false);
        return 1;
    default:
        return -1;
    }
    if (client) {
        client->setProgram(client->getProgram() + step);
        client->updateDisplay();
    }
    return 1;
}

namespace {

// A learn on the audio thread appends to the learned lists: it waits while
// they are read here, and the reading waits for one under way.
struct LearnedListsReading {
    explicit LearnedListsReading(ZMUniClient& c) : client(c) {
        client.learnedListsReading.store(true);
        while (client.listsBeingEdited.load())
            std::this_thread::yield();
    }
    ~LearnedListsReading() { client.learnedListsReading.store(false); }
    ZMUniClient& client;
};

}  // namespace

int ZMUniClientEditor::learnedController(int parameter) const {
    if (!client)
        return -1;
    LearnedListsReading reading(*client);
    for (int c = 0; c < ZMUniClient::kNumLearnLists; ++c) {
        const std::vector<int>& list = client->controllerLists[c];
        if (std::find(list.begin(), list.end(), parameter) != list.end())
            return c;
    }
    return -1;
}

bool ZMUniClientEditor::showBrowser() {
    if (!windowOpen || browser == nullptr)
        return false;
    browser->open();
    return true;
}

bool ZMUniClientEditor::isBrowserShown() const {
    ZMFrame* zmFrame = getZMFrame();
    return browser != nullptr && zmFrame != nullptr && browser->isVisible() && zmFrame->isChild(browser);
}

void ZMUniClientEditor::closeBrowser() {
    if (isBrowserShown())
        browser->looseFocus();
}

void ZMUniClientEditor::refreshBrowser() {
    if (isBrowserShown()) {
        browser->programList->needsRedraw = true;
        browser->programList->setDirty(true);
        browser->setDirty(true);
    }
}

std::string ZMUniClientEditor::learnClearLabel(int parameter) const {
    if (!client)
        return "Clear";
    LearnedListsReading reading(*client);
    auto holds = [parameter](const std::vector<int>& list) {
        return std::find(list.begin(), list.end(), parameter) != list.end();
    };
    for (int c = 0; c < ZMUniClient::kNumLearnLists; ++c) {
        if (holds(client->controllerLists[c]))
            return "Clear (CC: " + std::to_string(c) + ")";
    }
    for (int n = 0; n < ZMUniClient::kNumLearnLists; ++n) {
        if (holds(client->noteLists[n]))
            return "Clear (Key: " + zmNoteName(n) + ")";
    }
    return "Clear";
}

void ZMUniClientEditor::onMenuOpen(ZMOptionMenu* menu) {
    if (menu == nullptr || menu != midiLearnMenu)
        return;
    const int parameter = static_cast<int>(menu->getAdditionalID());
    menu->setEntry(1, learnClearLabel(parameter).c_str());
}

void ZMUniClientEditor::valueChanged(CControl* control) {
    if (control == nullptr || client == nullptr)
        return;
    const float value = control->getValue();
    switch (control->getTag()) {
    case kTagBypass: {
        client->undoList.addCommand(new ZMCommandParameter(client, kParamBypass, value));
        client->beginEdit(kParamBypass);
        client->setParameterAutomated(kParamBypass, value);
        client->endEdit(kParamBypass);
        break;
    }
    case kTagMix:
        client->setParameterAutomated(kParamMix, value);
        break;
    case kTagMixModeMenu:
        client->mainMixer.postMode(static_cast<int>(value));
        break;
    case kTagLearnMenu: {
        const int entry = static_cast<int>(value);
        const int parameter = midiLearnMenu ? static_cast<int>(midiLearnMenu->getAdditionalID()) : -1;
        if (entry == 0)
            share(client->midiLearnTarget, parameter);
        else if (entry == 1 && parameter >= 0)
            client->clearRemote(static_cast<unsigned>(parameter));
        break;
    }
    case kTagSettings:
        if (value == 0.f && settingsDialog != nullptr) {
            settingsDialog->doLayout();
            settingsDialog->showModal(kZMModalCloseOutside);
            showOverlay();
        }
        break;
    case kTagLogo:
        showAbout();
        break;
    case kTagManual:
        openManual();
        break;
    case kTagWeb:
        openAddress(STEPCAIRN_WEB_ADDRESS);
        break;
    case kTagMixModeButton:
        if (mixModeMenu != nullptr) {
            mixModeMenu->setValue(static_cast<float>(client->mainMixer.getMode()));
            mixModeMenu->showModal(kZMModalCloseOutside);
            showOverlay();
        }
        break;
    case kTagDry:
    case kTagWet: {
        const float target = control->getTag() == kTagDry ? 0.f : 1.f;
        client->undoList.addCommand(new ZMCommandParameter(client, kParamMix, target));
        client->setParameter(kParamMix, target);
        break;
    }
    default:
        break;
    }
}

void ZMUniClientEditor::controlBeginEdit(CControl* control) {
    if (control != nullptr && client != nullptr && control->getTag() == kTagMix)
        client->undoList.addCommand(new ZMCommandParameterRemote(client, kParamMix));
}

void ZMUniClientEditor::onTimer() {
    try {
        timerStep();
    } catch (...) {
        ZMMSGBOX("ZMUniClient crashed in onTimer()");
    }
}

void ZMUniClientEditor::timerStep() {
    if (windowOpen && client && client->parameterNames)
        idle();
    ZMNoticeQueue::shared().drain();
    if (!client)
        return;
    client->applySlotProgramName();
    client->publishPendingParameters();

    int slot = pendingRemoteStoreSlot.load();
    if (slot >= 0) {
        storeRemoteSlot(slot);
        update();
        // A slot handed over meanwhile waits for the next tick.
        pendingRemoteStoreSlot.compare_exchange_strong(slot, -1);
    }

    // A program change sets the request whether or not there is a state to
    // load; without one nothing happens and blocks are not held off.
    if (deferredLoadRequested.exchange(false) && deferredLoadChunk.getWords() != nullptr
        && deferredLoadChunk.getBlockWords() > 0) {
        struct Busy {
            explicit Busy(ZMChunk& chunk) : chunk(chunk) { chunk.setBusy(true); }
            ~Busy() { chunk.setBusy(false); }
            ZMChunk& chunk;
        } busy(deferredLoadChunk);
        client->loadDeferredState(deferredLoadChunk);
    }

    const int mode = client->mainMixer.getMode();
    if (windowOpen && mode != lastMixMode) {
        lastMixMode = mode;
        if (mixModeButton != nullptr) {
            // The name table is checked: a mode outside it throws, and the
            // step ends with the crash message.
            static const std::array<const char*, 7> names{s_WetModeNames[0], s_WetModeNames[1], s_WetModeNames[2],
                                                          s_WetModeNames[3], s_WetModeNames[4], s_WetModeNames[5],
                                                          s_WetModeNames[6]};
            mixModeButton->text = names.at(static_cast<std::size_t>(mode));
            mixModeButton->invalid();
        }
    }
}

void ZMUniClientEditor::storeRemoteSlot(int slot) {
    ZMMidiPrgList& list = client->programList;
    ZMChunk* target = list.getChunk(slot);
    if (!target)
        return;
    ZMChunk saved;
    if (!client->saveStateForProgramSlot(saved) || saved.getWords() == nullptr || saved.getBlockWords() == 0)
        return;  // no state to store: the slot keeps what it holds
    // A format this plug-in does not read is reported ("\t This is no valid
    // %s format!") and stored all the same. The copy is as long as the
    // header says, within what the save wrote.
    saved.readHeader(false);
    std::uint32_t words = saved.getBlockWords();
    if (const std::int32_t total = saved.getTotalWords(); total > 0 && static_cast<std::uint32_t>(total) < words)
        words = static_cast<std::uint32_t>(total);
    // A slot busy elsewhere keeps its data but takes the name; a block that
    // would not stop, or a copy that failed, changes nothing.
    bool named = target->isBusy();
    if (!named) {
        target->setBusy(true);
        {
            ZMUniClient::AudioLock lock(*client);
            named = lock.isHeld() && list.storeWords(slot, saved.getWords(), words);
        }
        target->setBusy(false);
    }
    if (named)
        list.setName(slot, client->programName);
    if (ZMFrame* zmFrame = getZMFrame())
        zmFrame->invalid();
}

void ZMUniClientEditor::clearViews() {
    if (!client)
        return;
    client->systemInfo.headView = nullptr;
    client->systemInfo.mainView = nullptr;
}
