#pragma once
// The host's window area in which a plug-in's editor lives.
#include "Platform/AAX/AAX_Types.h"

class AAX_IEditorView {
public:
    virtual ~AAX_IEditorView() = default;
    // The native view the editor opens on. Main thread.
    virtual void* NativeView() = 0;
    // Asks the host to resize the area; kAAXSuccess when it did. Main thread.
    virtual AAX_Result RequestSize(const AAX_Point& size) = 0;
};
