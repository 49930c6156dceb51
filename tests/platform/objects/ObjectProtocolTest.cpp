// The object protocol every stand-in object shares, checked on one object of each kind: IUnknown
// with one identity, the reference count, interfaces a test takes away, injected QueryInterface
// results; and foreign or released pointers refused without being read.
#include "TestSupport.h"
#include "platform/ddraw.h"
#include "platform/dinput.h"
#include "platform/dsound.h"
#include "platform/testing.h"

#include <gtest/gtest.h>
#include <string>

namespace pt = platform::testing;

namespace {

// The parents the objects under test are made from, alive for the whole test.
struct Machine {
    IDirectDraw4* directDraw = nullptr;
    IDirectSound* directSound = nullptr;
    IDirectInputA* directInput = nullptr;
    HWND window = nullptr;
};

// The parent is itself the object under test, so AddRef takes a second reference. The test's
// release in ObjectProtocol::TearDown and the one of m.directDraw in StandIns::TearDown then each
// have a reference to give back.
IUnknown* makeDirectDraw(Machine& m)
{
    m.directDraw->AddRef();
    return m.directDraw;
}

// Hands the creation reference to the caller. A failed creation is recorded by EXPECT, since
// gtest's ASSERT macros cannot return from a function with a result; callers check the pointer for
// null themselves.
IUnknown* makeSurface(Machine& m)
{
    DDSURFACEDESC2 desc{};
    desc.dwSize = sizeof desc;
    desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
    desc.dwWidth = 8;
    desc.dwHeight = 8;
    desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN;
    IDirectDrawSurface4* surface = nullptr;
    EXPECT_EQ(m.directDraw->CreateSurface(&desc, &surface, nullptr), DD_OK);
    return surface;
}

IUnknown* makeClipper(Machine& m)
{
    IDirectDrawClipper* clipper = nullptr;
    EXPECT_EQ(m.directDraw->CreateClipper(0, &clipper, nullptr), DD_OK);
    return clipper;
}

IUnknown* makeDirectSound(Machine& m)
{
    m.directSound->AddRef();
    return m.directSound;
}

IUnknown* makePrimaryBuffer(Machine& m)
{
    // A primary buffer is described with no size and no format, hence the zero and the null.
    // DSBCAPS_CTRL3D is needed because this kind is asked for IDirectSound3DListener.
    DSBUFFERDESC desc{DSBUFFERDESC_SIZE, DSBCAPS_PRIMARYBUFFER | DSBCAPS_CTRL3D, 0, 0, nullptr};
    IDirectSoundBuffer* buffer = nullptr;
    EXPECT_EQ(m.directSound->CreateSoundBuffer(&desc, &buffer, nullptr), DS_OK);
    return buffer;
}

IUnknown* makeSecondaryBuffer(Machine& m)
{
    // Mono, 16-bit at 22050 Hz: a block is 1 * 16 / 8 = 2 bytes, so the rate is 22050 * 2 = 44100
    // bytes a second. The derived fields must agree with the others when one is changed.
    WAVEFORMATEX format{WAVE_FORMAT_PCM, 1, 22050, 44100, 2, 16, 0};
    DSBUFFERDESC desc{DSBUFFERDESC_SIZE, DSBCAPS_CTRL3D, 4096, 0, &format};
    IDirectSoundBuffer* buffer = nullptr;
    EXPECT_EQ(m.directSound->CreateSoundBuffer(&desc, &buffer, nullptr), DS_OK);
    return buffer;
}

IUnknown* makeDirectInput(Machine& m)
{
    m.directInput->AddRef();
    return m.directInput;
}

IUnknown* makeKeyboard(Machine& m)
{
    IDirectInputDeviceA* device = nullptr;
    EXPECT_EQ(m.directInput->CreateDevice(GUID_SysKeyboard, &device, nullptr), DI_OK);
    return device;
}

// One row of the parameter table: how to make an object and what to ask it for. A new kind of
// object needs a make function and a row in EveryKind; the tests themselves stay as they are.
struct Kind {
    const char* name;
    // Returns one reference that the caller owns, or null on failure.
    IUnknown* (*make)(Machine&);
    const IID* iid;  // an interface the object answers
    const char* interfaceName;  // the name its fault hooks go by
};

// gtest finds this by argument-dependent lookup and prints the name in failure messages in place
// of the raw bytes of the struct.
void PrintTo(const Kind& kind, std::ostream* out) { *out << kind.name; }

// The virtual machine with a DirectDraw, a DirectSound and a DirectInput object.
class StandIns : public ::testing::Test {
protected:
    // Faults and devices are reset before the first object is made, so that nothing left by an
    // earlier test can affect the creations below.
    void SetUp() override
    {
        pt::useVirtualMachine();
        pt::clearFaults();
        pt::resetDisplay();
        pt::input::reset();
        pt::audio::setDevice(pt::audio::Format{44100, 16, 2});
        m.window = testsupport::makeWindow("ObjectProtocol", 64, 64);
        ASSERT_NE(m.window, nullptr);
        IDirectDraw* first = nullptr;
        ASSERT_EQ(DirectDrawCreate(nullptr, &first, nullptr), DD_OK);
        // QueryInterface takes a reference of its own, so the first interface can be released
        // straight after and m.directDraw keeps the object alive.
        ASSERT_EQ(first->QueryInterface(IID_IDirectDraw4, reinterpret_cast<void**>(&m.directDraw)), DD_OK);
        first->Release();
        ASSERT_EQ(m.directDraw->SetCooperativeLevel(nullptr, DDSCL_NORMAL), DD_OK);
        ASSERT_EQ(DirectSoundCreate(nullptr, &m.directSound, nullptr), DS_OK);
        ASSERT_EQ(m.directSound->SetCooperativeLevel(m.window, DSSCL_PRIORITY), DS_OK);
        ASSERT_EQ(DirectInputCreateA(nullptr, DIRECTINPUT_VERSION, &m.directInput, nullptr), DI_OK);
    }

