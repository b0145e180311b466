// File probes, the module path, library loading and the startup cache's
// files on the real system.
#include <gtest/gtest.h>
#include <shlobj.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "TempFolder.h"
#include "launcher/win/WinPlatform.h"

namespace {

TEST(WinSystem, FileExistsSeesFilesAndFolders)
{
    TempFolder folder;
    WinPlatform platform(GetModuleHandleA(nullptr));
    // Writing java.dll also creates jre and jre\bin, so the folder probe two lines below finds a
    // folder that exists only because of this write.
    folder.Write("jre\\bin\\java.dll");
    EXPECT_TRUE(platform.FileExists(folder.Path() + "jre\\bin\\java.dll"));
    EXPECT_TRUE(platform.FileExists(folder.Path() + "jre\\bin"));
    EXPECT_FALSE(platform.FileExists(folder.Path() + "jre\\bin\\client\\jvm.dll"));
    EXPECT_FALSE(platform.FileExists(folder.Path() + "none\\bin\\java.dll"));
}

// Only the name at the end and the drive colon are checked, so the test holds wherever the build
// places the executable.
TEST(WinSystem, ModulePathIsThisExecutable)
{
    WinPlatform platform(GetModuleHandleA(nullptr));
    std::string path;
    long error = 0;
    ASSERT_TRUE(platform.ModulePath(path, error));
    // 22 is the length of "win_platform_tests.exe"; this check keeps the substr below from
    // throwing on a shorter path.
    ASSERT_GT(path.size(), 22u);
    EXPECT_EQ(path.substr(path.size() - 22), "win_platform_tests.exe");
    // A colon at index 1 means a drive-letter absolute path such as C:\..., not a relative one.
    EXPECT_EQ(path[1], ':');
}

TEST(WinSystem, LibraryFailuresGiveTheSystemErrorCode)
{
    TempFolder folder;
    WinPlatform platform(GetModuleHandleA(nullptr));
    // OpenLibrary and FindSymbol report failure through this out string, as the system error
    // number written in decimal.
    std::string error;
    EXPECT_EQ(platform.OpenLibrary(folder.Path() + "missing\\jvm.dll", error), nullptr);
    EXPECT_TRUE(error == "126" || error == "3") << error;  // not found / path not found

    const std::string notALibrary = folder.Write("bin\\client\\jvm.dll", "not a library");
    // Cleared before each expected failure so that a value left by the previous call cannot
    // satisfy the check.
    error.clear();
    EXPECT_EQ(platform.OpenLibrary(notALibrary, error), nullptr);
    EXPECT_EQ(error, "193");  // ERROR_BAD_EXE_FORMAT

    // kernel32.dll is loaded in every Windows process, so opening it by name needs no file in the
    // folder.
    void* kernel = platform.OpenLibrary("kernel32.dll", error);
    ASSERT_NE(kernel, nullptr);
    EXPECT_NE(platform.FindSymbol(kernel, "GetTickCount", error), nullptr);
    error.clear();
    // A real library without the name gives 127, so a failed lookup is told apart from a failed
    // load.
    EXPECT_EQ(platform.FindSymbol(kernel, "JNI_CreateJavaVM", error), nullptr);
    EXPECT_EQ(error, "127");  // ERROR_PROC_NOT_FOUND
}

TEST(WinSystem, ReadFileBytesReadsAtMostTheLimit)
{
    TempFolder folder;
    WinPlatform platform(GetModuleHandleA(nullptr));
    // The explicit length 22 keeps the embedded NUL and "tail" in the string, so the check below
    // proves reading does not stop at a zero byte.
    const std::string path = folder.Write("release", std::string("JAVA_VERSION=\"17\"\0tail", 22));
    std::string bytes;
    // A limit far above the 22-byte file, so everything comes back.
    ASSERT_TRUE(platform.ReadFileBytes(path, 1 << 20, bytes));
    EXPECT_EQ(bytes, std::string("JAVA_VERSION=\"17\"\0tail", 22));
    // The same bytes string is reused; getting exactly "JAVA_" shows the result replaces the
    // earlier content instead of appending to it.
    ASSERT_TRUE(platform.ReadFileBytes(path, 5, bytes));
    EXPECT_EQ(bytes, "JAVA_");

    const std::string empty = folder.Write("empty");
    ASSERT_TRUE(platform.ReadFileBytes(empty, 100, bytes));
    EXPECT_EQ(bytes, "");

    EXPECT_FALSE(platform.ReadFileBytes(folder.Path() + "missing", 100, bytes));
    folder.Write("sub\\x");
    // "sub" exists only as the folder made by writing sub\x; reading a folder must fail rather
    // than yield nothing.
    EXPECT_FALSE(platform.ReadFileBytes(folder.Path() + "sub", 100, bytes));
}

TEST(WinSystem, ReadFileRangeReadsExactlyThoseBytes)
{
    TempFolder folder;
    WinPlatform platform(GetModuleHandleA(nullptr));
    std::string content;
    // A repeating a..z pattern, so a range read from the wrong offset shows up as different
    // letters.
    for (int i = 0; i < 300000; ++i)
        content += static_cast<char>('a' + i % 26);
    const std::string path = folder.Write("app.jar", content);
    struct Case {
        std::uint64_t offset;
        std::size_t size;
        bool read;
    };
    // 299990+10 ends exactly at the end; 123457+200000 runs past 300000 and fails instead of
    // giving a short read; 300000+0 is an empty range at the end and succeeds; 300000+1 starts at
    // the end and fails; 1<<40 lies far beyond the file.
    for (const Case& c : {Case{0, 10, true}, Case{299990, 10, true}, Case{123457, 200000, false},
                          Case{290000, 10000, true}, Case{300000, 0, true}, Case{300000, 1, false},
                          Case{1ull << 40, 1, false}}) {
        // Starting from "stale" proves a failed read empties the output and a successful one
        // replaces it.
        std::string bytes = "stale";
        EXPECT_EQ(platform.ReadFileRange(path, c.offset, c.size, bytes), c.read)
            << c.offset << "+" << c.size;
        EXPECT_EQ(bytes, c.read ? content.substr(c.offset, c.size) : std::string());
    }
    std::string bytes;
    EXPECT_FALSE(platform.ReadFileRange(folder.Path() + "missing", 0, 1, bytes));
    folder.Write("sub\\x");
    EXPECT_FALSE(platform.ReadFileRange(folder.Path() + "sub", 0, 1, bytes));
}

TEST(WinSystem, AppendToFileCreatesAndAppends)
{
    TempFolder folder;
    WinPlatform platform(GetModuleHandleA(nullptr));
    const std::string path = folder.Path() + "trace.txt";
    EXPECT_TRUE(platform.AppendToFile(path, "one\n"));
    // The second call adds after the first instead of overwriting it.
    EXPECT_TRUE(platform.AppendToFile(path, "two\n"));
    std::string bytes;
    ASSERT_TRUE(platform.ReadFileBytes(path, 100, bytes));
    EXPECT_EQ(bytes, "one\ntwo\n");
    // Appending does not create a missing parent folder.
    EXPECT_FALSE(platform.AppendToFile(folder.Path() + "missing\\trace.txt", "x"));
}

// Sets or removes a variable of the process environment for one scope.
class ScopedVariable {
public:
    // Saves the current value before replacing it; a value of nullptr removes the variable for the
    // scope.
    ScopedVariable(const char* name, const char* value) : name_(name)
    {
        std::vector<char> old(32768);
        const DWORD length =
            GetEnvironmentVariableA(name, old.data(), static_cast<DWORD>(old.size()));
        // GetEnvironmentVariableA gives 0 for an absent or empty variable and the needed size when
        // the buffer is too small, so only a length inside the buffer counts as a saved value; an
        // empty one is restored as absent.
        had_ = length > 0 && length < old.size();
        if (had_)
            old_.assign(old.data(), length);
        SetEnvironmentVariableA(name, value);
    }
    // Restores the saved value, or deletes the variable when there was none.
    ~ScopedVariable() { SetEnvironmentVariableA(name_, had_ ? old_.c_str() : nullptr); }

private:
    // Only the pointer is kept, so the name must outlive the object; every use here passes a
    // string literal.
    const char* name_;
    bool had_ = false;
    std::string old_;
};

TEST(WinSystem, EnvironmentValuesOfTheProcess)
{
    WinPlatform platform(GetModuleHandleA(nullptr));
    std::string value = "unchanged";
    // Starts from a known absent state; the scope puts back whatever the process had before.
    ScopedVariable variable("LAUNCHER_TEST_VALUE", nullptr);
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
    // The block is a run of NUL-terminated NAME=value strings closed by an empty string, which is
    // why the loop stops when *entry is zero.
    bool found = false;
    char* block = GetEnvironmentStringsA();
    for (const char* entry = block; *entry; entry += strlen(entry) + 1)
        found = found || std::string(entry) == "LAUNCHER_TEST_VALUE=seen";
    // The block from GetEnvironmentStringsA has to be handed back with FreeEnvironmentStringsA.
    FreeEnvironmentStringsA(block);
    EXPECT_TRUE(found);
}

TEST(WinCacheFiles, UserCacheFolderIsLocalAppData)
{
    WinPlatform platform(GetModuleHandleA(nullptr));
    std::string folder;
    // UserCacheFolder adds a backslash to the value; the ScopedVariable also restores LOCALAPPDATA
    // after the removal below.
    ScopedVariable variable("LOCALAPPDATA", "D:\\Profiles\\u\\Local");
    ASSERT_TRUE(platform.UserCacheFolder(folder));
    EXPECT_EQ(folder, "D:\\Profiles\\u\\Local\\");

    // Without the variable, the shell's known folder.
    SetEnvironmentVariableA("LOCALAPPDATA", nullptr);
    ASSERT_TRUE(platform.UserCacheFolder(folder));
    char known[MAX_PATH];
    ASSERT_TRUE(SUCCEEDED(SHGetFolderPathA(nullptr, CSIDL_LOCAL_APPDATA, nullptr,
                                           SHGFP_TYPE_CURRENT, known)));
    // The shell's path is compared with the backslash added, matching the form UserCacheFolder
    // returns.
    EXPECT_EQ(folder, std::string(known) + "\\");
}

TEST(WinCacheFiles, CreateFolderMakesTheMissingParents)
{
    TempFolder folder;
    WinPlatform platform(GetModuleHandleA(nullptr));
    const std::string nested = folder.Path() + "Local\\viewer\\";
    // Both Local and viewer are missing, so one call creates two levels.
    ASSERT_TRUE(platform.CreateFolder(nested));
    Platform::FileInfo info;
    ASSERT_TRUE(platform.FileStatus(folder.Path() + "Local\\viewer", info));
    EXPECT_TRUE(info.folder);
    // An existing folder counts as success.
    EXPECT_TRUE(platform.CreateFolder(nested));  // already there
    folder.Write("file");
    // A file already holding the name fails, as does a path that needs that file to be a parent
    // folder.
    EXPECT_FALSE(platform.CreateFolder(folder.Path() + "file"));
    EXPECT_FALSE(platform.CreateFolder(folder.Path() + "file\\viewer\\"));
}

TEST(WinCacheFiles, NewFilesRenamesRemovalsAndListings)
{
    TempFolder folder;
    WinPlatform platform(GetModuleHandleA(nullptr));
    const std::string a = folder.Path() + "a.tmp";
    const std::string b = folder.Path() + "b.jsa";
    // CreateNewFile writes the given content only when the file does not exist yet.
    ASSERT_TRUE(platform.CreateNewFile(a, ""));
    EXPECT_EQ(TempFolder::Read(a), "");
    EXPECT_FALSE(platform.CreateNewFile(a, "x"));  // exists: never taken over
    EXPECT_EQ(TempFolder::Read(a), "");
    EXPECT_FALSE(platform.CreateNewFile(folder.Path() + "missing\\a.tmp", ""));
    ASSERT_TRUE(platform.CreateNewFile(folder.Path() + "record", "key 1\n"));
    EXPECT_EQ(TempFolder::Read(folder.Path() + "record"), "key 1\n");
    ASSERT_TRUE(platform.RemoveFile(folder.Path() + "record"));

    folder.Write("a.tmp", "new");
    folder.Write("b.jsa", "old");
    // The runtime leaves its archives read-only; a newer one still replaces it.
    SetFileAttributesA(b.c_str(), FILE_ATTRIBUTE_READONLY);
    ASSERT_TRUE(platform.RenameFile(a, b));
    EXPECT_EQ(TempFolder::Read(b), "new");
    // The rename moves rather than copies, so a second rename from a has nothing to move.
    EXPECT_FALSE(platform.FileExists(a));
    EXPECT_FALSE(platform.RenameFile(a, b));

    folder.Write("a.tmp");
    // ListFolder returns bare names, not paths, in no defined order, hence the sort.
    StringList names = platform.ListFolder(folder.Path());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (StringList{"a.tmp", "b.jsa"}));
    // A missing folder gives an empty list rather than an error.
    EXPECT_TRUE(platform.ListFolder(folder.Path() + "missing\\").empty());

