#pragma once
// The editor side of one instance: the base a plug-in's GUI object derives
// from. The host creates it through the effect's GUI creator, initialises it
// with the controller and the instance's effect-parameters object, hands it a
// view container when the editor window opens and takes it away (null) when
// the window closes, asks for the view size, draws, and wakes it on its view
// timer. Everything runs on the host's main thread.
#include "Platform/AAX/AAX_CEffectParameters.h"
#include "Platform/AAX/AAX_IHostController.h"
#include "Platform/AAX/AAX_IEditorView.h"
#include "Platform/AAX/AAX_Types.h"

class AAX_CEffectGUI {
public:
    AAX_CEffectGUI() = default;
    virtual ~AAX_CEffectGUI() = default;
    AAX_CEffectGUI(const AAX_CEffectGUI&) = delete;
    AAX_CEffectGUI& operator=(const AAX_CEffectGUI&) = delete;

    // [main] Keeps both, then runs CreateViewContents. A null controller gives
    // kAAXErrorNullObject (the effect may be null).
    AAX_Result InitializeWithHost(AAX_IHostController* controller, AAX_CEffectParameters* effect);
    // [main] Takes the view container away when one is set, then forgets the
    // controller and the effect.
    virtual AAX_Result Uninitialize();

    // [main] An old container is taken away first (DeleteViewContainer while it
    // is still reachable, then forgotten); a new one is kept, then
    // CreateViewContainer runs. Setting the same container again does nothing.
    AAX_Result SetEditorView(AAX_IEditorView* container);

    // [main]
    virtual AAX_Result GetViewSize(AAX_Point* size);
    // [main] rect may be null (the whole view).
    virtual AAX_Result Draw(AAX_Rect* rect);
    // [main] The host's view timer.
    virtual AAX_Result TimerWakeup() { return kAAXSuccess; }

protected:
    // [main] The plug-in's hooks, called from InitializeWithHost and SetEditorView.
    virtual void CreateViewContents() {}
    virtual void CreateViewContainer() {}
    virtual void DeleteViewContainer() {}

    AAX_IEditorView* EditorView() const { return container_; }
    AAX_CEffectParameters* Effect() const { return effect_; }
    AAX_IHostController* HostController() const { return controller_; }

private:
    AAX_IHostController* controller_ = nullptr;
    AAX_CEffectParameters* effect_ = nullptr;
    AAX_IEditorView* container_ = nullptr;
};

using AAX_EffectGUICreator = AAX_CEffectGUI* (*)();