    // gtest runs this even when an ASSERT in SetUp stopped half-way, so a parent may still be
    // null. Parents go in the reverse order of their making, and the window after the DirectSound
    // object that was given it.
    void TearDown() override
    {
        for (IUnknown* parent : {static_cast<IUnknown*>(m.directInput), static_cast<IUnknown*>(m.directSound),
                 static_cast<IUnknown*>(m.directDraw)})
            if (parent)
                parent->Release();
        DestroyWindow(m.window);
        // Brings back interfaces a test removed and drops injected results it did not use up, so
        // neither reaches the next test.
        pt::restoreSystem();
        pt::clearFaults();
    }

    Machine m;
};

class ObjectProtocol : public StandIns, public ::testing::WithParamInterface<Kind> {
protected:
    void SetUp() override
    {
        StandIns::SetUp();
        // An ASSERT in StandIns::SetUp returns only from that function. Without this check the
        // make function would run with null parents.
        if (HasFatalFailure())
            return;
        object = GetParam().make(m);
        ASSERT_NE(object, nullptr);
    }

    // The object goes before its parents, which StandIns::TearDown releases.
    void TearDown() override
    {
        if (object)
            object->Release();
        StandIns::TearDown();
    }

    // Asks for an interface and checks the result code. On success the caller owns the returned
    // reference and must release it; when a refusal is expected the output must be null and there
    // is nothing to release.
    IUnknown* query(IUnknown* from, const IID& iid, HRESULT expected = S_OK)
    {
        // Starts as a non-null value, so that a null afterwards proves the refused call wrote the
        // output.
        void* out = reinterpret_cast<void*>(uintptr_t{1});
        EXPECT_EQ(from->QueryInterface(iid, &out), expected);
        if (expected != S_OK) {
            EXPECT_EQ(out, nullptr);
        }
        return static_cast<IUnknown*>(out);
    }

