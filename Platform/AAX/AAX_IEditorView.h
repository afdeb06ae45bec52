#pragma once
// The host's window area in which a plug-in's editor lives.
#include "Platform/AAX/AAX_Types.h"

class AAX_IEditorView {
public:
    virtual ~AAX_IEditorView() = default;
    // [main] The native view the editor opens on.
    virtual void* NativeView() = 0;
    // [main] Asks the host to resize the area; kAAXSuccess when it did.
    virtual AAX_Result RequestSize(const AAX_Point& size) = 0;
};
