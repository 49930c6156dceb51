// In the steady state a frame allocates nothing: clearing, validating changed states, lighting,
// clipping, setting up and filling triangles on every render thread all reuse what the first
// frames made. Counted through the program's own operator new.
#include "D3DFixture.h"
#include "Scenes.h"
#include "platform/testing/D3D.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

// Atomic, as is the counter, because the render threads allocate at the same time as the test's
// own thread.
std::atomic<bool> counting{false};
std::atomic<long> allocations{0};

}  // namespace

namespace {

void* allocate(std::size_t size)
{
    // Relaxed order is enough: the counter is a plain tally, and no other data is handed over
    // through it.
    if (counting.load(std::memory_order_relaxed))
        allocations.fetch_add(1, std::memory_order_relaxed);
    // `malloc(0)` may return null, which `operator new` would take for exhaustion and throw, so an
    // empty request asks for one byte.
    return std::malloc(size ? size : 1);
}

// Out of line, so that the compiler does not pair the replaced operator new with free itself.
[[gnu::noinline]] void release(void* p) { std::free(p); }

}  // namespace

// Replaces the operator for the whole program, not just this test, so it must behave as usual
// while `counting` is off. The array and nothrow forms are replaced too, so that allocations made
// through them are counted.
void* operator new(std::size_t size)
{
    if (void* p = allocate(size))
        return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size)
{
    if (void* p = allocate(size))
        return p;
    throw std::bad_alloc();
}
// The nothrow forms pass on the null from `malloc` instead of throwing.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return allocate(size); }
// All the delete forms end in `free`, matching the `malloc` behind the replaced news; the sized
// ones ignore the size.
void operator delete(void* p) noexcept { release(p); }
void operator delete[](void* p) noexcept { release(p); }
void operator delete(void* p, std::size_t) noexcept { release(p); }
void operator delete[](void* p, std::size_t) noexcept { release(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { release(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { release(p); }

using AllocationTest = D3DFixture;

TEST_F(AllocationTest, FramesAfterTheFirstAllocateNothing)
{
    Scene s = litSphere(lightOf(D3DLIGHT_POINT));
    makeDevice(s.width, s.height);
    IDirect3DLight* light = nullptr;
    ASSERT_EQ(d3d->CreateLight(&light, nullptr), D3D_OK);
    ASSERT_EQ(light->SetLight(&s.lights[0]), D3D_OK);
    ASSERT_EQ(viewport->AddLight(light), D3D_OK);
    IDirect3DMaterial3* material = nullptr;
    ASSERT_EQ(d3d->CreateMaterial(&material, nullptr), D3D_OK);
    ASSERT_EQ(material->SetMaterial(&s.material), D3D_OK);
    D3DMATERIALHANDLE handle = 0;
    ASSERT_EQ(material->GetHandle(device, &handle), D3D_OK);
    ASSERT_EQ(device->SetLightState(D3DLIGHTSTATE_MATERIAL, handle), D3D_OK);
    ASSERT_EQ(device->SetTransform(D3DTRANSFORMSTATE_VIEW, &s.view), D3D_OK);
    ASSERT_EQ(device->SetTransform(D3DTRANSFORMSTATE_PROJECTION, &s.projection), D3D_OK);
    // Set before the warm-up, so that whatever the four threads need is made outside the counted
    // frames.
    platform::testing::setRenderThreads(4);
    // Position repeats every five frames and shading every two, so state changes from frame to
    // frame, and ten frames in a row go through all ten combinations.
    auto frame = [&](int n) {
        D3DMATRIX world = translation(0.1f * static_cast<float>(n % 5), 0, 4);
        clear(0x102030);
        device->SetTransform(D3DTRANSFORMSTATE_WORLD, &world);
        device->SetRenderState(D3DRENDERSTATE_SHADEMODE, n % 2 ? D3DSHADE_FLAT : D3DSHADE_GOURAUD);
        device->BeginScene();
        device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, D3DFVF_VERTEX, s.vertices.data(),
            static_cast<DWORD>(s.vertices.size()), s.indices.data(), static_cast<DWORD>(s.indices.size()), 0);
        device->EndScene();
    };
    // Frames 0 to 2 are not counted. They use both shade modes, so buffers for either can be made
    // here.
    for (int n = 0; n < 3; ++n)
        frame(n);
    // The tally is cleared before counting starts, so only the ten frames below add to it.
    allocations = 0;
    counting = true;
    for (int n = 0; n < 10; ++n)
        frame(n);
    // Switched off before the check, because the test framework may itself allocate.
    counting = false;
    EXPECT_EQ(allocations.load(), 0);
    // Puts the thread setting back to 0 so that the four threads do not carry over into later
    // tests.
    platform::testing::setRenderThreads(0);
    material->Release();
    light->Release();
}