    EXPECT_TRUE(platform.RemoveFile(a));
    EXPECT_FALSE(platform.RemoveFile(a));
    // Made read-only again so RemoveFile is shown to delete a read-only file too.
    SetFileAttributesA(b.c_str(), FILE_ATTRIBUTE_READONLY);
    EXPECT_TRUE(platform.RemoveFile(b));
    EXPECT_TRUE(platform.ListFolder(folder.Path()).empty());
}

// Keeps the pieces a read hands over.
struct Collected : FilePieces {
    std::string bytes;
    int pieces = 0;
    // Returning true asks for the next piece; pieces counts the calls.
    bool Take(const char* data, std::size_t size) override
    {
        bytes.append(data, size);
        ++pieces;
        return true;
    }
};

TEST(WinCacheFiles, ReadFileInPiecesHandsOverTheWholeFile)
{
    TempFolder folder;
    WinPlatform platform(GetModuleHandleA(nullptr));
    // A little over 2 MiB, with bytes varying both per byte and per 4096-byte block, so reordered,
    // repeated or lost pieces change the result.
    std::string content(2 * 1024 * 1024 + 123, '\0');
    for (std::size_t i = 0; i < content.size(); ++i)
        content[i] = static_cast<char>(i * 7 + i / 4096);
    const std::string path = folder.Write("archive.jsa", content);
    Collected read;
    ASSERT_TRUE(platform.ReadFileInPieces(path, read));
    EXPECT_EQ(read.bytes, content);
    // More than one piece proves the file is handed over in several chunks.
    EXPECT_GT(read.pieces, 1);
    Collected nothing;
    EXPECT_FALSE(platform.ReadFileInPieces(folder.Path() + "missing", nothing));
    folder.Write("sub\\x");
    EXPECT_FALSE(platform.ReadFileInPieces(folder.Path() + "sub", nothing));
    // An empty file succeeds without any call to Take.
    EXPECT_TRUE(platform.ReadFileInPieces(folder.Write("empty"), nothing));
    EXPECT_EQ(nothing.pieces, 0);
}

