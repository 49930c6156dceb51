// The main of every test binary: each test runs in a fresh scratch directory of its own (the
// library writes torvik.log, dxenum.bin and DIAG files into the current directory), on the
// virtual machine unless the test chooses otherwise, and the directory is removed afterwards
// when the test passed.
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

namespace {

class ScratchDirectories : public testing::EmptyTestEventListener {
public:
    void OnTestStart(const testing::TestInfo& test) override
    {
        home = std::filesystem::current_path();
        std::string pattern = (std::filesystem::temp_directory_path() / "torvik-test-XXXXXX").string();
        char* made = mkdtemp(pattern.data());
        if (!made) {
            ADD_FAILURE() << "cannot make a scratch directory for " << test.name();
            return;
        }
        scratchDir = made;
        std::filesystem::current_path(scratchDir);
    }

    void OnTestEnd(const testing::TestInfo& test) override
    {
        std::filesystem::current_path(home);
        if (scratchDir.empty())
            return;
        if (test.result()->Passed() && !std::getenv("TORVIK_KEEP_SCRATCH")) {
            std::error_code ignored;
            std::filesystem::remove_all(scratchDir, ignored);
        } else {
            std::fprintf(stderr, "scratch directory kept: %s\n", scratchDir.c_str());
        }
        scratchDir.clear();
    }

private:
    std::filesystem::path home;
    std::filesystem::path scratchDir;
};

}  // namespace

int main(int argc, char** argv)
{
    // Tests run on the virtual machine unless they ask for the sdl backend themselves.
    setenv("TORVIK_PLATFORM", "virtual", 0);
    testing::InitGoogleTest(&argc, argv);
    testing::UnitTest::GetInstance()->listeners().Append(new ScratchDirectories);
    return RUN_ALL_TESTS();
}
