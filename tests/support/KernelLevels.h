// The kernel levels as a test parameter (platform/dispatch.h): a suite whose fixture is
// AtEachKernelLevel<Fixture>, instantiated by TORVIK_AT_EACH_KERNEL_LEVEL, runs each of its
// tests once per level with every wide kernel forced to it. A level the processor lacks is
// reported as skipped rather than left out.
#pragma once

#include "platform/dispatch.h"
#include "platform/testing/Dispatch.h"

#include <gtest/gtest.h>
#include <ostream>
#include <string>

namespace platform::dispatch {

// Test names and messages show the level by name.
inline void PrintTo(Level level, std::ostream* out) { *out << name(level); }

}  // namespace platform::dispatch

namespace testsupport {

template <class Fixture>
class AtEachKernelLevel : public Fixture, public ::testing::WithParamInterface<platform::dispatch::Level> {
protected:
    void SetUp() override
    {
        platform::dispatch::Level level = this->GetParam();
        if (!platform::dispatch::supports(level))
            GTEST_SKIP() << "this processor has no " << platform::dispatch::name(level);
        platform::testing::forceKernelLevel(level);
        Fixture::SetUp();
    }

    void TearDown() override
    {
        if (!platform::dispatch::supports(this->GetParam()))
            return;  // skipped before the fixture was set up
        Fixture::TearDown();
        platform::testing::restoreKernelLevel();
    }
};

inline std::string kernelLevelName(const ::testing::TestParamInfo<platform::dispatch::Level>& info)
{
    return platform::dispatch::name(info.param);
}

}  // namespace testsupport

#define TORVIK_AT_EACH_KERNEL_LEVEL(Suite)                                                                   \
    INSTANTIATE_TEST_SUITE_P(                                                                                \
        KernelLevels, Suite, ::testing::ValuesIn(platform::dispatch::levels), testsupport::kernelLevelName)
