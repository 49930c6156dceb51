// The DirectInput stand-in tests' fixture: a fresh virtual machine input (nothing held, no
// joysticks), a top-level window for the cooperative levels, the DirectInput object, and helpers
// that make a device ready to read.
#pragma once

#include "TestSupport.h"
#include "platform/dinput.h"
#include "platform/host.h"
#include "platform/testing.h"

#include <gtest/gtest.h>

class DinputFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::testing::useVirtualMachine();
        platform::testing::clearFaults();
        platform::testing::input::reset();
        window = testsupport::makeWindow("DinputTest", 320, 240);
        ASSERT_NE(window, nullptr);
        ASSERT_EQ(DirectInputCreateA(nullptr, DIRECTINPUT_VERSION, &directInput, nullptr), DI_OK);
    }

    void TearDown() override
    {
        if (directInput)
            directInput->Release();
        DestroyWindow(window);
        platform::testing::input::reset();
        platform::testing::clearFaults();
    }

    // A device of `instance` with its version-2 interface, or null.
    IDirectInputDevice2A* create(const GUID& instance)
    {
        IDirectInputDeviceA* first = nullptr;
        if (directInput->CreateDevice(instance, &first, nullptr) != DI_OK)
            return nullptr;
        IDirectInputDevice2A* device = nullptr;
        EXPECT_EQ(first->QueryInterface(IID_IDirectInputDevice2A, reinterpret_cast<void**>(&device)), S_OK);
        first->Release();
        return device;
    }

    // Format, level, buffer of `buffered` events, acquired.
    IDirectInputDevice2A* ready(
        const GUID& instance, const DIDATAFORMAT& format, DWORD level, DWORD buffered = 0)
    {
        IDirectInputDevice2A* device = create(instance);
        if (!device)
            return nullptr;
        EXPECT_EQ(device->SetDataFormat(&format), DI_OK);
        EXPECT_EQ(device->SetCooperativeLevel(window, level), DI_OK);
        if (buffered) {
            EXPECT_EQ(setDword(device, DIPROP_BUFFERSIZE, buffered), DI_OK);
        }
        EXPECT_EQ(device->Acquire(), DI_OK);
        return device;
    }

    static HRESULT setDword(IDirectInputDevice2A* device, const GUID& property, DWORD value)
    {
        DIPROPDWORD p{};
        p.diph.dwSize = sizeof(DIPROPDWORD);
        p.diph.dwHeaderSize = sizeof(DIPROPHEADER);
        p.diph.dwHow = DIPH_DEVICE;
        p.dwData = value;
        return device->SetProperty(property, &p.diph);
    }

    HWND window = nullptr;
    IDirectInputA* directInput = nullptr;
};
