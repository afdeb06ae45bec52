#include "Stepcairn/Plugin/Editor/ZMUniClientEditor.h"

#include "Platform/OS/OSDocumentOpen.h"
#include "Platform/VSTGUI/HostView.h"
#include "Shared/ZMLib/GUI/Core/ZMFrame.h"
#include "Shared/ZMLib/Effects/ZMNoticeQueue.h"
#include "Shared/ZMLib/Preferences/ZMRegistry.h"
#include "Shared/ZMLib/Services/ZMMSGBOX.h"
#include "Shared/ZMLib/Services/ZMTeardownTrace.h"
#include "Stepcairn/Plugin/Editor/ZMBitmapFactory.h"
#include "Stepcairn/Plugin/UniClient/ZMUniClient.h"

#include <string>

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
}

ZMUniClientEditor::~ZMUniClientEditor() {
    timer.stop();
    close();
    ZMNoteTeardown("editor");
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
    zmFrame->defaultFont = &frameFont;
    zmFrame->defaultFontSize = 12;
    frame = zmFrame;
    frame->setNativeParent(nativeView);
    frame->createHostView();
    windowOpen = true;
    return true;
}

void ZMUniClientEditor::close() {
    windowOpen = false;
    clearViews();
    if (frame) {
        // The frame's views go first: some of them remember table bitmaps.
        frame->forget();
        frame = nullptr;
        ZMBitmapFactory::release();
    }
    redrawPending = false;
    systemWindow = nullptr;
}

VSTGUI::CBitmap* ZMUniClientEditor::getBmp(int id) const {
    return ZMBitmapFactory::get(id);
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
        zmFrame->idle();
    }
    redrawPending = false;
}

ZMFrame* ZMUniClientEditor::getZMFrame() const {
    return dynamic_cast<ZMFrame*>(frame);
}

void ZMUniClientEditor::draw(ERect* area) {
    (void)area;
}

void ZMUniClientEditor::setFileDialogOpen(bool open) {
    fileDialogOpen = open;
}

void ZMUniClientEditor::update() {
    if (windowOpen)
        redrawPending = true;
}

void ZMUniClientEditor::openHelp() {
    ZMRegistry registry(kZMProductName);
    char installPath[kZMPreferenceTextSize] = {};
    registry.getkeyvalue("installpath", installPath);
    std::string manual(installPath);
    if (!manual.empty() && manual.back() != '/')
        manual += '/';
    manual += "Manual";
    OSDocumentOpen::open(manual);
}

void ZMUniClientEditor::showAbout() {
    // The about box is a view of the window; with no window there is none
    // to show.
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
    // The mixer-mode display comes with the window.
}

void ZMUniClientEditor::storeRemoteSlot(int slot) {
    ZMMidiPrgList& list = client->programList;
    ZMChunk* target = list.getChunk(slot);
    if (!target)
        return;
    ZMChunk saved;
    if (!client->saveStateForProgramSlot(saved))
        return;
    if (!saved.readHeader(false))
        return;  // shows "\t This is no valid %s format!"
    if (target->isBusy())
        return;
    target->setBusy(true);
    bool stored = false;
    {
        ZMUniClient::AudioLock lock(*client);
        if (lock.isHeld())
            stored = list.storeWords(slot, saved.getWords(), saved.getBlockWords());
    }
    target->setBusy(false);
    if (stored)
        list.setName(slot, client->programName);
}

void ZMUniClientEditor::clearViews() {
    if (!client)
        return;
    client->systemInfo.headView = nullptr;
    client->systemInfo.mainView = nullptr;
}