    IUnknown* object = nullptr;
};

// COM compares objects by their IUnknown pointer only. The pointer for the kind's own interface
// may differ from it, so it is asked for IUnknown again before comparing.
TEST_P(ObjectProtocol, AnswersIUnknownWithOneIdentity)
{
    IUnknown* identity = query(object, IID_IUnknown);
    IUnknown* asked = query(object, *GetParam().iid);
    ASSERT_NE(identity, nullptr);
    ASSERT_NE(asked, nullptr);
    IUnknown* again = query(asked, IID_IUnknown);
    EXPECT_EQ(again, identity);
    for (IUnknown* held : {identity, asked, again})
        held->Release();
}

// The parents of some objects hold them too: counts are checked from where they stand.
TEST_P(ObjectProtocol, CountsReferencesUpAndDown)
{
    // With no holder but the test, the counts run: AddRef 2 (held), AddRef 3, query 4, Release 3,
    // asked->Release 2, last Release 1, which is held - 1. Where a parent is the object, the
    // fixture's reference raises each number by one.
    ULONG held = object->AddRef();
    EXPECT_GE(held, 2u);
    EXPECT_EQ(object->AddRef(), held + 1);
    IUnknown* asked = query(object, *GetParam().iid);
    EXPECT_EQ(object->Release(), held + 1);
    asked->Release();
    // Comes out right only if the reference taken by the query and given back through the other
    // interface was counted on the same object.
    EXPECT_EQ(object->Release(), held - 1);
}

// The object exists before its interface is removed, so the removal must act on living objects
// too, not just on later creations.
TEST_P(ObjectProtocol, AnInterfaceTakenAwayIsRefusedUntilRestored)
{
    pt::removeInterface(*GetParam().iid);
    query(object, *GetParam().iid, E_NOINTERFACE);
    pt::restoreSystem();
    query(object, *GetParam().iid)->Release();
}

TEST_P(ObjectProtocol, AnInjectedQueryResultIsAnsweredOnce)
{
    // The hook is named after the interface the call goes through, not the one asked for: the
    // primary buffer is asked for a listener, yet its fault is
    // "IDirectSoundBuffer::QueryInterface".
    pt::failNext(std::string(GetParam().interfaceName) + "::QueryInterface", E_OUTOFMEMORY);
    query(object, *GetParam().iid, E_OUTOFMEMORY);
    query(object, *GetParam().iid)->Release();
}

TEST_P(ObjectProtocol, UnknownInterfacesAndMissingOutputsAreRefused)
{
    const IID unknown{0x0BADF00Du, 0x1234, 0x5678, {1, 2, 3, 4, 5, 6, 7, 8}};
    query(object, unknown, E_NOINTERFACE);
    // IID_IUnknown is an interface the object does answer, so the null output alone causes the
    // refusal.
    EXPECT_EQ(object->QueryInterface(IID_IUnknown, nullptr), E_POINTER);
}

INSTANTIATE_TEST_SUITE_P(EveryKind, ObjectProtocol,
    ::testing::Values(Kind{"DirectDraw", makeDirectDraw, &IID_IDirectDraw4, "IDirectDraw4"},
        Kind{"Surface", makeSurface, &IID_IDirectDrawSurface4, "IDirectDrawSurface4"},
        Kind{"Clipper", makeClipper, &IID_IDirectDrawClipper, "IDirectDrawClipper"},
        Kind{"DirectSound", makeDirectSound, &IID_IDirectSound, "IDirectSound"},
        Kind{"PrimaryBuffer", makePrimaryBuffer, &IID_IDirectSound3DListener, "IDirectSoundBuffer"},
        Kind{"SecondaryBuffer", makeSecondaryBuffer, &IID_IDirectSound3DBuffer, "IDirectSoundBuffer"},
        Kind{"DirectInput", makeDirectInput, &IID_IDirectInputA, "IDirectInputA"},
        Kind{"Keyboard", makeKeyboard, &IID_IDirectInputDevice2A, "IDirectInputDevice2A"}),
    [](const ::testing::TestParamInfo<Kind>& info) { return std::string(info.param.name); });

// A pointer the stand-ins did not make: too small to hold any object, so reading a field
// through it is caught by the address sanitizer.
template <class Interface> Interface* foreign()
{
    // Static, so the address stays valid after the return, and aligned to 16, so that misalignment
    // is not what gives the pointer away.
    alignas(16) static unsigned char junk[8] = {};
    return reinterpret_cast<Interface*>(junk);
}

TEST_F(StandIns, ForeignAndReleasedPointersAreRefusedWithoutBeingRead)
{
    auto* surface = static_cast<IDirectDrawSurface4*>(makeSurface(m));
    auto* released = static_cast<IDirectDrawSurface4*>(makeSurface(m));
    ASSERT_TRUE(surface && released);
    // Copied from while it lived: a surface remembers the source of its last copy.
    ASSERT_EQ(surface->BltFast(0, 0, released, nullptr, 0), DD_OK);
    released->Release();
    // Each call must refuse both a pointer that was valid until its release and one that never
    // was.
    for (IDirectDrawSurface4* source : {released, foreign<IDirectDrawSurface4>()}) {
        EXPECT_EQ(surface->Blt(nullptr, source, nullptr, DDBLT_WAIT, nullptr), DDERR_INVALIDOBJECT);
        EXPECT_EQ(surface->BltFast(0, 0, source, nullptr, 0), DDERR_INVALIDOBJECT);
        EXPECT_EQ(surface->AddAttachedSurface(source), DDERR_INVALIDOBJECT);
    }

    // A surface is not a sound buffer, though both are our objects.
    IDirectSoundBuffer* copy = nullptr;
    EXPECT_EQ(m.directSound->DuplicateSoundBuffer(foreign<IDirectSoundBuffer>(), &copy), DSERR_INVALIDCALL);
    // A living object of the wrong kind: being known is not enough, its kind has to match as well.
    EXPECT_EQ(m.directSound->DuplicateSoundBuffer(reinterpret_cast<IDirectSoundBuffer*>(surface), &copy),
        DSERR_INVALIDCALL);
    EXPECT_EQ(copy, nullptr);
    surface->Release();
}

}  // namespace
