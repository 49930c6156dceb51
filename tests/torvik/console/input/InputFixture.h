// The input device tests' fixture: a fresh virtual machine (nothing held, no joysticks), a
// top-level window, and an input system on it (full screen or windowed).
#pragma once

#include "TestSupport.h"
#include "console/InputSystem.h"
#include "platform/host.h"
#include "platform/testing.h"

#include <gtest/gtest.h>
#include <memory>

class InputFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::testing::useVirtualMachine();
        platform::testing::clearFaults();
        platform::testing::input::reset();
        window = testsupport::makeWindow("InputTest", 640, 480);
        ASSERT_NE(window, nullptr);
    }

    void TearDown() override
    {
        system.reset();
        DestroyWindow(window);
        platform::testing::input::reset();
        platform::testing::clearFaults();
    }

    InputSystem& makeSystem(int fullScreen)
    {
        system = std::make_unique<InputSystem>(nullptr, fullScreen, window);
        EXPECT_TRUE(system->isUsable());
        return *system;
    }

    HWND window = nullptr;
    std::unique_ptr<InputSystem> system;
};
