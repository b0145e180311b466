/*
 * Tests PosixPlatform against the real file system, environment and dynamic loader, each test
 * working in a TempDir of its own and restoring changed variables with ScopedVariable. The cases
 * cover paths derived from the executable, reading and rewriting INI files, runtime folders listed
 * under configured roots, the machine of real libraries, and the cache-file operations, whose
 * checks on links, pipes, modes and owners are probed with planted files. MakePlatform builds a
 * platform from a fixed one-entry argv and optional runtime roots. Sources checks the shape every
 * listed runtime must have before returning their folders.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "jre/ExecutableHeader.h"
#include "launcher/Configuration.h"
#include "launcher/Launcher.h"
#include "launcher/posix/PosixPlatform.h"
#include "PosixTestSupport.h"

namespace {

// Writes in binary mode, and operator<< writes the string's full size, so a text holding NUL bytes
// reaches the file whole; a failed write is noticed only by the later checks.
void WriteText(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

// Copies the whole file through rdbuf; a missing or empty file gives an empty string.
std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The name and argv are static so they stay valid for any platform built here, whatever it keeps
// of them; the count 1 covers only the program name.
PosixPlatform MakePlatform(std::vector<RuntimeRoot> roots = {})
{
    static char name[] = "launcher";
    static char* argv[] = {name, nullptr};
    return PosixPlatform(1, argv, std::move(roots));
}

// The configuration path is the executable's path with its last extension replaced by .ini, or
// with .ini added when there is none. Only a dot inside the file name counts (tools.old is a
// folder), and a leading dot as in .hidden starts no extension. A path ending in a slash names no
// file and gives false.
TEST(PosixPaths, ConfigurationFileBesideTheExecutable)
{
    const struct {
        const char* module;
        const char* ini;
    } cases[] = {
        {"/opt/app/viewer", "/opt/app/viewer.ini"},
        {"/opt/app/viewer.bin", "/opt/app/viewer.ini"},
        {"/opt/app/viewer.x.y", "/opt/app/viewer.x.ini"},
        {"/opt/tools.old/launcher", "/opt/tools.old/launcher.ini"},
        {"/opt/app/.hidden", "/opt/app/.hidden.ini"},
    };
    PosixPlatform platform = MakePlatform();
    for (const auto& c : cases) {
        std::string ini;
        ASSERT_TRUE(platform.ConfigurationPath(c.module, ini)) << c.module;
        EXPECT_EQ(ini, c.ini) << c.module;
    }
    std::string ini;
    EXPECT_FALSE(platform.ConfigurationPath("/opt/app/", ini));
}

// ModulePath must be the absolute path of the running test binary, linux_unit_tests, not argv[0],
// which MakePlatform sets to launcher.
TEST(PosixPaths, ModulePathIsThisExecutable)
{
    PosixPlatform platform = MakePlatform();
    std::string path;
    long error = 0;
    ASSERT_TRUE(platform.ModulePath(path, error));
    EXPECT_EQ(path.substr(path.rfind('/') + 1), "linux_unit_tests");
    EXPECT_EQ(path[0], '/');
}

// Arguments after argv[0] come back unchanged: the empty one stays, spaces and quotes are neither
// split nor stripped, and UTF-8 bytes pass through; argv[0] itself is left out.
TEST(PosixPaths, ArgumentsAreTakenAsGiven)
{
    char a0[] = "/x/launcher", a1[] = "", a2[] = "two words", a3[] = "\"q\"", a4[] = "\xc3\xa9";
    char* argv[] = {a0, a1, a2, a3, a4, nullptr};
    PosixPlatform platform(5, argv, {});
    EXPECT_EQ(platform.ProgramArguments(), (StringList{"", "two words", "\"q\"", "\xc3\xa9"}));
}

// ReadProfileString copies at most size minus one characters, ends them with a NUL and returns how
// many it copied. A 300-character value into 256 bytes gives 255; a 3-character value fits a
// 4-byte buffer exactly; into 3 bytes it gives ab and 2. A missing key gives 0 and an empty
// string, and a missing file gives 0.
TEST(PosixIni, ReadFollowsTheProfileBufferContract)
{
    TempDir dir;
    const std::string ini = dir.Path() + "/app.ini";
    WriteText(ini, "[S]\nk=" + std::string(300, 'v') + "\nshort=abc\n");
    PosixPlatform platform = MakePlatform();

    char buffer[256];
    EXPECT_EQ(platform.ReadProfileString("S", "k", buffer, sizeof buffer, ini), 255u);
    EXPECT_EQ(std::string(buffer), std::string(255, 'v'));
    EXPECT_EQ(platform.ReadProfileString("S", "short", buffer, 4, ini), 3u);  // fills exactly
    EXPECT_EQ(platform.ReadProfileString("S", "short", buffer, 3, ini), 2u);
    EXPECT_STREQ(buffer, "ab");
    EXPECT_EQ(platform.ReadProfileString("S", "none", buffer, sizeof buffer, ini), 0u);
    EXPECT_STREQ(buffer, "");
    EXPECT_EQ(platform.ReadProfileString("S", "k", buffer, sizeof buffer, dir.Path() + "/no.ini"),
              0u);
    // The growing reader gets the whole value.
    EXPECT_EQ(ReadIniString(platform, ini, "S", "k"), std::string(300, 'v'));
}

// The new key is added at the end of its existing section, the file keeps its mode 0600, and the
// folder ends with only this one file, so nothing used while replacing it stays behind.
TEST(PosixIni, WriteReplacesTheFileAndKeepsItsMode)
{
    TempDir dir;
    const std::string ini = dir.Path() + "/app.ini";
    WriteText(ini, "[Java Runtime Environment]\nMain Class=M\n");
    chmod(ini.c_str(), 0600);
    PosixPlatform platform = MakePlatform();

    ASSERT_TRUE(platform.WriteProfileString("Java Runtime Environment", "JRE Path", "/j/", ini));
    EXPECT_EQ(ReadText(ini), "[Java Runtime Environment]\nMain Class=M\nJRE Path=/j/\n");
    struct stat info;
    ASSERT_EQ(stat(ini.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    // No temporary file is left behind.
    EXPECT_EQ(std::system(("test $(ls -A '" + dir.Path() + "' | wc -l) -eq 1").c_str()), 0);
}

// A missing file is created holding just the section header and the key. Writing through a
// symbolic link changes the target's contents and leaves the link in place as a link.
TEST(PosixIni, WriteCreatesAMissingFileAndFollowsLinks)
{
    TempDir dir;
    PosixPlatform platform = MakePlatform();
    const std::string ini = dir.Path() + "/new.ini";
    ASSERT_TRUE(platform.WriteProfileString("Java Runtime Environment", "JRE Path", "/j/", ini));
    EXPECT_EQ(ReadText(ini), "[Java Runtime Environment]\nJRE Path=/j/\n");

    const std::string link = dir.Path() + "/link.ini";
    ASSERT_EQ(symlink(ini.c_str(), link.c_str()), 0);
    ASSERT_TRUE(platform.WriteProfileString("Java Runtime Environment", "JRE Path", "/k/", link));
    struct stat info;
    ASSERT_EQ(lstat(link.c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));
    EXPECT_EQ(ReadText(ini), "[Java Runtime Environment]\nJRE Path=/k/\n");
}

// Two failures: a parent folder that does not exist, and a value with a newline in it. Neither may
// create the file or leave anything else in the folder.
TEST(PosixIni, WriteFailsWithoutTouchingAnything)
{
    TempDir dir;
    PosixPlatform platform = MakePlatform();
    EXPECT_FALSE(platform.WriteProfileString("S", "k", "v", dir.Path() + "/missing/app.ini"));
    const std::string ini = dir.Path() + "/app.ini";
    EXPECT_FALSE(platform.WriteProfileString("S", "k", "a\nb", ini));
    EXPECT_FALSE(platform.FileExists(ini));
    // Nothing left behind in the folder either.
    EXPECT_EQ(std::system(("test -z \"$(ls -A '" + dir.Path() + "')\"").c_str()), 0);
}

// Every listed runtime comes from a folder: source is its path, home is that path with a trailing
// slash, name is its last component, and the name is never taken as a version. EXPECT rather than
// ASSERT keeps collecting, so the list is still returned for comparison.
std::vector<std::string> Sources(PosixPlatform& platform)
{
    std::vector<std::string> sources;
    for (const InstalledRuntime& runtime : platform.InstalledRuntimes()) {
        EXPECT_TRUE(runtime.hasHome);
        EXPECT_FALSE(runtime.nameIsVersion);
        EXPECT_EQ(runtime.home, runtime.source + "/");
        EXPECT_EQ(runtime.source.substr(runtime.source.rfind('/') + 1), runtime.name);
        sources.push_back(runtime.source);
    }
    return sources;
}

// Roots are walked in the given order and each root's entries come in name order. Folders are
// kept, links to folders included (alias, jdk-linked); hidden entries, plain files and dangling
// links are dropped. A root with prefixes keeps only names starting with one of them, so
// vendor-tools is skipped; a missing root adds nothing, and a platform without roots lists
// nothing.
TEST(PosixRuntimes, EveryFolderUnderTheRootsInOrder)
{
    TempDir base;
    const std::string jvm = base.Path() + "/jvm";
    const std::string opt = base.Path() + "/opt";
    for (const std::string& folder :
         {jvm, jvm + "/jdk-b", jvm + "/jdk-a", jvm + "/.hidden", opt, opt + "/jdk-21",
          opt + "/java-11", opt + "/vendor-tools", base.Path() + "/elsewhere"})
        mkdir(folder.c_str(), 0755);
    WriteText(jvm + "/.jdk-a.jinfo", "");                        // a file, not a folder
    WriteText(jvm + "/release", "JAVA_VERSION=\"9\"\n");
    ASSERT_EQ(symlink("jdk-a", (jvm + "/alias").c_str()), 0);      // listed; the search merges it
    ASSERT_EQ(symlink("missing", (jvm + "/dangling").c_str()), 0);
    ASSERT_EQ(symlink((base.Path() + "/elsewhere").c_str(), (opt + "/jdk-linked").c_str()), 0);

    PosixPlatform platform =
        MakePlatform({{jvm, {}}, {base.Path() + "/none", {}}, {opt, {"jdk", "java"}}});
    EXPECT_EQ(Sources(platform),
              (std::vector<std::string>{jvm + "/alias", jvm + "/jdk-a", jvm + "/jdk-b",
                                        opt + "/java-11", opt + "/jdk-21", opt + "/jdk-linked"}));
    PosixPlatform none = MakePlatform();
    EXPECT_TRUE(none.InstalledRuntimes().empty());
}

// Without LAUNCHER_JVM_ROOT the roots are fixed system folders, /opt filtered by the jdk and java
// prefixes, and two folders under HOME. With it set, that one folder replaces all the others,
// whether HOME is unset or relative.
TEST(PosixRuntimes, DefaultRootsFollowTheEnvironment)
{
    // Renders each root as its folder followed by its prefixes with a star appended, e.g. /opt
    // jdk* java*, so the expectation reads as one list of strings.
    auto folders = [] {
        std::vector<std::string> list;
        for (const RuntimeRoot& r : PosixPlatform::DefaultRuntimeRoots()) {
            std::string text = r.folder;
            for (const std::string& prefix : r.prefixes)
                text += " " + prefix + "*";
            list.push_back(text);
        }
        return list;
    };

    {
        ScopedVariable root("LAUNCHER_JVM_ROOT", nullptr);
        ScopedVariable home("HOME", "/home/u");
        EXPECT_EQ(folders(),
                  (std::vector<std::string>{"/usr/lib/jvm", "/usr/java", "/opt jdk* java*",
                                            "/home/u/.sdkman/candidates/java", "/home/u/.jdks"}));
    }
    ScopedVariable root("LAUNCHER_JVM_ROOT", "/tmp/jvms");
    {
        ScopedVariable home("HOME", nullptr);
        EXPECT_EQ(folders(), (std::vector<std::string>{"/tmp/jvms"}));
    }
    ScopedVariable home("HOME", "relative");
    EXPECT_EQ(folders(), (std::vector<std::string>{"/tmp/jvms"}));
}

// SameFolder sees through links and ignores a trailing slash; paths that do not exist still match
// when they differ only in that slash, while letter case counts. IsAbsolutePath needs a leading
// slash, so an empty path is not absolute.
TEST(PosixRuntimes, OneFolderThroughItsLinks)
{
    TempDir dir;
    const std::string jdk = dir.Path() + "/java-17-openjdk-amd64";
    mkdir(jdk.c_str(), 0755);
    mkdir((dir.Path() + "/other").c_str(), 0755);
    const std::string alias = dir.Path() + "/java-1.17.0-openjdk-amd64";
    ASSERT_EQ(symlink("java-17-openjdk-amd64", alias.c_str()), 0);
    PosixPlatform platform = MakePlatform();
    EXPECT_TRUE(platform.SameFolder(jdk + "/", alias + "/"));
    EXPECT_TRUE(platform.SameFolder(jdk, jdk + "/"));
    EXPECT_FALSE(platform.SameFolder(jdk + "/", dir.Path() + "/other/"));
    EXPECT_TRUE(platform.SameFolder("/missing/a/", "/missing/a"));
    EXPECT_FALSE(platform.SameFolder("/missing/a/", "/missing/A/"));
    EXPECT_TRUE(platform.IsAbsolutePath("/usr/lib/jvm"));
    EXPECT_FALSE(platform.IsAbsolutePath("jdk-17"));
    EXPECT_FALSE(platform.IsAbsolutePath(""));
}

// The machine of real libraries: the JDK's own libjvm.so is this process's;
// a 32-bit library (the i386 C library that Wine's 32-bit part brings) is not.
TEST(PosixRuntimes, MachineOfRealLibraries)
{
    PosixPlatform platform = MakePlatform();
    const char* jdk = std::getenv("JDK_HOME");
    // JDK_HOME, when set and not empty, names the JDK to read; otherwise a fixed amd64 JDK path is
    // used.
    const std::string home = jdk && *jdk ? jdk : "/usr/lib/jvm/java-17-openjdk-amd64";
    const std::string libjvm = home + "/lib/server/libjvm.so";
    std::string head;
    ASSERT_TRUE(platform.ReadFileBytes(libjvm, kExecutableHeadSize, head)) << libjvm;
    const ExecutableMachine own = ReadExecutableMachine(head);
    EXPECT_EQ(own.format, ExecutableMachine::kElf);
    // Both the machine number and the ELF width are compared with LibraryMachine, and the pair
    // must not count as another machine.
    EXPECT_EQ(own.machine, platform.LibraryMachine().machine);
    EXPECT_EQ(own.elfBits, platform.LibraryMachine().elfBits);
    EXPECT_FALSE(IsOtherMachine(own, platform.LibraryMachine()));

    const std::string i386 = "/usr/lib/i386-linux-gnu/libc.so.6";
    // A missing library fails the test with a hint instead of skipping it.
    ASSERT_TRUE(platform.ReadFileBytes(i386, kExecutableHeadSize, head))
        << i386 << " is missing: scripts/setup.sh installs it";
    const ExecutableMachine other = ReadExecutableMachine(head);
    EXPECT_EQ(MachineName(other), "i386");
    EXPECT_TRUE(IsOtherMachine(other, platform.LibraryMachine()));
}

// On failure OpenLibrary and FindSymbol fill error with the loader's text, which names the library
// or symbol asked for. libc.so.6 is found by name through the loader's search; it has strlen but
// not the JVM's entry point.
TEST(PosixLibraries, ErrorTextsComeFromTheLoader)
{
    PosixPlatform platform = MakePlatform();
    std::string error;
    EXPECT_EQ(platform.OpenLibrary("/nonexistent/libjvm.so", error), nullptr);
    EXPECT_NE(error.find("/nonexistent/libjvm.so"), std::string::npos) << error;

    error.clear();
    void* self = platform.OpenLibrary("libc.so.6", error);
    ASSERT_NE(self, nullptr) << error;
    EXPECT_NE(platform.FindSymbol(self, "strlen", error), nullptr);
    EXPECT_EQ(platform.FindSymbol(self, "JNI_CreateJavaVM", error), nullptr);
    EXPECT_NE(error.find("JNI_CreateJavaVM"), std::string::npos) << error;
}

// FileExists is true for folders as well as files.
TEST(PosixFiles, ProbeSeesFilesAndFolders)
{
    TempDir dir;
    WriteText(dir.Path() + "/f", "");
    PosixPlatform platform = MakePlatform();
    EXPECT_TRUE(platform.FileExists(dir.Path() + "/f"));
    EXPECT_TRUE(platform.FileExists(dir.Path()));
    EXPECT_FALSE(platform.FileExists(dir.Path() + "/g"));
}

// A limit of 5 gives exactly the first five bytes; a missing path or a folder makes the read fail.
TEST(PosixFiles, ReadFileBytesReadsAtMostTheLimit)
{
    TempDir dir;
    PosixPlatform platform = MakePlatform();
    // The length 22 is given so the string keeps the NUL at byte 17 and the tail after it; the
    // read must return all 22 bytes.
    const std::string content("JAVA_VERSION=\"17\"\0tail", 22);
    WriteText(dir.Path() + "/release", content);
    std::string bytes;
    ASSERT_TRUE(platform.ReadFileBytes(dir.Path() + "/release", 1 << 20, bytes));
    EXPECT_EQ(bytes, content);
    ASSERT_TRUE(platform.ReadFileBytes(dir.Path() + "/release", 5, bytes));
    EXPECT_EQ(bytes, "JAVA_");
    EXPECT_FALSE(platform.ReadFileBytes(dir.Path() + "/missing", 100, bytes));
    EXPECT_FALSE(platform.ReadFileBytes(dir.Path(), 100, bytes));  // a folder
}

// A range must lie wholly inside the 300000-byte file: 290000+10000 ends exactly at the end and is
// read, 123457+200000 runs past it and fails, and a zero-length read at the end succeeds with no
// bytes. On any failure bytes must be emptied, not left as stale.
TEST(PosixFiles, ReadFileRangeReadsExactlyThoseBytes)
{
    TempDir dir;
    PosixPlatform platform = MakePlatform();
    std::string content;
    // A repeating alphabet ties each byte to its offset modulo 26, so a read from the wrong
    // position shows as a mismatch.
    for (int i = 0; i < 300000; ++i)
        content += static_cast<char>('a' + i % 26);
    WriteText(dir.Path() + "/app.jar", content);
    struct Case {
        std::uint64_t offset;
        std::size_t size;
        bool read;
    };
    for (const Case& c : {Case{0, 10, true}, Case{299990, 10, true}, Case{123457, 200000, false},
                          Case{290000, 10000, true}, Case{300000, 0, true}, Case{300000, 1, false},
                          Case{1ull << 40, 1, false}}) {
        std::string bytes = "stale";
        EXPECT_EQ(platform.ReadFileRange(dir.Path() + "/app.jar", c.offset, c.size, bytes), c.read)
            << c.offset << "+" << c.size;
        EXPECT_EQ(bytes, c.read ? content.substr(c.offset, c.size) : std::string());
    }
    std::string bytes;
    EXPECT_FALSE(platform.ReadFileRange(dir.Path() + "/missing", 0, 1, bytes));
    EXPECT_FALSE(platform.ReadFileRange(dir.Path(), 0, 1, bytes));  // a folder
}

// Each call adds to the end and the first creates the file; a missing parent folder makes it fail.
TEST(PosixFiles, AppendToFileCreatesAndAppends)
{
    TempDir dir;
    PosixPlatform platform = MakePlatform();
    const std::string path = dir.Path() + "/trace.txt";
    EXPECT_TRUE(platform.AppendToFile(path, "one\n"));
    EXPECT_TRUE(platform.AppendToFile(path, "two\n"));
    EXPECT_EQ(ReadText(path), "one\ntwo\n");
    EXPECT_FALSE(platform.AppendToFile(dir.Path() + "/missing/trace.txt", "x"));
}

// An empty value counts as set, so EnvironmentValue tells empty from unset. SetEnvironmentValue
// changes the real process environment, as getenv confirms, and the variable is removed at the end
// so other tests never see it.
TEST(PosixEnvironment, ReadsAndSetsTheProcessEnvironment)
{
    PosixPlatform platform = MakePlatform();
    unsetenv("LAUNCHER_TEST_VALUE");
    std::string value;
    EXPECT_FALSE(platform.EnvironmentValue("LAUNCHER_TEST_VALUE", value));
    ASSERT_TRUE(platform.SetEnvironmentValue("LAUNCHER_TEST_VALUE", ""));
    ASSERT_TRUE(platform.EnvironmentValue("LAUNCHER_TEST_VALUE", value));
    EXPECT_EQ(value, "");
    ASSERT_TRUE(platform.SetEnvironmentValue("LAUNCHER_TEST_VALUE", "/opt/app"));
    ASSERT_TRUE(platform.EnvironmentValue("LAUNCHER_TEST_VALUE", value));
    EXPECT_EQ(value, "/opt/app");
    EXPECT_STREQ(std::getenv("LAUNCHER_TEST_VALUE"), "/opt/app");
    unsetenv("LAUNCHER_TEST_VALUE");
}

// Sets or clears a variable for one test and puts it back afterwards.
TEST(PosixCacheFiles, UserCacheFolderFollowsTheXdgBaseDirectories)
{
    // XDG_CACHE_HOME is used when absolute, with one trailing slash; a relative or empty value
    // falls back to HOME plus .cache/, e.g. /home/u/ gives /home/u/.cache/. Without HOME, or with
    // an empty one, there is no folder.
    const struct {
        const char* xdg;
        const char* home;
        bool found;
        const char* folder;
    } cases[] = {
        {"/var/cache/u", "/home/u", true, "/var/cache/u/"},
        {"/var/cache/u/", "/home/u", true, "/var/cache/u/"},
        {"relative/cache", "/home/u", true, "/home/u/.cache/"},  // not absolute: ignored
        {"", "/home/u/", true, "/home/u/.cache/"},
        {nullptr, "/home/u", true, "/home/u/.cache/"},
        {nullptr, nullptr, false, ""},
        {nullptr, "", false, ""},
    };
    PosixPlatform platform = MakePlatform();
    for (const auto& c : cases) {
        ScopedVariable xdg("XDG_CACHE_HOME", c.xdg);
        ScopedVariable home("HOME", c.home);
        std::string folder;
        EXPECT_EQ(platform.UserCacheFolder(folder), c.found) << (c.xdg ? c.xdg : "(unset)");
        if (c.found) {
            EXPECT_EQ(folder, c.folder);
        }
    }
}

// CreateFolder makes the missing parents too, and the folder must end with mode 0700. A folder
// already there is success; a file at the path, or a file in the place of a parent, fails.
TEST(PosixCacheFiles, CreateFolderMakesTheMissingParentsForTheUserAlone)
{
    TempDir dir;
    PosixPlatform platform = MakePlatform();
    const std::string nested = dir.Path() + "/cache/viewer/";
    ASSERT_TRUE(platform.CreateFolder(nested));
    struct stat info;
    ASSERT_EQ(stat(nested.c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_TRUE(platform.CreateFolder(nested));  // already there
    WriteText(dir.Path() + "/file", "");
    EXPECT_FALSE(platform.CreateFolder(dir.Path() + "/file"));
    EXPECT_FALSE(platform.CreateFolder(dir.Path() + "/file/viewer"));
}

// CreateNewFile writes only a file that does not exist yet and fails, leaving the old file
// untouched, if it does or if its parent is missing. RenameFile replaces a read-only target, since
// POSIX rename needs write access to the folder, not to the file; renaming a source that is gone
// fails.
TEST(PosixCacheFiles, NewFilesRenamesRemovalsAndListings)
{
    TempDir dir;
    PosixPlatform platform = MakePlatform();
    const std::string a = dir.Path() + "/a.tmp";
    const std::string b = dir.Path() + "/b.jsa";
    ASSERT_TRUE(platform.CreateNewFile(a, ""));
    EXPECT_EQ(ReadText(a), "");
    EXPECT_FALSE(platform.CreateNewFile(a, "x"));  // exists: never taken over
    EXPECT_EQ(ReadText(a), "");
    EXPECT_FALSE(platform.CreateNewFile(dir.Path() + "/missing/a.tmp", ""));
    ASSERT_TRUE(platform.CreateNewFile(dir.Path() + "/record", "key 1\n"));
    EXPECT_EQ(ReadText(dir.Path() + "/record"), "key 1\n");
    ASSERT_TRUE(platform.RemoveFile(dir.Path() + "/record"));

    WriteText(a, "new");
    WriteText(b, "old");
    chmod(b.c_str(), 0444);  // as the runtime leaves its archives
    ASSERT_TRUE(platform.RenameFile(a, b));
    EXPECT_EQ(ReadText(b), "new");
    EXPECT_FALSE(platform.FileExists(a));
    EXPECT_FALSE(platform.RenameFile(a, b));

    WriteText(a, "");
    // The test sorts the names before comparing; ListFolder gives bare names and an empty list for
    // a missing folder.
    StringList names = platform.ListFolder(dir.Path());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (StringList{"a.tmp", "b.jsa"}));
    EXPECT_TRUE(platform.ListFolder(dir.Path() + "/missing").empty());

    EXPECT_TRUE(platform.RemoveFile(a));
    // The second removal fails because the file is gone.
    EXPECT_FALSE(platform.RemoveFile(a));
    EXPECT_EQ(platform.ListFolder(dir.Path()), StringList{"b.jsa"});
}

// Keeps the pieces a read hands over.
struct Collected : FilePieces {
    std::string bytes;
    int pieces = 0;
    // Always accepts; pieces counts the calls so a test can see the file came in more than one.
    bool Take(const char* data, std::size_t size) override
    {
        bytes.append(data, size);
        ++pieces;
        return true;
    }
};

// A file of 2 MiB plus 123 bytes must come back whole and in more than one piece. An empty file
// succeeds with no pieces; a missing path or a folder fails.
TEST(PosixCacheFiles, ReadFileInPiecesHandsOverTheWholeFile)
{
    TempDir dir;
    PosixPlatform platform = MakePlatform();
    std::string content(2 * 1024 * 1024 + 123, '\0');
    for (std::size_t i = 0; i < content.size(); ++i)
        content[i] = static_cast<char>(i * 7 + i / 4096);
    WriteText(dir.Path() + "/archive.jsa", content);
    Collected read;
    ASSERT_TRUE(platform.ReadFileInPieces(dir.Path() + "/archive.jsa", read));
    EXPECT_EQ(read.bytes, content);
    EXPECT_GT(read.pieces, 1);
    Collected nothing;
    EXPECT_FALSE(platform.ReadFileInPieces(dir.Path() + "/missing", nothing));
    EXPECT_FALSE(platform.ReadFileInPieces(dir.Path(), nothing));
    WriteText(dir.Path() + "/empty", "");
    EXPECT_TRUE(platform.ReadFileInPieces(dir.Path() + "/empty", nothing));
    EXPECT_EQ(nothing.pieces, 0);
}

// CreateNewFile must not write through a symbolic link at its path, whether the link points at a
// file or at nothing: the linked file keeps its contents and the dangling target is never created.
TEST(PosixCacheFiles, PlantedLinksAndPipesNeitherRedirectNorHang)
{
    TempDir dir;
    PosixPlatform platform = MakePlatform();
    const std::string victim = dir.Path() + "/victim";
    WriteText(victim, "mine");
    const std::string link = dir.Path() + "/x.record.tmp";
    const std::string dangling = dir.Path() + "/y.record.tmp";
    ASSERT_EQ(symlink(victim.c_str(), link.c_str()), 0);
    ASSERT_EQ(symlink((dir.Path() + "/made-through-the-link").c_str(), dangling.c_str()), 0);
    EXPECT_FALSE(platform.CreateNewFile(link, "key 1\n"));
    EXPECT_FALSE(platform.CreateNewFile(dangling, "key 1\n"));
    EXPECT_EQ(ReadText(victim), "mine");
    EXPECT_FALSE(platform.FileExists(dir.Path() + "/made-through-the-link"));

    // A pipe named like a record: read as no file, at once.
    const std::string pipe = dir.Path() + "/z.record";
    // Opening a FIFO for reading normally blocks until a writer opens it; both reads must return
    // false without waiting.
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    Collected nothing;
    EXPECT_FALSE(platform.ReadFileInPieces(pipe, nothing));
    std::string bytes;
    EXPECT_FALSE(platform.ReadFileBytes(pipe, 4096, bytes));
}

// A file readable by others (0644) still counts as private: only who can change a path matters.
// The reason for a refusal goes into doubt and names the path.
TEST(PosixCacheFiles, OnlyWhatTheUserAloneCanChangeIsPrivate)
{
    TempDir dir;
    PosixPlatform platform = MakePlatform();
    const std::string folder = dir.Path() + "/cache/viewer/";
    ASSERT_TRUE(platform.CreateFolder(folder));
    const std::string file = folder + "a.jsa";
    WriteText(file, "x");
    chmod(file.c_str(), 0644);
    std::string doubt;
    EXPECT_TRUE(platform.IsPrivate(folder, doubt)) << doubt;
    EXPECT_TRUE(platform.IsPrivate(file, doubt)) << doubt;

    const std::string link = folder + "b.jsa";
    ASSERT_EQ(symlink(file.c_str(), link.c_str()), 0);
    const std::string pipe = folder + "c.record";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    const std::string shared = folder + "d.jsa";
    WriteText(shared, "x");
    chmod(shared.c_str(), 0664);
    // Refusals caused by the path itself: a link even to a private file, something neither file
    // nor folder, a group-writable file, and a path that cannot be examined.
    const struct {
        std::string path;
        std::string doubt;
    } cases[] = {
        {link, link + " is a symbolic link"},
        {pipe, pipe + " is neither a file nor a folder"},
        {shared, shared + " can be written by others"},
        {folder + "missing", folder + "missing cannot be examined"},
    };
    for (const auto& c : cases) {
        doubt.clear();
        EXPECT_FALSE(platform.IsPrivate(c.path, doubt)) << c.path;
        EXPECT_EQ(doubt, c.doubt);
    }

    // A folder above it that others can write in: they could put another
    // folder in the cache's place.
    const std::string above = dir.Path() + "/cache";
    // The cache's parent made writable by all makes the file two levels below refused, and the
    // reason names that parent.
    chmod(above.c_str(), 0777);
    doubt.clear();
    EXPECT_FALSE(platform.IsPrivate(file, doubt));
    EXPECT_EQ(doubt, above + " can be written by others");
    chmod(above.c_str(), 01777);  // sticky, as /tmp: entries stay their owners'
    doubt.clear();
    EXPECT_TRUE(platform.IsPrivate(file, doubt)) << doubt;
    // Each mode is put back so the next case sees only its own change.
    chmod(above.c_str(), 0700);

    // Group write on the folder itself is enough to refuse it; the reason names it without its
    // trailing slash.
    chmod(folder.c_str(), 0770);
    doubt.clear();
    EXPECT_FALSE(platform.IsPrivate(folder, doubt));
    EXPECT_EQ(doubt, dir.Path() + "/cache/viewer can be written by others");
    chmod(folder.c_str(), 0700);

    // Another user's: only root can make one.
    if (geteuid() == 0) {
        ASSERT_EQ(chown(file.c_str(), 65534, 65534), 0);
        doubt.clear();
        EXPECT_FALSE(platform.IsPrivate(file, doubt));
        EXPECT_EQ(doubt, file + " belongs to user 65534, not to user 0");
        // Owners are checked up the path as well: giving only the parent to another user makes the
        // folder below it refused.
        ASSERT_EQ(chown(above.c_str(), 65534, 65534), 0);
        doubt.clear();
        EXPECT_FALSE(platform.IsPrivate(folder, doubt));
        EXPECT_EQ(doubt, above + " belongs to user 65534, not to user 0");
    }
}

// FileStatus gives the size, whether the path is a folder, and a modification time that changes
// when utime sets another; a missing path fails. FreeSpace is positive for an existing folder and
// fails for a missing one. CurrentTime counts seconds as time() does, at most two later than the
// value read here.
TEST(PosixCacheFiles, FileStatusFreeSpaceAndProcess)
{
    TempDir dir;
    PosixPlatform platform = MakePlatform();
    const std::string path = dir.Path() + "/app.jar";
    WriteText(path, "12345");
    Platform::FileInfo info;
    ASSERT_TRUE(platform.FileStatus(path, info));
    EXPECT_EQ(info.size, 5u);
    EXPECT_FALSE(info.folder);
    const std::uint64_t modified = info.modified;
    // A fixed past time, different from the fresh file's own.
    struct utimbuf times = {1000000000, 1000000000};
    ASSERT_EQ(utime(path.c_str(), &times), 0);
    ASSERT_TRUE(platform.FileStatus(path, info));
    EXPECT_NE(info.modified, modified);
    ASSERT_TRUE(platform.FileStatus(dir.Path(), info));
    EXPECT_TRUE(info.folder);
    EXPECT_FALSE(platform.FileStatus(dir.Path() + "/missing", info));

    std::uint64_t bytes = 0;
    ASSERT_TRUE(platform.FreeSpace(dir.Path(), bytes));
    EXPECT_GT(bytes, 0u);
    EXPECT_FALSE(platform.FreeSpace(dir.Path() + "/missing", bytes));

    EXPECT_EQ(platform.ProcessId(), static_cast<unsigned long>(getpid()));
    const std::uint64_t now = static_cast<std::uint64_t>(time(nullptr));
    EXPECT_LE(platform.CurrentTime() - now, 2u);
}

}  // namespace
