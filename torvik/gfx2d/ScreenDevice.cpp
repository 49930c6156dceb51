// Choosing the display device of a full screen, and the 16-bit display modes of a DirectDraw
// object.
#include "gfx2d/ScreenDisplay.h"

namespace {

// Ranks the display devices for a full screen and lists 16-bit modes, both through DirectDraw
// enumeration callbacks. The context pointer carries the caller's result object: a mode vector for
// recordMode16, a DeviceChoice for considerDevice. For each device considerDevice opens a
// temporary DirectDraw object, reads its capabilities and modes, and releases it before deciding.
HRESULT recordMode16(LPDDSURFACEDESC2 mode, LPVOID context)
{
    if (mode->ddpfPixelFormat.dwRGBBitCount == 16) {
        auto& modes = *static_cast<std::vector<ScreenMode>*>(context);
        modes.push_back({static_cast<int>(mode->dwWidth), static_cast<int>(mode->dwHeight)});
    }
    return DDENUMRET_OK;
}

struct DeviceChoice {
    GUID chosen{};
    bool found = false;
    DWORD bestVideoMemory = 0;
};

BOOL considerDevice(GUID* guid, LPSTR, LPSTR, LPVOID context)
{
    auto& choice = *static_cast<DeviceChoice*>(context);
    IDirectDraw* first = nullptr;
    // A device that cannot be opened is skipped; returning TRUE keeps the enumeration going to the
    // next one.
    if (FAILED(DirectDrawCreate(guid, &first, nullptr)))
        return TRUE;
    IDirectDraw4* directDraw = nullptr;
    HRESULT result = first->QueryInterface(IID_IDirectDraw4, reinterpret_cast<void**>(&directDraw));
    // The queried interface holds its own reference, so the first one can go whether or not the
    // query succeeded.
    first->Release();
    if (FAILED(result))
        return TRUE;

    DDCAPS hardware{}, emulation{};
    hardware.dwSize = emulation.dwSize = sizeof(DDCAPS);
    bool known = SUCCEEDED(directDraw->GetCaps(&hardware, &emulation));
    std::vector<ScreenMode> modes;
    collectModes16(directDraw, modes);
    directDraw->Release();

    // The strict comparison keeps the first of equals, and a device reporting 0 bytes is not
    // chosen.
    if (known && !modes.empty() && (hardware.dwCaps & DDCAPS_3D)
        && hardware.dwVidMemTotal > choice.bestVideoMemory) {
        choice.bestVideoMemory = hardware.dwVidMemTotal;
        // The primary driver comes without GUID: choosing it is choosing the default device.
        choice.found = guid != nullptr;
        // If the default device beats an earlier one, the earlier GUID is wiped too.
        choice.chosen = guid ? *guid : GUID{};
    }
    return TRUE;
}

}  // namespace

HRESULT collectModes16(IDirectDraw4* directDraw, std::vector<ScreenMode>& modes)
{
    modes.clear();
    return directDraw->EnumDisplayModes(0, nullptr, &modes, recordMode16);
}

HRESULT chooseDisplayDevice(GUID& chosen, bool& found)
{
    DeviceChoice choice;
    HRESULT result = DirectDrawEnumerateA(considerDevice, &choice);
    chosen = choice.chosen;
    found = choice.found;
    return result;
}
