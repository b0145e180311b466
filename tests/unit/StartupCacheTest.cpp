// The startup cache's decisions over the fake platform (a test double: an
// in-memory file system that can be told to be full, unwritable or without
// a cache folder) and the fake processes (a test double that plays the
// builder's child, the runtime writing the archive). The real runtimes
// record, build and use archives in the Linux end-to-end tests.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>

#include "FakePlatform.h"
#include "FakeProcesses.h"
#include "jvm/CacheBuilder.h"
#include "jvm/StartupCache.h"
#include "launcher/Chars.h"
#include "launcher/Launcher.h"

namespace {

const char* const kJre = "Java Runtime Environment";
// Homes end in a separator; the files of a runtime below are built by appending to it.
const char* const kHome = "C:\\Java\\jdk17\\";
// Only its modification time is changed in these tests: a new time makes the archive no longer
// fit, as for a rebuilt runtime of one version.
const char* const kVmLibrary = "C:\\Java\\jdk17\\bin\\server\\jvm.dll";
// The folder the tests expect the archive and its side files in; making it shows up as an mkdir
// event.
const char* const kCacheFolder = "C:\\Users\\user\\AppData\\Local\\viewer\\";
// Two jars separated by ';'. Configured gives both contents, so both exist as files and neither is
// a folder.
const char* const kClassPath = "C:\\Apps\\Viewer\\viewer.jar;C:\\Apps\\Viewer\\lib.jar";
const char* const kTrace = "C:\\trace.txt";

// What the runtime writes: the header a static archive starts with, then
// its contents.
const std::string kArchiveBytes = std::string("\xa2\xab\x0b\xf0", 4) + "classes of the application";
// What it records: the classes the application loaded.
const std::string kClassList = "java/lang/Object id: 0\ncom/example/Viewer id: 1\n";

// Fixture over one fake platform and fake processes. Run drives a whole user start through Prepare
// and Commit, then the build. Build plays the background builder. Archive asks a throwaway
// launcher where the archive would be.
class StartupCacheTest : public ::testing::Test {
protected:
    // Every test starts from the configuration that records on its first run.
    void SetUp() override { platform = Configured(); }

    // Startup Cache true with a Java 17 home that has a release file, the VM library and
    // lib\modules, and a class path of two jars. With no archive yet, the cache records on the
    // first run.
    static FakePlatform Configured()
    {
        FakePlatform p;
        p.modulePath = "C:\\Apps\\Viewer\\viewer.exe";
        p.SetIni("Class Path", "Class Path", kClassPath);
        p.SetIni(kJre, "Main Class", "com.example.Viewer");
        p.SetIni(kJre, "Virtual Machine Parameters", "-Xmx256m");
        p.SetIni(kJre, "JRE Path", kHome);
        p.SetIni(kJre, "Startup Cache", "true");
        p.files.insert(kVmLibrary);
        p.fileContents[std::string(kHome) + "release"] = "JAVA_VERSION=\"17.0.15\"\n";
        p.fileContents[std::string(kHome) + "lib\\modules"] = "modules";
        p.fileContents["C:\\Apps\\Viewer\\viewer.jar"] = "jar";
        p.fileContents["C:\\Apps\\Viewer\\lib.jar"] = "jar";
        p.environment["LAUNCHER_TRACE"] = kTrace;
        return p;
    }

    // One run up to the VM's creation: configuration, lookup, then the
    // cache's decision. The options the cache added.
    StringList PrepareCache(Launcher& launcher)
    {
        // processes must be set before Prepare. Without it the cache cannot start a builder and
        // skips (see the last test).
        launcher.processes = &processes;
        EXPECT_TRUE(launcher.Prepare());
        // The option count before the cache's Prepare. The list returned holds only what the cache
        // appended after the configured options.
        const std::size_t configured = launcher.vmOptions.size();
        launcher.startupCache.Prepare(launcher);
        return StringList(launcher.vmOptions.begin() + static_cast<std::ptrdiff_t>(configured),
                          launcher.vmOptions.end());
    }

    // A whole run of the user's: what the cache did in it. When it
    // recorded, the builder it started runs, and its runtime writes
    // written.
    CacheMode Run(const std::string& written = kArchiveBytes)
    {
        CacheMode mode;
        {
            Launcher launcher(platform);
            PrepareCache(launcher);
            mode = launcher.startupCache.Mode();
            if (mode == CacheMode::Record)
                platform.fileContents[launcher.startupCache.Files().recording] = kClassList;
            // A non-null javaVm tells Commit the VM was created; without it the recording is
            // dropped and no builder starts.
            launcher.javaVm = &vm;  // as if created
            launcher.startupCache.Commit();
            // Cleared before the launcher is destroyed, since vm stands in for no real VM.
            launcher.javaVm = nullptr;
        }
        // The builder runs after the launcher is gone, as after the program ends.
        if (mode == CacheMode::Record)
            Build(written);
        return mode;
    }

    // Runs the builder the last run started; its runtime writes written
    // (nothing when gone).
    int Build(const std::string& written = kArchiveBytes, bool gone = false)
    {
        EXPECT_FALSE(processes.started.empty());
        const std::string role = processes.started.back().value;
        processes.child = [this, written, gone](const std::string&) {
            // Works the archive path out anew, from the platform as it is now.
            const std::string archive = Archive();
            if (!gone)
                platform.fileContents[archive.substr(0, archive.size() - 4) + ".4242.jsa.tmp"] = written;
        };
        const int code = RunCacheBuilder(platform, processes, role);
        // Reset after each builder run, so that a later user run in the same test is not kept
        // quiet too.
        platform.silent = false;
        return code;
    }

    // Works on a copy. The platform is saved and restored, so this extra Prepare leaves no files,
    // events or trace behind.
    std::string Archive()
    {
        FakePlatform saved = platform;
        Launcher launcher(platform);
        PrepareCache(launcher);
        const std::string archive = launcher.startupCache.Place().Archive();
        platform = saved;
        return archive;
    }

    // Only file system changes among the events: folders made, and files created, renamed or
    // removed.
    std::vector<std::string> FileEvents() const
    {
        std::vector<std::string> found;
        for (const std::string& event : platform.events) {
            for (const char* kind : {"mkdir ", "newfile ", "rename ", "remove "}) {
                if (event.rfind(kind, 0) == 0)
                    found.push_back(event);
            }
        }
        return found;
    }

