// Direct3D of DirectX 6: the interface identifiers the library asks a DirectDraw object for.
// The 3D device interfaces themselves come with the software rasteriser.
#pragma once

#include "platform/types.h"

PLATFORM_API extern const IID IID_IDirect3D3;
