// File probes, the module path and library loading on the real system.
#include <gtest/gtest.h>

#include <cstring>

#include "TempFolder.h"
#include "launcher/win/WinPlatform.h"

namespace {

TEST(WinSystem, FileExistsSeesFilesAndFolders)
{
    TempFolder folder;
    WinPlatform platform(GetModuleHandleA(nullptr));
    folder.Write("jre\\bin\\java.dll");
    EXPECT_TRUE(platform.FileExists(folder.Path() + "jre\\bin\\java.dll"));
    EXPECT_TRUE(platform.FileExists(folder.Path() + "jre\\bin"));
    EXPECT_FALSE(platform.FileExists(folder.Path() + "jre\\bin\\client\\jvm.dll"));
    EXPECT_FALSE(platform.FileExists(folder.Path() + "none\\bin\\java.dll"));
}

TEST(WinSystem, ModulePathIsThisExecutable)
{
    WinPlatform platform(GetModuleHandleA(nullptr));
    std::string path;
    long error = 0;
    ASSERT_TRUE(platform.ModulePath(path, error));
    ASSERT_GT(path.size(), 22u);
    EXPECT_EQ(path.substr(path.size() - 22), "win_platform_tests.exe");
    EXPECT_EQ(path[1], ':');
}

TEST(WinSystem, LibraryFailuresGiveTheSystemErrorCode)
{
    TempFolder folder;
    WinPlatform platform(GetModuleHandleA(nullptr));
    std::string error;
    EXPECT_EQ(platform.OpenLibrary(folder.Path() + "missing\\jvm.dll", error), nullptr);
    EXPECT_TRUE(error == "126" || error == "3") << error;  // not found / path not found

    const std::string notALibrary = folder.Write("bin\\client\\jvm.dll", "not a library");
    error.clear();
    EXPECT_EQ(platform.OpenLibrary(notALibrary, error), nullptr);
    EXPECT_EQ(error, "193");  // ERROR_BAD_EXE_FORMAT

    void* kernel = platform.OpenLibrary("kernel32.dll", error);
    ASSERT_NE(kernel, nullptr);
    EXPECT_NE(platform.FindSymbol(kernel, "GetTickCount", error), nullptr);
    error.clear();
    EXPECT_EQ(platform.FindSymbol(kernel, "JNI_CreateJavaVM", error), nullptr);
    EXPECT_EQ(error, "127");  // ERROR_PROC_NOT_FOUND
}

TEST(WinSystem, ReadFileBytesReadsAtMostTheLimit)
{
    TempFolder folder;
    WinPlatform platform(GetModuleHandleA(nullptr));
    const std::string path = folder.Write("release", std::string("JAVA_VERSION=\"17\"\0tail", 22));
    std::string bytes;
    ASSERT_TRUE(platform.ReadFileBytes(path, 1 << 20, bytes));
    EXPECT_EQ(bytes, std::string("JAVA_VERSION=\"17\"\0tail", 22));
    ASSERT_TRUE(platform.ReadFileBytes(path, 5, bytes));
    EXPECT_EQ(bytes, "JAVA_");

    const std::string empty = folder.Write("empty");
    ASSERT_TRUE(platform.ReadFileBytes(empty, 100, bytes));
    EXPECT_EQ(bytes, "");

    EXPECT_FALSE(platform.ReadFileBytes(folder.Path() + "missing", 100, bytes));
    folder.Write("sub\\x");
    EXPECT_FALSE(platform.ReadFileBytes(folder.Path() + "sub", 100, bytes));
}

TEST(WinSystem, AppendToFileCreatesAndAppends)
{
    TempFolder folder;
    WinPlatform platform(GetModuleHandleA(nullptr));
    const std::string path = folder.Path() + "trace.txt";
    EXPECT_TRUE(platform.AppendToFile(path, "one\n"));
    EXPECT_TRUE(platform.AppendToFile(path, "two\n"));
    std::string bytes;
    ASSERT_TRUE(platform.ReadFileBytes(path, 100, bytes));
    EXPECT_EQ(bytes, "one\ntwo\n");
    EXPECT_FALSE(platform.AppendToFile(folder.Path() + "missing\\trace.txt", "x"));
}

TEST(WinSystem, EnvironmentValuesOfTheProcess)
{
    WinPlatform platform(GetModuleHandleA(nullptr));
    std::string value = "unchanged";
    SetEnvironmentVariableA("LAUNCHER_TEST_VALUE", nullptr);
    EXPECT_FALSE(platform.EnvironmentValue("LAUNCHER_TEST_VALUE", value));

    ASSERT_TRUE(platform.SetEnvironmentValue("LAUNCHER_TEST_VALUE", "C:\\Apps\\Viewer"));
    ASSERT_TRUE(platform.EnvironmentValue("LAUNCHER_TEST_VALUE", value));
    EXPECT_EQ(value, "C:\\Apps\\Viewer");

    // Longer than the first buffer: read whole.
    const std::string longValue(1000, 'x');
    ASSERT_TRUE(platform.SetEnvironmentValue("LAUNCHER_TEST_VALUE", longValue));
    ASSERT_TRUE(platform.EnvironmentValue("LAUNCHER_TEST_VALUE", value));
    EXPECT_EQ(value, longValue);

    // What a child process and the VM see: the environment block itself.
    ASSERT_TRUE(platform.SetEnvironmentValue("LAUNCHER_TEST_VALUE", "seen"));
    bool found = false;
    char* block = GetEnvironmentStringsA();
    for (const char* entry = block; *entry; entry += strlen(entry) + 1)
        found = found || std::string(entry) == "LAUNCHER_TEST_VALUE=seen";
    FreeEnvironmentStringsA(block);
    EXPECT_TRUE(found);
    SetEnvironmentVariableA("LAUNCHER_TEST_VALUE", nullptr);
}

}  // namespace
