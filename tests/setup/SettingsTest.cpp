// qvr.cfg: the exact bytes of the defaults, short and long files, the unshown last byte, and
// failures to write; the byte layout is checked against Python's struct module as well.
#include <gtest/gtest.h>

#include "Settings.h"
#include "TestSupport.h"

#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace quaverosetup;
using testsupport::readFile;
using testsupport::writeFile;

namespace {

const std::vector<uint8_t> kDefaultBytes{0x32, 0, 0, 0, 0x20, 0x03, 0, 0, 0x58, 0x02, 0, 0, 0x00, 0x01};

// A file unlike the defaults in every field: latency 0x11223344, width -2, height 1080,
// windowed 1, extra 0.
const std::vector<uint8_t> kOtherBytes{
    0x44, 0x33, 0x22, 0x11, 0xFE, 0xFF, 0xFF, 0xFF, 0x38, 0x04, 0x00, 0x00, 0x01, 0x00};

void expectDefaults(const Settings& s)
{
    EXPECT_EQ(s.latency, 50);
    EXPECT_EQ(s.width, 800);
    EXPECT_EQ(s.height, 600);
    EXPECT_EQ(s.windowed, 0);
    EXPECT_EQ(s.extra, 1);
}

}  // namespace

TEST(SettingsFile, NoFileKeepsTheDefaultsAndWritesTheirExactBytes)
{
    Settings settings;
    EXPECT_FALSE(readSettings(kSettingsFileName, settings));
    expectDefaults(settings);
    EXPECT_FALSE(std::filesystem::exists(kSettingsFileName)) << "reading must not create the file";

    ASSERT_TRUE(writeSettings(kSettingsFileName, settings));
    EXPECT_EQ(readFile(kSettingsFileName), kDefaultBytes);
}

TEST(SettingsFile, EveryFieldIsReadLittleEndianAndWrittenBackUnchanged)
{
    writeFile(kSettingsFileName, kOtherBytes);
    Settings settings;
    ASSERT_TRUE(readSettings(kSettingsFileName, settings));
    EXPECT_EQ(settings.latency, 0x11223344);
    EXPECT_EQ(settings.width, -2);
    EXPECT_EQ(settings.height, 1080);
    EXPECT_EQ(settings.windowed, 1);
    EXPECT_EQ(settings.extra, 0) << "the last byte is never shown but must survive";

    ASSERT_TRUE(writeSettings(kSettingsFileName, settings));
    EXPECT_EQ(readFile(kSettingsFileName), kOtherBytes);
}

TEST(SettingsFile, ShortFilesAreReadAsFarAsTheyGoWholeFieldsOnly)
{
    // Field ends: latency 4, width 8, height 12, windowed 13, extra 14.
    for (size_t size = 0; size <= kOtherBytes.size(); ++size) {
        SCOPED_TRACE("file of " + std::to_string(size) + " bytes");
        writeFile(kSettingsFileName, {kOtherBytes.begin(), kOtherBytes.begin() + static_cast<long>(size)});
        Settings settings;
        ASSERT_TRUE(readSettings(kSettingsFileName, settings));
        EXPECT_EQ(settings.latency, size >= 4 ? 0x11223344 : 50);
        EXPECT_EQ(settings.width, size >= 8 ? -2 : 800);
        EXPECT_EQ(settings.height, size >= 12 ? 1080 : 600);
        EXPECT_EQ(settings.windowed, size >= 13 ? 1 : 0);
        EXPECT_EQ(settings.extra, size >= 14 ? 0 : 1);
    }
}

TEST(SettingsFile, ALongerFileIsReadForItsFirstFourteenBytes)
{
    std::vector<uint8_t> longer = kOtherBytes;
    longer.insert(longer.end(), {0xAA, 0xBB, 0xCC});
    writeFile(kSettingsFileName, longer);
    Settings settings;
    ASSERT_TRUE(readSettings(kSettingsFileName, settings));
    ASSERT_TRUE(writeSettings(kSettingsFileName, settings));
    EXPECT_EQ(readFile(kSettingsFileName), kOtherBytes);
}

TEST(SettingsFile, PythonStructReadsWhatWeWrite)
{
    if (!testsupport::haveProgram("python3"))
        GTEST_SKIP() << "python3 is not installed";
    Settings settings;
    settings.latency = 240;
    settings.width = 1280;
    settings.height = -1024;
    settings.windowed = 1;
    settings.extra = 0x7F;
    ASSERT_TRUE(writeSettings(kSettingsFileName, settings));
    std::string out;
    ASSERT_EQ(testsupport::run("python3 -c \"import struct; d=open('qvr.cfg','rb').read(); "
                               "print(len(d), *struct.unpack('<iiiBB', d))\"",
                  &out),
        0);
    EXPECT_EQ(out, "14 240 1280 -1024 1 127\n");
}

TEST(SettingsFile, WriteFailuresAreReported)
{
    Settings settings;
    EXPECT_FALSE(writeSettings("no-such-folder/qvr.cfg", settings));
    std::filesystem::create_directory("folder");
    EXPECT_FALSE(writeSettings("folder", settings));
    // The bytes only reach a full device when the file is closed: that must count too.
    if (std::filesystem::exists("/dev/full")) {
        EXPECT_FALSE(writeSettings("/dev/full", settings));
    }
}

// The write runs in a child process under a file size limit of 10 bytes, so that it fails
// after the file was begun; the earlier settings must survive it whole, with no file left
// beside them. `writeSettings` answers 1 when it failed, 0 when it succeeded.
int writeUnderSizeLimit(const std::string& path, const Settings& settings)
{
    pid_t child = fork();
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{10, 10};
        setrlimit(RLIMIT_FSIZE, &limit);
        _exit(writeSettings(path, settings) ? 0 : 1);
    }
    int status = -1;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(SettingsFile, AFailedWriteKeepsTheEarlierFile)
{
    writeFile(kSettingsFileName, kOtherBytes);
    std::filesystem::permissions(
        kSettingsFileName, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    EXPECT_EQ(writeUnderSizeLimit(kSettingsFileName, Settings{}), 1);
    EXPECT_EQ(readFile(kSettingsFileName), kOtherBytes);
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator("."))
        names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{kSettingsFileName});

    // Written whole, the new file takes the place and the mode of the old one.
    ASSERT_TRUE(writeSettings(kSettingsFileName, Settings{}));
    EXPECT_EQ(readFile(kSettingsFileName), kDefaultBytes);
    EXPECT_EQ(std::filesystem::status(kSettingsFileName).permissions(),
        std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

TEST(SettingsFile, ALinkKeepsPointingToTheWrittenFile)
{
    std::filesystem::create_directory("real");
    writeFile("real/qvr.cfg", kOtherBytes);
    std::filesystem::create_symlink("real/qvr.cfg", kSettingsFileName);
    ASSERT_TRUE(writeSettings(kSettingsFileName, Settings{}));
    EXPECT_TRUE(std::filesystem::is_symlink(kSettingsFileName));
    EXPECT_EQ(readFile("real/qvr.cfg"), kDefaultBytes);
}