    // The cache's own lines of the trace.
    std::string TraceText()
    {
        std::string lines;
        const std::string& all = platform.appendedFiles[kTrace];
        // Splits the trace at each newline. A last line without one runs to the end of the text.
        // Lines beginning with "cache: " are kept with their newline.
        for (std::string::size_type start = 0, end; start < all.size(); start = end + 1) {
            end = all.find('\n', start);
            if (end == std::string::npos)
                end = all.size() - 1;
            if (all.compare(start, 7, "cache: ") == 0)
                lines += all.substr(start, end - start + 1);
        }
        return lines;
    }

    FakePlatform platform;
    FakeProcesses processes;
    JavaVM vm{};  // stands for a VM that was created; never called
};

// Nothing below 13: feature 8 even in Use mode, and 12 even when recording or dumping. From 13,
// recording and use add sharing on auto with CDS logging off, and the dump reads the recorded
// class list into the temporary archive. From 24 the dump adds AOT class linking, and from 25 AOT
// logging is turned off too.
TEST(StartupCacheOptions, ByRuntimeVersionAndMode)
{
    CacheFiles files;
    files.archive = "C:\\cache\\java17-0a1b2c3d4e5f6a7b.jsa";
    files.recording = "C:\\cache\\java17-0a1b2c3d4e5f6a7b.4242.classlist.tmp";
    files.temporary = "C:\\cache\\java17-0a1b2c3d4e5f6a7b.4343.jsa.tmp";
    const std::string use = "-XX:SharedArchiveFile=" + files.archive;
    const std::string record = "-XX:DumpLoadedClassList=" + files.recording;
    const StringList dump = {"-Xshare:dump", "-XX:SharedClassListFile=" + files.recording,
                             "-XX:SharedArchiveFile=" + files.temporary};
    StringList linkedDump = dump;
    linkedDump.push_back("-XX:+AOTClassLinking");
    const struct {
        int feature;
        CacheMode mode;
        StringList options;
    } cases[] = {
        {8, CacheMode::Use, {}},
        {12, CacheMode::Record, {}},
        {12, CacheMode::Dump, {}},
        {13, CacheMode::Record, {record, "-Xshare:auto", "-Xlog:cds*=off"}},
        {13, CacheMode::Dump, dump},
        {17, CacheMode::Use, {use, "-Xshare:auto", "-Xlog:cds*=off"}},
        {17, CacheMode::Record, {record, "-Xshare:auto", "-Xlog:cds*=off"}},
        {17, CacheMode::Dump, dump},
        {17, CacheMode::None, {}},
        {23, CacheMode::Dump, dump},
        {24, CacheMode::Record, {record, "-Xshare:auto", "-Xlog:cds*=off"}},
        {24, CacheMode::Dump, linkedDump},
        {25, CacheMode::Use, {use, "-Xshare:auto", "-Xlog:cds*=off", "-Xlog:aot*=off"}},
        {25, CacheMode::Record, {record, "-Xshare:auto", "-Xlog:cds*=off", "-Xlog:aot*=off"}},
        {26, CacheMode::Dump, linkedDump},
    };
    for (const auto& c : cases) {
        // Every mode at feature 17 is covered, None included, which adds nothing.
        EXPECT_EQ(StartupCacheOptions(c.feature, c.mode, files), c.options)
            << c.feature << " " << static_cast<int>(c.mode);
    }
}

// Only the first number counts, except that 1.x gives x: 1.8.0_392 is 8 and 1.7 is 7, while a lone
// 1 stays 1. A suffix such as -ea or +13 is ignored, and text without a leading number gives 0.
TEST(StartupCacheOptions, FeatureReleaseOfJavaVersion)
{
    const struct {
        const char* text;
        int feature;
    } cases[] = {
        {"17.0.15", 17}, {"1.8.0_392", 8}, {"1.7", 7},   {"13", 13}, {"25-ea", 25},
        {"21.0.2+13", 21}, {"1", 1},       {"", 0},      {"ea", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(JavaFeatureVersion(c.text), c.feature) << c.text;
}

TEST(StartupCacheChecks, ChecksumAndArchiveHeader)
{
    const std::string bytes = kArchiveBytes + std::string(100, 'x');
    std::string changed = bytes;
    // One flipped bit, one byte fewer, or eight zero bytes more must each change the value. The
    // last shows that the length counts, not only the bytes that differ.
    changed[50] ^= 0x01;
    EXPECT_NE(ContentChecksum(changed), ContentChecksum(bytes));
    EXPECT_NE(ContentChecksum(bytes.substr(0, bytes.size() - 1)), ContentChecksum(bytes));
    EXPECT_NE(ContentChecksum(bytes + std::string(8, '\0')), ContentChecksum(bytes));
    // Cut into pieces anywhere, the same bytes give the same value.
    for (std::size_t piece : {1u, 3u, 7u, 8u, 9u, 64u}) {
        Checksum checksum;
        // Feeds pieces of size piece. The last piece is shorter when piece does not divide the
        // length.
        for (std::size_t at = 0; at < bytes.size(); at += piece)
            checksum.Add(bytes.data() + at, std::min(piece, bytes.size() - at));
        EXPECT_EQ(checksum.Value(), ContentChecksum(bytes)) << piece;
    }

    // Names take the lowest 32 bits (8 hex digits): each of them depends on
    // every byte, wherever it stands in its 8-byte word. The homes of two
    // runtimes of one version that once shared a name, the second pair of
    // a user named robert.
    const char* const collided[][2] = {
        {"/opt/a/jdk-17/", "/opt/b/jdk-17/"},
        {"/home/robert/.sdkman/candidates/java/17.0.9-tem/",
         "/home/robert/.sdkman/candidates/java/17.0.9-amz/"},
    };
    for (const auto& pair : collided) {
        EXPECT_NE(HexText(ContentChecksum(std::string(pair[0]) + "\n17.0.9"), 8),
                  HexText(ContentChecksum(std::string(pair[1]) + "\n17.0.9"), 8))
            << pair[0];
    }
    // Flipping the lowest bit of each character in turn must change both the low and the high 32
    // bits of the value.
    const std::string text = "C:\\Java\\jdk-17.0.9\\\n17.0.9";
    for (std::size_t at = 0; at < text.size(); ++at) {
        std::string other = text;
        other[at] ^= 0x01;
        const std::uint64_t a = ContentChecksum(text);
        const std::uint64_t b = ContentChecksum(other);
        EXPECT_NE(a & 0xffffffffu, b & 0xffffffffu) << at;
        EXPECT_NE(a >> 32, b >> 32) << at;
    }

    // The header must be present and be the static one. Empty text, a zero-filled file and the
    // four header bytes alone are all refused.
    EXPECT_TRUE(IsStaticArchive(kArchiveBytes));
    EXPECT_FALSE(IsStaticArchive(""));
    EXPECT_FALSE(IsStaticArchive(std::string(4096, '\0')));  // header never written
    EXPECT_FALSE(IsStaticArchive(kArchiveBytes.substr(0, 4)));
    // A dynamic archive is not what the builder asked for.
    EXPECT_FALSE(IsStaticArchive(std::string("\xa8\xab\x0b\xf0", 4) + "classes"));
}

// Any value but lowercase true, and a missing key, leave the options as configured: the class path
// option, then the parameters. There is no exit hook and no file change, and one trace line gives
// the reason.
TEST_F(StartupCacheTest, AnythingButTrueLeavesTheLaunchAsItWas)
{
    const std::initializer_list<const char*> values = {"", "TRUE", "True", "yes", "1", nullptr};
    for (const char* value : values) {
        SCOPED_TRACE(value ? value : "(missing)");
        platform = Configured();
        if (value)
            platform.SetIni(kJre, "Startup Cache", value);
        else
            platform.ini.begin()->second[kJre].erase("Startup Cache");
        Launcher launcher(platform);
        // Run after setting processes, so the skip here is due to the value, not to a missing
        // builder.
        EXPECT_TRUE(PrepareCache(launcher).empty());
        EXPECT_EQ(launcher.vmOptions,
                  (StringList{std::string("-Djava.class.path=") + kClassPath, "-Xmx256m"}));
        EXPECT_EQ(launcher.vmExitHook, nullptr);
        EXPECT_EQ(launcher.startupCache.Mode(), CacheMode::None);
        launcher.startupCache.Commit();
        EXPECT_TRUE(FileEvents().empty());
        EXPECT_EQ(TraceText(), "cache: off (\"Startup Cache\" is not \"true\")\n");
    }
}

// One full cycle. A first run records and starts a builder when the program ends. The builder
// dumps the archive and removes the recording. The next run uses the archive and builds nothing.
TEST_F(StartupCacheTest, TheFirstRunRecordsABuilderMakesTheArchiveAndTheNextRunUsesIt)
{
    std::string archive;
    std::string recording;
    std::string key;
    {
        Launcher launcher(platform);
        const StringList options = PrepareCache(launcher);
        ASSERT_EQ(launcher.startupCache.Mode(), CacheMode::Record);
        archive = launcher.startupCache.Place().Archive();
        recording = launcher.startupCache.Files().recording;
        key = launcher.startupCache.Place().key;
        // The name is java, the feature release, a dash and 16 lowercase hex digits, then .jsa in
        // the user's cache folder.
        const std::regex name(R"(C:\\Users\\user\\AppData\\Local\\viewer\\java17-[0-9a-f]{16}\.jsa)");
        EXPECT_TRUE(std::regex_match(archive, name)) << archive;
        // The recording shares the archive's stem, with this process's id 4242 and .classlist.tmp
        // in place of .jsa.
        EXPECT_EQ(recording, archive.substr(0, archive.size() - 4) + ".4242.classlist.tmp");
        // After the configured options; the runtime records to a name of
        // this process's own, which exists already as proof the folder
        // takes files.
        EXPECT_EQ(options, (StringList{"-XX:DumpLoadedClassList=" + recording, "-Xshare:auto",
                                       "-Xlog:cds*=off"}));
        EXPECT_EQ(launcher.vmOptions[1], "-Xmx256m");
        // The exit hook is set only when recording: it is what lets the builder start as the
        // program ends.
        EXPECT_NE(launcher.vmExitHook, nullptr);
        EXPECT_EQ(platform.fileContents.at(recording), "");
        EXPECT_TRUE(processes.started.empty());
        EXPECT_TRUE(processes.held.empty());  // the lock only while it looked

        platform.fileContents[recording] = kClassList;
        launcher.javaVm = &vm;
        launcher.startupCache.Commit();
        launcher.startupCache.Commit();  // the exit hook and the teardown: once
        launcher.javaVm = nullptr;
    }
    // The program has ended: the launcher itself, again, in the background.
    ASSERT_EQ(processes.started.size(), 1u);
    EXPECT_EQ(processes.started[0].executable, "C:\\Apps\\Viewer\\viewer.exe");
    EXPECT_TRUE(processes.started[0].background);
    EXPECT_EQ(processes.started[0].variable, "LAUNCHER_CACHE_BUILD");
    EXPECT_EQ(processes.started[0].value, "build 4242 " + key);
    EXPECT_EQ(platform.fileContents.count(archive), 0u);
    EXPECT_NE(TraceText().find("cache: recording for " + archive + " (no archive yet) in " +
                               recording + "\n"),
              std::string::npos)
        << TraceText();

    // The builder has its child write the archive from the recording.
    platform.events.clear();
    EXPECT_EQ(Build(), 0);
    ASSERT_EQ(processes.started.size(), 2u);
    EXPECT_FALSE(processes.started[1].background);
    // The builder's child runs in the foreground, so the builder waits for it. Its role is dump
    // with two process ids.
    EXPECT_EQ(processes.started[1].value, "dump 4242 4242");
    EXPECT_EQ(processes.started[1].seconds, 600u);  // given up after 10 minutes
    EXPECT_EQ(platform.fileContents.at(archive), kArchiveBytes);
    // Once the archive is in place the recording is removed, no lock is held and nothing is shown.
    EXPECT_EQ(platform.fileContents.count(recording), 0u);
    EXPECT_TRUE(processes.held.empty());
    EXPECT_TRUE(platform.messages.empty());
    EXPECT_NE(TraceText().find("cache: builder: created " + archive + " (" +
                               std::to_string(kArchiveBytes.size()) + " bytes in 0 s)\n"),
              std::string::npos)
        << TraceText();

    platform.events.clear();
    Launcher launcher(platform);
    // The next run finds the archive and adds only the use options. The only file change is making
    // the cache folder again, and no exit hook is set since nothing is to be built.
    EXPECT_EQ(PrepareCache(launcher),
              (StringList{"-XX:SharedArchiveFile=" + archive, "-Xshare:auto", "-Xlog:cds*=off"}));
    EXPECT_EQ(launcher.startupCache.Mode(), CacheMode::Use);
    EXPECT_EQ(launcher.vmExitHook, nullptr);
    EXPECT_EQ(FileEvents(), std::vector<std::string>{std::string("mkdir ") + kCacheFolder});
    EXPECT_NE(TraceText().find("cache: using " + archive + "\n"), std::string::npos);
    launcher.startupCache.Commit();
    // Commit in Use mode starts no further builder.
    EXPECT_EQ(processes.started.size(), 2u);
}

// Each case records and builds, uses, then spoils the fit. The next run must record again, with a
// trace naming the reason. The new archive keeps the same name and its new bytes replace the old,
// and the run after uses it.
TEST_F(StartupCacheTest, AnArchiveThatNoLongerFitsIsMadeAnew)
{
    struct Case {
        const char* what;
        void (*change)(FakePlatform& platform, const std::string& archive);
        const char* reason;
    };
    const Case cases[] = {
        // Written in place, as anything that writes a file does it: the
        // modification time moves.
        {"bytes changed on disk",
         [](FakePlatform& p, const std::string& a) {
             p.fileContents[a][10] ^= 0x20;
             p.modifiedTimes[a] = 99;
         },
         "the archive was changed since it was made"},
        {"cut short",
         [](FakePlatform& p, const std::string& a) {
             p.fileContents[a].resize(8);
             p.modifiedTimes[a] = 99;
         },
         "the archive's size is not the one recorded"},
        {"its record lost",
         [](FakePlatform& p, const std::string& a) {
             // The record beside the archive has the archive's stem plus .record. Without it the
             // archive is not used.
             p.fileContents.erase(a.substr(0, a.size() - 4) + ".record");
         },
         "the archive has no record"},
        {"a jar replaced",
         [](FakePlatform& p, const std::string&) { p.modifiedTimes["C:\\Apps\\Viewer\\lib.jar"] = 7; },
         "the archive was made for another class path, runtime build or VM options"},
        {"a rebuilt runtime of the same version",
         [](FakePlatform& p, const std::string&) { p.modifiedTimes[kVmLibrary] = 7; },
         "the archive was made for another class path, runtime build or VM options"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        platform = Configured();
        ASSERT_EQ(Run(), CacheMode::Record);
        ASSERT_EQ(Run(), CacheMode::Use);
        const std::string archive = Archive();
        c.change(platform, archive);
        platform.appendedFiles.clear();
        EXPECT_EQ(Run(kArchiveBytes + c.what), CacheMode::Record);
        EXPECT_EQ(Archive(), archive);  // the same configuration
        EXPECT_NE(TraceText().find(std::string("(") + c.reason + ")"), std::string::npos)
            << TraceText();
        EXPECT_EQ(platform.fileContents.at(archive), kArchiveBytes + c.what);
        EXPECT_EQ(Run(), CacheMode::Use);
    }
}

TEST_F(StartupCacheTest, EachConfigurationKeepsAnArchiveOfItsOwn)
{
    // Taking turns, each configuration finds its own archive every time:
    // none makes the other's anew.
    struct Case {
        const char* what;
        void (*other)(FakePlatform& platform);
    };
    const Case cases[] = {
        {"an installed and a portable copy",
         [](FakePlatform& p) {
             p.modulePath = "D:\\Portable\\Viewer\\viewer.exe";
             p.SetIni("Class Path", "Class Path", kClassPath);
             p.SetIni(kJre, "Main Class", "com.example.Viewer");
             p.SetIni(kJre, "Virtual Machine Parameters", "-Xmx256m");
             p.SetIni(kJre, "JRE Path", kHome);
             p.SetIni(kJre, "Startup Cache", "true");
         }},
        {"another class path",
         [](FakePlatform& p) { p.SetIni("Class Path", "Class Path", "C:\\Apps\\Viewer\\viewer.jar"); }},
        {"other VM parameters",
         [](FakePlatform& p) { p.SetIni(kJre, "Virtual Machine Parameters", "-Xmx512m"); }},
        {"options from the environment",
         [](FakePlatform& p) { p.environment["JAVA_TOOL_OPTIONS"] = "-Dsun.java2d.uiScale=2"; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakePlatform first = Configured();
        FakePlatform second = Configured();
        // second differs from first in one way. Files and folders are carried from one to the
        // other, so both share one cache folder.
        c.other(second);
        platform = first;
        ASSERT_EQ(Run(), CacheMode::Record);
        const std::string firstArchive = Archive();
        first = platform;
        second.fileContents = first.fileContents;
        second.folders = first.folders;
        platform = second;
        ASSERT_EQ(Run(), CacheMode::Record);
        const std::string secondArchive = Archive();
        EXPECT_NE(secondArchive, firstArchive);
        // Two rounds alternating first and second, each picking up the shared files, must all use
        // their archive.
        for (int turn = 0; turn < 2; ++turn) {
            for (FakePlatform* p : {&first, &second}) {
                p->fileContents = platform.fileContents;
                p->folders = platform.folders;
                platform = *p;
                EXPECT_EQ(Run(), CacheMode::Use) << turn;
            }
        }
    }
}

// A new version in the same home and a second home of the same version each get an archive name of
// their own. All three archives stay side by side, and the last configuration then uses its own.
TEST_F(StartupCacheTest, EachRuntimeKeepsAnArchiveOfItsOwn)
{
    ASSERT_EQ(Run(), CacheMode::Record);
    const std::string first = Archive();

    // An update: the same home, another version.
    platform.fileContents[std::string(kHome) + "release"] = "JAVA_VERSION=\"17.0.16\"\n";
    EXPECT_EQ(Run(), CacheMode::Record);
    const std::string updated = Archive();
    EXPECT_NE(updated, first);

    // Another runtime of the same version elsewhere, a jlink image say: no
    // default archives, no bin\java.exe; the builder is the launcher.
    const std::string other = "C:\\Java\\other17\\";
    platform.SetIni(kJre, "JRE Path", other);
    // Only the VM library and a release file exist in the other home, yet recording still happens.
    platform.files.insert(other + "bin\\server\\jvm.dll");
    platform.fileContents[other + "release"] = platform.fileContents[kHome + std::string("release")];
    EXPECT_EQ(Run(), CacheMode::Record);
    EXPECT_NE(Archive(), updated);
    EXPECT_NE(Archive(), first);
    for (const std::string& archive : {first, updated, Archive()})
        EXPECT_EQ(platform.fileContents.count(archive), 1u) << archive;
    EXPECT_EQ(Run(), CacheMode::Use);
}

TEST_F(StartupCacheTest, TroubleMeansALaunchWithoutTheCache)
{
    struct Case {
        const char* what;
        void (*setUp)(FakePlatform& platform);
        const char* reason;
    };
    // Each case must leave the options, exit hook and mode as they were, trace one skipped line
    // with its reason, rename nothing and start no builder.
    const Case cases[] = {
        {"no release file",
         [](FakePlatform& p) { p.fileContents.erase(std::string(kHome) + "release"); },
         "no JAVA_VERSION in C:\\Java\\jdk17\\release"},
        {"Java 12",
         [](FakePlatform& p) {
             // Twelve is below the 13 the options need.
             p.fileContents[std::string(kHome) + "release"] = "JAVA_VERSION=\"12.0.2\"\n";
         },
         "Java 12.0.2 cannot archive an application's classes (13 or later can)"},
        {"Java 8",
         [](FakePlatform& p) {
             p.fileContents[std::string(kHome) + "release"] = "JAVA_VERSION=\"1.8.0_392\"\n";
         },
         "Java 1.8.0_392 cannot archive an application's classes (13 or later can)"},
        {"sharing set up in the parameters",
         [](FakePlatform& p) { p.SetIni(kJre, "Virtual Machine Parameters", "-Xmx256m -Xshare:off"); },
         "the VM parameters hold -Xshare:off"},
        {"an archive of the user's own",
         [](FakePlatform& p) {
             p.SetIni(kJre, "Virtual Machine Parameters", "-XX:SharedArchiveFile=app.jsa");
         },
         "the VM parameters hold -XX:SharedArchiveFile=app.jsa"},
        {"a patched module",
         [](FakePlatform& p) {
             p.SetIni(kJre, "Virtual Machine Parameters", "--patch-module=java.base=patch.jar");
         },
         "the VM parameters hold --patch-module=java.base=patch.jar"},
        {"sharing set up through the environment",
         [](FakePlatform& p) { p.environment["_JAVA_OPTIONS"] = "-Xmx1g -Xshare:off"; },
         "_JAVA_OPTIONS holds -Xshare:off"},
        {"an archive of the user's own through the environment",
         [](FakePlatform& p) {
             // The quoted option is read as one, space and all, and named in the trace without its
             // quotes.
             p.environment["JAVA_TOOL_OPTIONS"] = "\"-XX:SharedArchiveFile=C:\\my app.jsa\"";
         },
         "JAVA_TOOL_OPTIONS holds -XX:SharedArchiveFile=C:\\my app.jsa"},
        {"options for the JDK's own launcher",
         [](FakePlatform& p) { p.environment["JDK_JAVA_OPTIONS"] = "--limit-modules java.base"; },
         "JDK_JAVA_OPTIONS holds --limit-modules"},
        {"a folder on the class path",
         [](FakePlatform& p) {
             p.SetIni("Class Path", "Class Path",
                      "C:\\Apps\\Viewer\\viewer.jar;C:\\Apps\\Viewer\\classes");
             // An entry on the class path that is a folder, not a file.
             p.folders.insert("C:\\Apps\\Viewer\\classes");
         },
         "the class path holds the folder C:\\Apps\\Viewer\\classes"},
        {"no cache folder for the user", [](FakePlatform& p) { p.userCacheFolder.clear(); },
         "the user has no cache folder"},
        {"a cache folder that cannot be made", [](FakePlatform& p) { p.foldersCanBeMade = false; },
         "cannot create C:\\Users\\user\\AppData\\Local\\viewer\\"},
        {"a full disk", [](FakePlatform& p) { p.freeBytes = std::uint64_t(200) << 20; },
         "no archive yet, and only 200 MB are free in C:\\Users\\user\\AppData\\Local\\viewer\\"},
        {"a folder that takes no files", [](FakePlatform& p) { p.filesCanBeMade = false; },
         "no archive yet, and C:\\Users\\user\\AppData\\Local\\viewer\\ cannot be written"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        platform = Configured();
        c.setUp(platform);
        Launcher launcher(platform);
        launcher.processes = &processes;
        EXPECT_TRUE(launcher.Prepare());
        const StringList configured = launcher.vmOptions;
        launcher.startupCache.Prepare(launcher);
        EXPECT_EQ(launcher.vmOptions, configured);
        EXPECT_EQ(launcher.vmExitHook, nullptr);
        EXPECT_EQ(launcher.startupCache.Mode(), CacheMode::None);
        EXPECT_EQ(TraceText(), std::string("cache: skipped: ") + c.reason + "\n");
        launcher.startupCache.Commit();
        // Files may be made or removed, but in no case renamed.
        for (const std::string& event : FileEvents())
            EXPECT_EQ(event.rfind("rename", 0), std::string::npos) << event;
        EXPECT_TRUE(processes.started.empty());
    }
}

// A held lock and another process's half-written temporary stand for a builder at work. The jar's
// new time makes a new build needed.
TEST_F(StartupCacheTest, AStartWhileABuilderWorksLaunchesAsWithoutTheCache)
{
    ASSERT_EQ(Run(), CacheMode::Record);
    const std::string archive = Archive();
    const std::string stem = archive.substr(0, archive.size() - 4);
    // A builder making it anew, and the file it is writing.
    platform.modifiedTimes["C:\\Apps\\Viewer\\lib.jar"] = 5;
    // The lock file has the archive's stem plus .lock; heldElsewhere makes taking it fail.
    processes.heldElsewhere.insert(stem + ".lock");
    platform.fileContents[stem + ".777.jsa.tmp"] = "half";
    platform.appendedFiles.clear();
    processes.started.clear();
    Launcher launcher(platform);
    EXPECT_TRUE(PrepareCache(launcher).empty());
    EXPECT_EQ(launcher.startupCache.Mode(), CacheMode::None);
    EXPECT_EQ(launcher.vmExitHook, nullptr);
    EXPECT_EQ(TraceText(), "cache: skipped: a builder is making " + archive + " now\n");
    // The other process's temporary file is left as it is.
    EXPECT_EQ(platform.fileContents.at(stem + ".777.jsa.tmp"), "half");
    launcher.startupCache.Commit();
    EXPECT_TRUE(processes.started.empty());
    // The same for a second builder started meanwhile.
    platform.appendedFiles.clear();
    platform.fileContents[stem + ".4242.classlist.tmp"] = kClassList;
    // A second builder, with a key of sixteen zeros, backs off at the lock as well. It returns 0
    // and starts nothing.
    EXPECT_EQ(RunCacheBuilder(platform, processes, "build 4242 " + std::string(16, '0')), 0);
    platform.silent = false;
    EXPECT_EQ(TraceText(), "cache: builder: another builder is making " + archive + "\n");
    EXPECT_TRUE(processes.started.empty());
}

TEST_F(StartupCacheTest, NothingThatOthersCanChangeIsUsedOrRead)
{
    // The folder, the archive or its record: not the user's alone (another
    // user's folder, a link, a pipe, writable by others).
    ASSERT_EQ(Run(), CacheMode::Record);
    const std::string archive = Archive();
    const std::string record = archive.substr(0, archive.size() - 4) + ".record";
    const std::string folder = FakePlatform::WithoutSeparator(kCacheFolder);
    for (const std::string& path : {folder, archive, record}) {
        SCOPED_TRACE(path);
        platform.notPrivate.clear();
        // notPrivate maps a path to the reason the platform gives, and the trace quotes that
        // reason whole.
        platform.notPrivate[path] = path + " belongs to user 1001, not to user 1000";
        platform.appendedFiles.clear();
        platform.events.clear();
        Launcher launcher(platform);
        const StringList options = PrepareCache(launcher);
        EXPECT_TRUE(options.empty());
        EXPECT_EQ(launcher.startupCache.Mode(), CacheMode::None);
        EXPECT_EQ(TraceText(), "cache: skipped: " + path + " belongs to user 1001, not to user 1000\n");
        launcher.startupCache.Commit();
        // The only file change allowed is making the cache folder.
        for (const std::string& event : FileEvents())
            EXPECT_EQ(event.rfind("mkdir ", 0), 0u) << event;
    }
}

TEST_F(StartupCacheTest, ARecordIsNeverWrittenThroughALink)
{
    // Someone plants a link where the builder writes the record, again and
    // again.
    const std::string archive = Archive();
    const std::string recordTemporary = archive.substr(0, archive.size() - 4) + ".record.4242.tmp";
    const std::string victim = "C:\\Users\\user\\Documents\\letter.txt";
    platform.fileContents[victim] = "mine";
    platform.links[recordTemporary] = victim;
    platform.linksComeBack = true;
    EXPECT_EQ(Run(), CacheMode::Record);
    // The file behind the link keeps its contents, and no archive is kept.
    EXPECT_EQ(platform.fileContents.at(victim), "mine");
    EXPECT_EQ(platform.fileContents.count(archive), 0u);
    EXPECT_NE(TraceText().find("cache: builder: made an archive, but " + archive +
                               " or its record cannot be written"),
              std::string::npos)
        << TraceText();
    platform.links.clear();
    // With the link gone, the next run records again and the one after uses the archive.
    EXPECT_EQ(Run(), CacheMode::Record);
    EXPECT_EQ(Run(), CacheMode::Use);
}

TEST_F(StartupCacheTest, ArchivesOfGoneRuntimesOrUnusedForAMonthAreRemoved)
{
    const std::uint64_t day = 24 * 3600;
    // Three archives of other configurations: one whose runtime was
    // removed, one last used 31 days ago, one 29 days ago.
    const auto archiveOf = [&](const std::string& home) {
        platform = Configured();
        platform.SetIni(kJre, "JRE Path", home);
        platform.files.insert(home + "bin\\server\\jvm.dll");
        platform.fileContents[home + "release"] = platform.fileContents[kHome + std::string("release")];
        return platform;
    };
    FakePlatform all = Configured();
    std::vector<std::string> archives;
    const std::uint64_t start = all.now;
    for (const char* home : {"C:\\Java\\gone\\", "C:\\Java\\old\\", "C:\\Java\\recent\\"}) {
        platform = archiveOf(home);
        platform.fileContents.insert(all.fileContents.begin(), all.fileContents.end());
        platform.files.insert(all.files.begin(), all.files.end());
        platform.folders = all.folders;
        // The third archive is made two days later, so 31 days on it has been unused for 29.
        platform.now = start + (archives.size() == 2 ? 2 * day : 0);
        ASSERT_EQ(Run(), CacheMode::Record);
        archives.push_back(Archive());
        all.fileContents = platform.fileContents;
        all.files = platform.files;
        all.folders = platform.folders;
    }
    // Removing one home's VM library marks that runtime as gone.
    ASSERT_EQ(all.files.erase("C:\\Java\\gone\\bin\\server\\jvm.dll"), 1u);
    platform = all;
    platform.now = start + 31 * day;
    platform.appendedFiles.clear();
    // A recording run for the default configuration, with its build. By the end the two stale
    // archives and their records are gone and the third is kept.
    ASSERT_EQ(Run(), CacheMode::Record);
    for (std::size_t i = 0; i < archives.size(); ++i) {
        const std::string record = archives[i].substr(0, archives[i].size() - 4) + ".record";
        const bool kept = i == 2;
        EXPECT_EQ(platform.fileContents.count(archives[i]), kept ? 1u : 0u) << archives[i];
        EXPECT_EQ(platform.fileContents.count(record), kept ? 1u : 0u) << record;
    }
    EXPECT_NE(TraceText().find("cache: removed " + archives[0] + " (its runtime is gone)\n"),
              std::string::npos)
        << TraceText();
    EXPECT_NE(TraceText().find("cache: removed " + archives[1] + " (unused for 31 days)\n"),
              std::string::npos)
        << TraceText();
    // The builder's own line comes last: a reader of the trace waits for
    // it and must find the tidying done by then.
    const std::string trace = TraceText();
    EXPECT_GT(trace.rfind("cache: builder: created "), trace.rfind("cache: removed "))
        << trace;
    // The default configuration's own archive was made in that same run.
    EXPECT_EQ(platform.fileContents.count(Archive()), 1u);
}

TEST_F(StartupCacheTest, AStartNotesTheUseAtMostOnceADay)
{
    ASSERT_EQ(Run(), CacheMode::Record);
    const std::string archive = Archive();
    const std::string record = archive.substr(0, archive.size() - 4) + ".record";
    const std::string made = platform.fileContents.at(record);
    // The record notes the time of the last use on a "used" line.
    EXPECT_NE(made.find("used " + std::to_string(platform.now) + "\n"), std::string::npos) << made;
    platform.now += 23 * 3600;
    EXPECT_EQ(Run(), CacheMode::Use);
    // 23 hours later the record is left exactly as it was.
    EXPECT_EQ(platform.fileContents.at(record), made);
    platform.now += 2 * 3600;
    EXPECT_EQ(Run(), CacheMode::Use);
    // 25 hours after the build, the new time is written.
    EXPECT_NE(platform.fileContents.at(record).find("used " + std::to_string(platform.now) + "\n"),
              std::string::npos);
    EXPECT_EQ(Run(), CacheMode::Use);
}

TEST_F(StartupCacheTest, AnUnknownHomeIsNoCurrentDirectory)
{
    // A release file in the current directory says nothing of the runtime.
    platform.fileContents["release"] = "JAVA_VERSION=\"17\"\n";
    Launcher launcher(platform);
    launcher.processes = &processes;
    ASSERT_TRUE(launcher.Prepare());
    // Clearing jreHome after Prepare leaves the home unknown. The release file in the current
    // directory must not be read instead.
    launcher.jreHome.clear();
    launcher.startupCache.Prepare(launcher);
    EXPECT_EQ(launcher.startupCache.Mode(), CacheMode::None);
    EXPECT_EQ(TraceText(), "cache: skipped: the runtime's home is unknown\n");
}

TEST_F(StartupCacheTest, AFullDiskStillAllowsAnArchiveToBeUsed)
{
    ASSERT_EQ(Run(), CacheMode::Record);
    // With no free bytes only recording is ruled out; an existing archive is still used.
    platform.freeBytes = 0;
    EXPECT_EQ(Run(), CacheMode::Use);
}

TEST_F(StartupCacheTest, LeftoversOfEarlierRunsAreRemovedAndNeverUsed)
{
    const std::string archive = Archive();
    const std::string stem = archive.substr(0, archive.size() - 4);
    // A temporary of another stem and an unrelated file in the folder are kept: only leftovers of
    // this archive's stem are removed.
    const std::string otherRuntime = std::string(kCacheFolder) + "java25-0000000000000000.77.jsa.tmp";
    const std::string unrelated = std::string(kCacheFolder) + "notes.txt";
    // A builder killed while its runtime wrote; a recording whose builder
    // never ran; one whose process id this run has now; a record being
    // written.
    platform.fileContents[stem + ".999.jsa.tmp"] = kArchiveBytes.substr(0, 6);
    platform.fileContents[stem + ".998.classlist.tmp"] = kClassList;
    platform.fileContents[stem + ".4242.classlist.tmp"] = kClassList;
    platform.fileContents[stem + ".record.999.tmp"] = "key ";
    platform.fileContents[otherRuntime] = "x";
    platform.fileContents[unrelated] = "x";
    platform.appendedFiles.clear();

    Launcher launcher(platform);
    // The recording named with this run's own process id is the first option the cache adds.
    EXPECT_EQ(PrepareCache(launcher)[0], "-XX:DumpLoadedClassList=" + stem + ".4242.classlist.tmp");
    for (const char* leftover : {".999.jsa.tmp", ".998.classlist.tmp", ".record.999.tmp"})
        EXPECT_EQ(platform.fileContents.count(stem + leftover), 0u) << leftover;
    EXPECT_EQ(platform.fileContents.at(stem + ".4242.classlist.tmp"), "");  // made anew, empty
    EXPECT_EQ(platform.fileContents.count(otherRuntime), 1u);
    EXPECT_EQ(platform.fileContents.count(unrelated), 1u);
    EXPECT_EQ(platform.fileContents.count(archive), 0u);
    EXPECT_NE(TraceText().find("cache: removed the leftover " + stem + ".999.jsa.tmp\n"),
              std::string::npos);
}

// Each case records again, then the build fails in its own way. The good archive from before
// stays, and the temporary and recording files are gone. No lock is held and nothing is shown.
TEST_F(StartupCacheTest, TheBuilderKeepsOnlyACompleteArchive)
{
    ASSERT_EQ(Run(), CacheMode::Record);
    const std::string archive = Archive();
    const std::string stem = archive.substr(0, archive.size() - 4);
    const std::string good = platform.fileContents.at(archive);

    struct Case {
        const char* what;
        // In the cases, the three values are whether the runtime started, whether it ended within
        // the limit, and its exit code.
        Processes::ChildEnd end;
        std::string written;
        bool gone;
        bool inUse;  // the archive is open elsewhere and cannot be replaced
        std::string trace;
    };
    const Case cases[] = {
        {"nothing written", {true, true, 0}, "", false, false,
         "failed to make " + archive + ": the runtime wrote no complete archive"},
        {"no header", {true, true, 0}, std::string("\0\0\0\0classes", 11), false, false,
         "failed to make " + archive + ": the runtime wrote no complete archive"},
        {"the file gone", {true, true, 0}, "", true, false,
         "failed to make " + archive + ": the runtime wrote no complete archive"},
        {"the runtime failed", {true, true, 1}, kArchiveBytes, false, false,
         "failed to make " + archive + ": the runtime ended with exit code 1"},
        {"the runtime hung", {true, false, 0}, kArchiveBytes, false, false,
         "failed to make " + archive + ": the runtime took longer than 10 minutes"},
        {"no runtime started", {false, false, 0}, "", true, false,
         "failed to make " + archive + ": the runtime could not be started"},
        {"the archive in use elsewhere", {true, true, 0}, kArchiveBytes + " new", false, true,
         "made an archive, but " + archive + " or its record cannot be written"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        platform.modifiedTimes["C:\\Apps\\Viewer\\lib.jar"] += 1;  // the next run records
        // A failed build leaves a .failed file beside the stem. Removing it lets every case record
        // again at once.
        platform.fileContents.erase(stem + ".failed");
        platform.inUse.clear();
        if (c.inUse)
            platform.inUse.insert(archive);
        processes.childEnd = c.end;
        ASSERT_EQ(Run(c.written), CacheMode::Record);
        // Passed over next time, as it no longer fits; never replaced by
        // what is not complete.
        EXPECT_EQ(platform.fileContents.at(archive), good);
        EXPECT_EQ(platform.fileContents.count(stem + ".4242.jsa.tmp"), 0u);
        EXPECT_EQ(platform.fileContents.count(stem + ".4242.classlist.tmp"), 0u);
        EXPECT_NE(TraceText().find("cache: builder: " + c.trace), std::string::npos)
            << TraceText();
        EXPECT_TRUE(processes.held.empty());
        EXPECT_TRUE(platform.messages.empty());
    }
}

// A failed build writes .failed. For the next 24 hours runs skip without recording. Then one run
// records, the marker goes, and the run after uses the archive.
TEST_F(StartupCacheTest, AfterAFailedBuildTheNextRecordingIsADayLater)
{
    processes.childEnd = {true, true, 1};
    ASSERT_EQ(Run(), CacheMode::Record);
    const std::string archive = Archive();
    processes.childEnd = {true, true, 0};
    for (std::uint64_t hours : {0u, 5u, 23u}) {
        SCOPED_TRACE(hours);
        // Each step starts from the same saved platform, so the offsets are 0, 5 and 23 hours
        // after the failure, not their sum.
        FakePlatform later = platform;
        platform.now += hours * 3600;
        platform.appendedFiles.clear();
        EXPECT_EQ(Run(), CacheMode::None);
        EXPECT_NE(TraceText().find("cache: skipped: no archive yet, and the last build failed "),
                  std::string::npos)
            << TraceText();
        platform = later;
    }
    platform.now += 24 * 3600;
    EXPECT_EQ(Run(), CacheMode::Record);
    EXPECT_EQ(platform.fileContents.count(archive.substr(0, archive.size() - 4) + ".failed"), 0u);
    EXPECT_EQ(Run(), CacheMode::Use);
}

TEST_F(StartupCacheTest, ARecordingForAnotherConfigurationIsDropped)
{
    // The runtime was updated, or a jar replaced, between the recording and
    // the build.
    {
        Launcher launcher(platform);
        PrepareCache(launcher);
        ASSERT_EQ(launcher.startupCache.Mode(), CacheMode::Record);
        platform.fileContents[launcher.startupCache.Files().recording] = kClassList;
        launcher.javaVm = &vm;
        launcher.startupCache.Commit();
        launcher.javaVm = nullptr;
    }
    // Changed after the recording and before the build.
    platform.modifiedTimes[kVmLibrary] = 77;
    EXPECT_EQ(Build(), 0);
    // Only the first builder is among the started processes: the dump child never starts.
    EXPECT_EQ(processes.started.size(), 1u);  // no runtime started
    EXPECT_EQ(platform.fileContents.count(Archive()), 0u);
    EXPECT_NE(TraceText().find("cache: builder: dropped "), std::string::npos) << TraceText();
    EXPECT_EQ(Run(), CacheMode::Record);
    EXPECT_EQ(Run(), CacheMode::Use);
}

TEST_F(StartupCacheTest, ARunWhoseVmWasNeverCreatedStartsNoBuilder)
{
    Launcher launcher(platform);
    PrepareCache(launcher);
    ASSERT_EQ(launcher.startupCache.Mode(), CacheMode::Record);
    const std::string recording = launcher.startupCache.Files().recording;
    // Commit without a javaVm removes the empty recording and starts no builder.
    launcher.startupCache.Commit();
    EXPECT_TRUE(processes.started.empty());
    EXPECT_EQ(platform.fileContents.count(recording), 0u);
    EXPECT_NE(TraceText().find("cache: recorded nothing: the VM was not created\n"),
              std::string::npos);
}

TEST_F(StartupCacheTest, TheBuilderShowsNothingAndNeedsAStartThatCanStartIt)
{
    // The child whose runtime cannot be loaded, a builder whose
    // configuration is gone: no message box, no dialog.
    platform.fileContents["C:\\Apps\\Viewer\\viewer.ini"] = "";
    EXPECT_EQ(RunCacheBuilder(platform, processes, "dump 4242 4243"), 1);
    EXPECT_TRUE(platform.messages.empty());
    FakePlatform empty;
    // A platform with nothing configured fails the build role with 1, and shows no message and no
    // dialog.
    EXPECT_EQ(RunCacheBuilder(empty, processes, "build 4242 0000000000000000"), 1);
    EXPECT_TRUE(empty.messages.empty());
    EXPECT_EQ(empty.dialogShown, 0);
    // A role word other than build or dump is refused with 1.
    EXPECT_EQ(RunCacheBuilder(empty, processes, "rebuild everything"), 1);

    // A run that cannot start a builder does not record.
    platform = Configured();
    Launcher launcher(platform);
    // processes left unset, so the cache cannot start a builder and does not record.
    EXPECT_TRUE(launcher.Prepare());
    launcher.startupCache.Prepare(launcher);
    EXPECT_EQ(launcher.startupCache.Mode(), CacheMode::None);
    EXPECT_EQ(TraceText(), "cache: skipped: no builder can be started from here\n");
}

}  // namespace
