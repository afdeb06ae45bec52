#pragma once
// The registration entry of the AAX wrapper: describes the plug-in's one
// effect (a mono and a stereo component with their process procedures, the
// effect-parameters and GUI creators, category, names and properties) to the
// host's collection. kAAXErrorNullObject when the collection gives no
// descriptor, else kAAXSuccess. Main thread.
#include "Platform/AAX/AAX_Description.h"

AAX_Result GetEffectDescriptions(AAX_IHostCollection* collection);
