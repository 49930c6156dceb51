// The drawing tests' fixture.
#include "Surfaces.h"

#include "TestSupport.h"
#include "platform/testing.h"

#include <fstream>

// The display is reset before useDriver runs, because useDriver creates the DirectDraw object on
// whatever driver settings are in force at that moment.
void Surfaces::SetUp()
{
    platform::testing::useVirtualMachine();
    platform::testing::resetDisplay();
    useDriver(platform::testing::primaryDriver());
}

void Surfaces::useDriver(const platform::testing::DisplayDriverSettings& driver)
{
    if (directDraw)
        directDraw->Release();
    // Cleared at once, so that an assertion failing below leaves TearDown a null pointer and not
    // one already released.
    directDraw = nullptr;
    platform::testing::setPrimaryDriver(driver);
    IDirectDraw* first = nullptr;
    ASSERT_EQ(DirectDrawCreate(nullptr, &first, nullptr), DD_OK);
    ASSERT_EQ(first->QueryInterface(IID_IDirectDraw4, reinterpret_cast<void**>(&directDraw)), DD_OK);
    // QueryInterface gave directDraw a reference of its own, so the one held through the older
    // interface can go.
    first->Release();
    ASSERT_EQ(directDraw->SetCooperativeLevel(nullptr, DDSCL_NORMAL), DD_OK);
}

void Surfaces::TearDown()
{
    // The bitmaps go first, while the DirectDraw object that made their surfaces still exists.
    made.clear();
    if (directDraw)
        directDraw->Release();
    platform::testing::clearFaults();
    platform::testing::resetDisplay();
}

IDirectDrawSurface4* Surfaces::makeSurface(int w, int h, Masks masks, int flags)
{
    DDSURFACEDESC2 desc{};
    desc.dwSize = DDSURFACEDESC2_SIZE;
    desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
    desc.dwWidth = DWORD(w);
    desc.dwHeight = DWORD(h);
    desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | ((flags & 1) ? DDSCAPS_SYSTEMMEMORY : 0);
    desc.ddpfPixelFormat.dwSize = sizeof(DDPIXELFORMAT);
    desc.ddpfPixelFormat.dwFlags = DDPF_RGB;
    desc.ddpfPixelFormat.dwRGBBitCount = 16;
    desc.ddpfPixelFormat.dwRBitMask = masks.red;
    desc.ddpfPixelFormat.dwGBitMask = masks.green;
    desc.ddpfPixelFormat.dwBBitMask = masks.blue;
    IDirectDrawSurface4* surface = nullptr;
    // A function that returns a value cannot use ASSERT_EQ; after a failed creation the test is
    // marked failed and the caller gets the surface pointer as CreateSurface left it.
    EXPECT_EQ(directDraw->CreateSurface(&desc, &surface, nullptr), DD_OK);
    return surface;
}

Bitmap* Surfaces::make(int w, int h, Masks masks, int flags)
{
    made.push_back(std::make_unique<SurfaceBitmap>(makeSurface(w, h, masks, flags), flags));
    return made.back().get();
}

Bitmap* Surfaces::makeScripted(int w, int h, ScriptedSurface*& script, Masks masks)
{
    // The scripted surface takes over the one reference makeSurface returns; `script` is a plain
    // pointer through which the test reads the records and queues answers.
    script = new ScriptedSurface(makeSurface(w, h, masks));
    made.push_back(std::make_unique<SurfaceBitmap>(script));
    return made.back().get();
}

std::vector<uint16_t> Surfaces::pixels(Drawable* d)
{
    std::vector<uint16_t> out;
    // A drawable the test has already locked is read as it is and stays locked.
    bool wasLocked = d->isLocked();
    if (!wasLocked && d->lock(0, 0) != 0) {
        ADD_FAILURE() << "cannot lock";
        return out;
    }
    for (int y = 0; y < d->getHeight(); ++y)
        out.insert(out.end(), d->getRow(y), d->getRow(y) + d->getWidth());
    if (!wasLocked)
        d->unlock();
    return out;
}

uint16_t Surfaces::pixel(Drawable* d, int x, int y)
{
    // Copies the whole bitmap to read one pixel; in a bitmap 5 wide, (2, 1) is element 1 * 5 + 2 =
    // 7.
    return pixels(d)[size_t(y) * size_t(d->getWidth()) + size_t(x)];
}

void Surfaces::paintPattern(Drawable* d, uint16_t seed)
{
    // Setting the top bit keeps the values away from 0 and 1. With seed 0x1234, (0, 0) gives
    // 0x9234, (1, 0) gives 0x9335 and (0, 1) gives 0x95EB.
    paint(d, [seed](int x, int y) { return uint16_t(seed + 0x101 * x + 0x3B7 * y) | 0x8000; });
}

std::vector<std::string> Surfaces::logLines()
{
    std::vector<std::string> lines;
    std::ifstream in("torvik.log");
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}
