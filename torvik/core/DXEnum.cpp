// createDXEnum: every display driver (its capabilities, video memory, 3D devices and display
// modes), every sound device and every input device, written as the platform reports them into
// "dxenum.bin" as a tree of chunks. A driver or device that cannot be created or queried is
// skipped; every callback asks its enumeration to go on.
#include "torvik/DXProbe.h"

#include "core/ChunkWriter.h"
#include "core/DXRecords.h"
#include "torvik/Report.h"

#include "platform/d3d.h"
#include "platform/ddraw.h"
#include "platform/dinput.h"
#include "platform/dsound.h"
#include "platform/host.h"

#include <fstream>

namespace {

// Display driver, sound device and input device chunks sit directly under the root. Video memory,
// 3D device and display mode chunks are written only inside the chunk of the driver they describe,
// so the nesting, not a field, links them to it.
constexpr uint32_t rootTag = 0x23FF;
constexpr uint32_t displayDriverTag = 0x2480;
constexpr uint32_t videoMemoryTag = 0x2485;
constexpr uint32_t displayModeTag = 0x2484;
constexpr uint32_t device3DTag = 0x2481;
constexpr uint32_t soundDeviceTag = 0x2482;
constexpr uint32_t inputDeviceTag = 0x2483;

// The input pass's DirectInput, where the input callback finds it.
IDirectInputA* enumeratingInput = nullptr;

// Adds no length of its own. Each recordOf overload yields a fixed number of bytes, so a record
// can be followed directly by the next one in the same chunk.
void writeRecord(OpenChunk& chunk, const std::vector<uint8_t>& record)
{
    writeBytes(chunk, record.data(), record.size());
}

// The chunk holds eight 32-bit numbers: a total and a free amount for each of the four kinds, in
// the order of the array. The position alone tells which kind a pair belongs to, so reordering or
// extending the array changes the file format.
void writeVideoMemory(IDirectDraw4* directDraw, OpenChunk& driver)
{
    const DWORD kinds[] = {DDSCAPS_VIDEOMEMORY, DDSCAPS_VIDEOMEMORY | DDSCAPS_LOCALVIDMEM,
        DDSCAPS_VIDEOMEMORY | DDSCAPS_NONLOCALVIDMEM, DDSCAPS_TEXTURE};
    OpenChunk memory = beginChunk(*driver.out, videoMemoryTag, &driver);
    for (DWORD kind : kinds) {
        DDSCAPS2 caps{};
        caps.dwCaps = kind;
        // Both start at zero on each pass, so a pair never carries over amounts from the previous
        // kind.
        DWORD total = 0, free = 0;
        directDraw->GetAvailableVidMem(&caps, &total, &free);
        writeU32(memory, total);
        writeU32(memory, free);
    }
    closeChunk(memory);
}

// DirectDraw passes the description before the name, but the chunk stores the name first, as the
// driver and sound chunks do. The context must be the driver's open chunk, since the cast can't
// check it.
HRESULT deviceCallback(
    GUID*, LPSTR description, LPSTR name, LPD3DDEVICEDESC hardware, LPD3DDEVICEDESC software, LPVOID context)
{
    auto* driver = static_cast<OpenChunk*>(context);
    OpenChunk chunk = beginChunk(*driver->out, device3DTag, driver);
    writeCounted(chunk, name);
    writeCounted(chunk, description);
    writeRecord(chunk, recordOf(*hardware));
    writeRecord(chunk, recordOf(*software));
    closeChunk(chunk);
    return D3DENUMRET_OK;
}

// The 3D devices of a driver, one chunk each; none when its DirectDraw answers no IDirect3D3.
void write3DDevices(IDirectDraw4* directDraw, OpenChunk& driver)
{
    IDirect3D3* direct3D = nullptr;
    if (FAILED(directDraw->QueryInterface(IID_IDirect3D3, reinterpret_cast<void**>(&direct3D))))
        return;
    // EnumDevices calls back before it returns, so a pointer to the caller's chunk is enough, and
    // the interface obtained by the query can be released straight afterwards.
    direct3D->EnumDevices(deviceCallback, &driver);
    direct3D->Release();
}

HRESULT modeCallback(LPDDSURFACEDESC2 mode, LPVOID context)
{
    auto* driver = static_cast<OpenChunk*>(context);
    OpenChunk chunk = beginChunk(*driver->out, displayModeTag, driver);
    writeRecord(chunk, recordOf(*mode));
    closeChunk(chunk);
    return DDENUMRET_OK;
}

BOOL driverCallback(GUID* guid, LPSTR description, LPSTR name, LPVOID context)
{
    auto* root = static_cast<OpenChunk*>(context);
    IDirectDraw* first = nullptr;
    if (FAILED(DirectDrawCreate(guid, &first, nullptr)))
        return TRUE;
    IDirectDraw4* directDraw = nullptr;
    HRESULT queried = first->QueryInterface(IID_IDirectDraw4, reinterpret_cast<void**>(&directDraw));
    // The queried interface holds a reference of its own, so the first one can go at once, whether
    // the query succeeded or not. That leaves a single pointer to release on the later exits.
    first->Release();
    if (FAILED(queried))
        return TRUE;

    DDCAPS hardware{}, emulation{};
    // DirectDraw reads dwSize to learn which version of the structure it is filling, so it has to
    // be set before GetCaps.
    hardware.dwSize = emulation.dwSize = sizeof(DDCAPS);
    if (FAILED(directDraw->GetCaps(&hardware, &emulation))) {
        directDraw->Release();
        return TRUE;
    }
    // The chunk is opened only once the capabilities are in hand, so a driver that fails leaves
    // nothing half written. Its contents keep a fixed order: name, description, hardware and
    // emulation records, then the memory, 3D device and mode chunks.
    OpenChunk driver = beginChunk(*root->out, displayDriverTag, root);
    writeCounted(driver, name);
    writeCounted(driver, description);
    writeRecord(driver, recordOf(hardware));
    writeRecord(driver, recordOf(emulation));
    writeVideoMemory(directDraw, driver);
    write3DDevices(directDraw, driver);
    // The null filter asks for all modes, and the flag makes modes that differ only in refresh
    // rate arrive separately. The same size and depth can therefore appear in several chunks.
    directDraw->EnumDisplayModes(DDEDM_REFRESHRATES, nullptr, &driver, modeCallback);
    closeChunk(driver);
    directDraw->Release();
    return TRUE;
}

BOOL soundCallback(GUID* device, LPCSTR description, LPCSTR module, LPVOID context)
{
    auto* root = static_cast<OpenChunk*>(context);
    IDirectSound* directSound = nullptr;
    if (FAILED(DirectSoundCreate(device, &directSound, nullptr)))
        return TRUE;
    DSCAPS caps{};
    caps.dwSize = sizeof(DSCAPS);
    // A device that opens but won't report its capabilities gets no chunk, yet still reaches the
    // Release below.
    if (SUCCEEDED(directSound->GetCaps(&caps))) {
        OpenChunk chunk = beginChunk(*root->out, soundDeviceTag, root);
        writeCounted(chunk, module);
        writeCounted(chunk, description);
        writeRecord(chunk, recordOf(caps));
        closeChunk(chunk);
    }
    directSound->Release();
    return TRUE;
}

// The context is taken up by the root chunk, so DirectInput itself comes from enumeratingInput.
// This callback is valid only while writeInputDevices has that pointer set.
BOOL inputCallback(const DIDEVICEINSTANCEA* instance, LPVOID context)
{
    auto* root = static_cast<OpenChunk*>(context);
    IDirectInputDeviceA* device = nullptr;
    if (FAILED(enumeratingInput->CreateDevice(instance->guidInstance, &device, nullptr)))
        return TRUE;
    DIDEVCAPS caps{};
    caps.dwSize = DIDEVCAPS_SIZE;
    if (SUCCEEDED(device->GetCapabilities(&caps))) {
        OpenChunk chunk = beginChunk(*root->out, inputDeviceTag, root);
        writeRecord(chunk, recordOf(*instance));
        writeRecord(chunk, recordOf(caps));
        closeChunk(chunk);
    }
    device->Release();
    return TRUE;
}

void writeInputDevices(HINSTANCE instance, OpenChunk& root)
{
    if (FAILED(DirectInputCreateA(instance, 0x0500, &enumeratingInput, nullptr))) {
        ReportWarning(0, "Failed to create DirectInput.", 1);
        enumeratingInput = nullptr;
        return;
    }
    if (FAILED(enumeratingInput->EnumDevices(0, inputCallback, &root, DIEDFL_ALLDEVICES)))
        ReportWarning(0, "Error enumerating DInput.", 1);
    // Released only after the enumeration has returned, because the callback creates devices
    // through it. The pointer is then cleared so that it doesn't outlive the interface.
    enumeratingInput->Release();
    enumeratingInput = nullptr;
}

}  // namespace

void createDXEnum()
{
    HINSTANCE instance = GetModuleHandleA(nullptr);
    std::ofstream file("dxenum.bin", std::ios::out | std::ios::trunc | std::ios::binary);
    OpenChunk root = beginChunk(file, rootTag, nullptr);
    // A failed enumeration only logs a warning. The passes for the other kinds of device still
    // run, and the root is closed in every case.
    if (FAILED(DirectDrawEnumerateA(driverCallback, &root)))
        ReportWarning(0, "Error enumerating DDraw.", 1);
    if (FAILED(DirectSoundEnumerateA(soundCallback, &root)))
        ReportWarning(0, "Error enumerating DSound.", 1);
    writeInputDevices(instance, root);
    closeChunk(root);
}
