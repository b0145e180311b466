// "Output File" over the fake platform and its fake standard streams (test
// doubles): the start line, the folders made, the rollover, and that a file
// that cannot be used changes nothing. The real redirection, with the VM's
// own writes, is tested under Wine and with the real JVM on Linux.
#include <gtest/gtest.h>

#include "FakePlatform.h"
#include "launcher/Launcher.h"
#include "launcher/OutputFile.h"

namespace {

const char* const kJre = "Java Runtime Environment";
const char* const kLog = "C:\\Users\\u\\AppData\\Local\\Viewer\\output.log";

class OutputFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform.modulePath = "C:\\App\\viewer.exe";
        platform.SetIni("Class Path", "Class Path", "app.jar");
        platform.SetIni(kJre, "Main Class", "Main");
        platform.SetIni(kJre, "Output File", "%LOCALAPPDATA%\\Viewer\\output.log");
        platform.environment["LOCALAPPDATA"] = "C:\\Users\\u\\AppData\\Local";
        platform.files = {"C:\\App\\jre\\bin\\java.dll", "C:\\App\\jre\\bin\\client\\jvm.dll"};
    }

    FakePlatform platform;
};

// Index of the first event starting with prefix, or -1.
int IndexOf(const FakePlatform& platform, const std::string& prefix)
{
    for (std::size_t i = 0; i < platform.events.size(); ++i) {
        if (platform.events[i].rfind(prefix, 0) == 0)
            return static_cast<int>(i);
    }
    return -1;
}

// "--- 2026-12-03 14:05:09, process 4242 ---" with any date and time.
bool IsStartLine(const std::string& line)
{
    const std::string shape = "--- 0000-00-00 00:00:00, process 4242 ---\n";
    if (line.size() != shape.size())
        return false;
    for (std::size_t i = 0; i < shape.size(); ++i) {
        if (shape[i] == '0' ? !(line[i] >= '0' && line[i] <= '9') : line[i] != shape[i])
            return false;
    }
    return true;
}

TEST(OutputStartLine, HoldsTheLocalDateTimeAndProcess)
{
    std::tm time = {};
    time.tm_year = 126;
    time.tm_mon = 11;
    time.tm_mday = 3;
    time.tm_hour = 14;
    time.tm_min = 5;
    time.tm_sec = 9;
    EXPECT_EQ(OutputStartLine(time, 4242), "--- 2026-12-03 14:05:09, process 4242 ---");
    time.tm_year = 99;
    time.tm_hour = 0;
    EXPECT_EQ(OutputStartLine(time, 0), "--- 1999-12-03 00:05:09, process 0 ---");
}

TEST_F(OutputFileTest, ANewFileInFoldersMadeForItBeforeTheVmLibraryLoads)
{
    EXPECT_EQ(RunLauncher(platform), -1);  // the fake library does not load
    EXPECT_EQ(platform.streams.redirections, StringList{kLog});
    EXPECT_TRUE(IsStartLine(platform.fileContents[kLog])) << platform.fileContents[kLog];
    const int mkdir = IndexOf(platform, "mkdir C:\\Users\\u\\AppData\\Local\\Viewer");
    const int redirect = IndexOf(platform, std::string("redirect ") + kLog);
    ASSERT_GE(mkdir, 0);
    EXPECT_LT(mkdir, redirect);
    EXPECT_LT(redirect, IndexOf(platform, "load C:\\App\\jre\\bin\\client\\jvm.dll"));
    // The message of the failed load is shown as ever.
    EXPECT_EQ(platform.messages.size(), 1u);
}

TEST_F(OutputFileTest, AnExistingFileIsAppendedToUntilItPassesTheLimit)
{
    struct Case {
        std::uint64_t size;
        bool rolls;
    };
    for (const Case& c : {Case{10, false}, Case{kOutputFileLimit, false},
                          Case{kOutputFileLimit + 1, true}}) {
        SCOPED_TRACE(c.size);
        const std::string before(c.size, 'x');
        FakePlatform p = platform;
        p.fileContents[kLog] = before;
        p.fileContents[std::string(kLog) + ".1"] = "older";
        Launcher launcher(p);
        EXPECT_TRUE(launcher.Prepare());
        EXPECT_EQ(IndexOf(p, "mkdir"), -1);
        const std::string& now = p.fileContents[kLog];
        if (c.rolls) {
            EXPECT_EQ(p.fileContents[std::string(kLog) + ".1"], before);
            EXPECT_TRUE(IsStartLine(now)) << now;
        } else {
            EXPECT_EQ(p.fileContents[std::string(kLog) + ".1"], "older");
            ASSERT_EQ(now.compare(0, before.size(), before), 0);
            EXPECT_TRUE(IsStartLine(now.substr(before.size())));
        }
    }
}

TEST_F(OutputFileTest, AFileThatCannotBeUsedChangesNothing)
{
    // No access, or a folder of that name (never renamed, however large).
    for (const bool folder : {false, true}) {
        FakePlatform p = platform;
        p.streams.unusable.insert(kLog);
        if (folder)
            p.folders.insert(kLog);
        p.libraries["C:\\App\\jre\\bin\\client\\jvm.dll"] = {};  // no exports
        EXPECT_EQ(RunLauncher(p), -1);
        EXPECT_TRUE(p.streams.redirections.empty());
        EXPECT_EQ(IndexOf(p, "rename"), -1);
        // Only the message of the library without exports.
        ASSERT_EQ(p.messages.size(), 1u);
        EXPECT_EQ(p.messages[0].text, "Windows exception: cannot find CreateJavaVM JNI (errno = 127).\n");
        EXPECT_TRUE(p.standardError.empty());
    }
}

TEST_F(OutputFileTest, WithoutTheKeyNothingIsRedirected)
{
    platform.SetIni(kJre, "Output File", "");
    Launcher launcher(platform);
    EXPECT_TRUE(launcher.Prepare());
    EXPECT_TRUE(platform.streams.redirections.empty());
    EXPECT_EQ(IndexOf(platform, "mkdir"), -1);
}

}  // namespace
