#pragma once
// The host's window area in which a plug-in's editor lives.
#include "Platform/AAX/AAX_Types.h"

class AAX_IViewContainer {
public:
    virtual ~AAX_IViewContainer() = default;
    // The native view the editor opens on. Main thread.
    virtual void* GetPtr() = 0;
    // Asks the host to resize the area; AAX_SUCCESS when it did. Main thread.
    virtual AAX_Result SetViewSize(const AAX_Point& size) = 0;
};