TEST(WinCacheFiles, FileStatusFreeSpaceAndProcess)
{
    TempFolder folder;
    WinPlatform platform(GetModuleHandleA(nullptr));
    const std::string path = folder.Write("app.jar", "12345");
    Platform::FileInfo info;
    ASSERT_TRUE(platform.FileStatus(path, info));
    EXPECT_EQ(info.size, 5u);
    EXPECT_FALSE(info.folder);
    // Kept to compare with after the write time is changed below.
    const std::uint64_t modified = info.modified;
    {
        // FILE_WRITE_ATTRIBUTES is the access SetFileTime needs; share mode 0 keeps others out
        // while the time is set.
        HANDLE file = CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        // Only the last-write time is set; creation and access times are passed as nullptr and
        // left alone.
        FILETIME old = {0x12345678, 0x01c00000};
        SetFileTime(file, nullptr, nullptr, &old);
        CloseHandle(file);
    }
    ASSERT_TRUE(platform.FileStatus(path, info));
    EXPECT_NE(info.modified, modified);
    ASSERT_TRUE(platform.FileStatus(folder.Path(), info));
    EXPECT_TRUE(info.folder);
    EXPECT_FALSE(platform.FileStatus(folder.Path() + "missing", info));

    std::uint64_t bytes = 0;
    ASSERT_TRUE(platform.FreeSpace(folder.Path(), bytes));
    EXPECT_GT(bytes, 0u);
    EXPECT_FALSE(platform.FreeSpace(folder.Path() + "missing\\", bytes));

    EXPECT_EQ(platform.ProcessId(), GetCurrentProcessId());
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    // FILETIME counts 100-nanosecond ticks since 1601; dividing by 10^7 gives seconds, and
    // subtracting 11644473600 moves the origin to 1970, the epoch CurrentTime is compared in.
    const std::uint64_t ticks = (std::uint64_t(now.dwHighDateTime) << 32) | now.dwLowDateTime;
    // The difference is unsigned, so this passes only when CurrentTime is at most 2 seconds ahead;
    // a smaller value would wrap to a huge number.
    EXPECT_LE(platform.CurrentTime() - (ticks / 10000000u - 11644473600u), 2u);
}

TEST(WinCacheFiles, WhatTheUserMadeIsPrivate)
{
    TempFolder folder;
    WinPlatform platform(GetModuleHandleA(nullptr));
    const std::string file = folder.Write("a.jsa", "x");
    // IsPrivate puts its reason here when it cannot confirm a path; it is printed when a check
    // fails.
    std::string doubt;
    EXPECT_TRUE(platform.IsPrivate(folder.Path(), doubt)) << doubt;
    EXPECT_TRUE(platform.IsPrivate(file, doubt)) << doubt;
    doubt.clear();
    EXPECT_FALSE(platform.IsPrivate(folder.Path() + "missing", doubt));
    // The reason is the path followed by " cannot be examined".
    EXPECT_EQ(doubt, folder.Path() + "missing cannot be examined");
}

}  // namespace
