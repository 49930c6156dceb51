// GetDXVersion: the DirectX level, found by loading the platform's libraries by name and probing
// for successively newer interfaces, and the Windows platform from the version query.
#include "torvik/DXProbe.h"

#include "platform/ddraw.h"
#include "platform/host.h"

namespace {

using DirectDrawCreateFunction = HRESULT (*)(GUID*, IDirectDraw**, IUnknown*);

// "DINPUT.DLL" exports "DirectInputCreateA": the mark of DirectX 3.
bool haveDirectInput()
{
    HMODULE library = LoadLibraryA("DINPUT.DLL");
    if (!library) {
        OutputDebugStringA("Couldn't LoadLibrary DInput\r\n");
        return false;
    }
    FARPROC create = GetProcAddress(library, "DirectInputCreateA");
    // The address is only compared with null and never called, so the library can be unloaded
    // before the test. Both outcomes then share this one release.
    FreeLibrary(library);
    if (!create) {
        OutputDebugStringA("Couldn't GetProcAddress DInputCreate\r\n");
        return false;
    }
    return true;
}

// Steps from loading "DDRAW.DLL" on; `version` holds the level reached.
void probeDirectDraw(unsigned long* version, unsigned long* platform)
{
    HMODULE library = LoadLibraryA("DDRAW.DLL");
    if (!library) {
        *version = 0;
        *platform = 0;
        return;
    }
    // The function is looked up at run time, so DirectDrawCreate is called only when the loaded
    // library really exports it.
    auto create = reinterpret_cast<DirectDrawCreateFunction>(GetProcAddress(library, "DirectDrawCreate"));
    if (!create) {
        *version = 0;
        *platform = 0;
        FreeLibrary(library);
        OutputDebugStringA("Couldn't LoadLibrary DDraw\r\n");
        return;
    }
    IDirectDraw* directDraw = nullptr;
    if (FAILED(create(nullptr, &directDraw, nullptr))) {
        *version = 0;
        *platform = 0;
        FreeLibrary(library);
        OutputDebugStringA("Couldn't create DDraw\r\n");
        return;
    }

    *version = 0x100;
    IDirectDraw2* directDraw2 = nullptr;
    // From here on a failed step normally keeps the level already reached. Without IDirectDraw2
    // the answer stays 0x100, and the exit releases the object before its library.
    if (FAILED(directDraw->QueryInterface(IID_IDirectDraw2, reinterpret_cast<void**>(&directDraw2)))) {
        directDraw->Release();
        FreeLibrary(library);
        OutputDebugStringA("Couldn't QI DDraw2\r\n");
        return;
    }
    // Only the existence of the interface matters. The probe goes on with the original one.
    directDraw2->Release();
    *version = 0x200;

    if (!haveDirectInput()) {
        directDraw->Release();
        FreeLibrary(library);
        return;
    }
    *version = 0x300;

    // DirectDraw wants a cooperative level before it creates surfaces, and the normal level
    // accepts a null window. A failure here or in CreateSurface drops the version from 0x300 to 0,
    // but leaves the platform as it was.
    if (FAILED(directDraw->SetCooperativeLevel(nullptr, DDSCL_NORMAL))) {
        directDraw->Release();
        FreeLibrary(library);
        *version = 0;
        OutputDebugStringA("Couldn't Set coop level\r\n");
        return;
    }

    DDSURFACEDESC desc{};
    desc.dwSize = DDSURFACEDESC_SIZE;
    desc.dwFlags = DDSD_CAPS;
    desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
    IDirectDrawSurface* surface = nullptr;
    if (FAILED(directDraw->CreateSurface(&desc, &surface, nullptr))) {
        directDraw->Release();
        FreeLibrary(library);
        *version = 0;
        OutputDebugStringA("Couldn't CreateSurface\r\n");
        return;
    }

    // Both start null so that the releases below touch only what was obtained. With the third
    // surface interface but not the fourth, the result is 0x500. With neither, it stays 0x300.
    IDirectDrawSurface3* surface3 = nullptr;
    IDirectDrawSurface4* surface4 = nullptr;
    if (SUCCEEDED(surface->QueryInterface(IID_IDirectDrawSurface3, reinterpret_cast<void**>(&surface3)))) {
        *version = 0x500;
        if (SUCCEEDED(surface->QueryInterface(IID_IDirectDrawSurface4, reinterpret_cast<void**>(&surface4))))
            *version = 0x600;
    }
    if (surface4)
        surface4->Release();
    if (surface3)
        surface3->Release();
    surface->Release();
    directDraw->Release();
    // Unloaded last, because the Release calls above run code that lives in this library.
    FreeLibrary(library);
}

}  // namespace

void GetDXVersion(unsigned long* version, unsigned long* platform)
{
    OSVERSIONINFOA info{};
    // GetVersionExA needs the structure's size filled in beforehand, and fails without it.
    info.dwOSVersionInfoSize = sizeof info;
    if (!GetVersionExA(&info)) {
        *version = 0;
        *platform = 0;
        return;
    }

    // NT 4 is settled here without touching DirectDraw: 0x300 if DirectInput is present, otherwise
    // 0x200. NT with a major version of 5 or more keeps platform 2 and goes on to the full probe,
    // as do non-NT systems with platform 1.
    if (info.dwPlatformId == VER_PLATFORM_WIN32_NT) {
        *platform = 2;
        if (info.dwMajorVersion < 4) {
            *platform = 0;
            return;
        }
        if (info.dwMajorVersion == 4) {
            *version = 0x200;
            if (haveDirectInput())
                *version = 0x300;
            return;
        }
    } else {
        *platform = 1;
    }
    // The platform has to be stored before this call, since the probe sets it back to 0 when
    // DirectDraw can't be loaded or created.
    probeDirectDraw(version, platform);
}
