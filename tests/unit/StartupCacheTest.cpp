// The startup cache's decisions over the fake platform (a test double: an
// in-memory file system that can be told to be full, unwritable or without
// a cache folder, and that plays the runtime writing its archive). The
// real runtimes write and use archives in the Linux end-to-end tests.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>

#include "FakePlatform.h"
#include "jvm/StartupCache.h"
#include "launcher/Chars.h"
#include "launcher/Launcher.h"

namespace {

const char* const kJre = "Java Runtime Environment";
const char* const kHome = "C:\\Java\\jdk17\\";
const char* const kVmLibrary = "C:\\Java\\jdk17\\bin\\server\\jvm.dll";
const char* const kCacheFolder = "C:\\Users\\user\\AppData\\Local\\viewer\\";
const char* const kClassPath = "C:\\Apps\\Viewer\\viewer.jar;C:\\Apps\\Viewer\\lib.jar";
const char* const kTrace = "C:\\trace.txt";

// What the runtime writes: the header an archive of application classes
// starts with, then its contents.
const std::string kArchiveBytes = std::string("\xa8\xab\x0b\xf0", 4) + "classes of the application";

class StartupCacheTest : public ::testing::Test {
protected:
    void SetUp() override { platform = Configured(); }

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
        p.fileContents[std::string(kHome) + "bin\\server\\classes.jsa"] = "base";
        p.fileContents[std::string(kHome) + "bin\\server\\classes_nocoops.jsa"] = "base";
        p.fileContents["C:\\Apps\\Viewer\\viewer.jar"] = "jar";
        p.fileContents["C:\\Apps\\Viewer\\lib.jar"] = "jar";
        p.environment["LAUNCHER_TRACE"] = kTrace;
        return p;
    }

    // One run up to the VM's creation: configuration, lookup, then the
    // cache's decision. The options the cache added.
    StringList PrepareCache(Launcher& launcher)
    {
        EXPECT_TRUE(launcher.Prepare());
        const std::size_t configured = launcher.vmOptions.size();
        launcher.startupCache.Prepare(launcher);
        return StringList(launcher.vmOptions.begin() + static_cast<std::ptrdiff_t>(configured),
                          launcher.vmOptions.end());
    }

    // A whole run in which the runtime writes what it was asked to.
    CacheMode Run(const std::string& written = kArchiveBytes)
    {
        Launcher launcher(platform);
        PrepareCache(launcher);
        if (launcher.startupCache.Mode() == CacheMode::Create)
            platform.fileContents[launcher.startupCache.Temporary()] = written;
        launcher.startupCache.Commit();
        return launcher.startupCache.Mode();
    }

    std::string Archive()
    {
        Launcher launcher(platform);
        PrepareCache(launcher);
        return launcher.startupCache.Archive();
    }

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
};

TEST(StartupCacheOptions, ByRuntimeVersion)
{
    const char* const archive = "C:\\cache\\java17-0a1b2c3d.jsa";
    const char* const temporary = "C:\\cache\\java17-0a1b2c3d.4242.jsa.tmp";
    const std::string use = std::string("-XX:SharedArchiveFile=") + archive;
    const std::string create = std::string("-XX:ArchiveClassesAtExit=") + temporary;
    const struct {
        int feature;
        CacheMode mode;
        StringList options;
    } cases[] = {
        {8, CacheMode::Use, {}},
        {12, CacheMode::Create, {}},
        {13, CacheMode::Create, {create, "-Xshare:auto", "-Xlog:cds*=off"}},
        {17, CacheMode::Use, {use, "-Xshare:auto", "-Xlog:cds*=off"}},
        {17, CacheMode::Create, {create, "-Xshare:auto", "-Xlog:cds*=off"}},
        {17, CacheMode::None, {}},
        {19, CacheMode::Use, {use, "-Xshare:auto", "-Xlog:cds*=off"}},
        {24, CacheMode::Create, {create, "-Xshare:auto", "-Xlog:cds*=off"}},
        {25, CacheMode::Use, {use, "-Xshare:auto", "-Xlog:cds*=off", "-Xlog:aot*=off"}},
        {26, CacheMode::Create, {create, "-Xshare:auto", "-Xlog:cds*=off", "-Xlog:aot*=off"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(StartupCacheOptions(c.feature, c.mode, archive, temporary), c.options)
            << c.feature << " " << static_cast<int>(c.mode);
    }
}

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
    changed[50] ^= 0x01;
    EXPECT_NE(ContentChecksum(changed), ContentChecksum(bytes));
    EXPECT_NE(ContentChecksum(bytes.substr(0, bytes.size() - 1)), ContentChecksum(bytes));
    EXPECT_NE(ContentChecksum(bytes + std::string(8, '\0')), ContentChecksum(bytes));
    // Cut into pieces anywhere, the same bytes give the same value.
    for (std::size_t piece : {1u, 3u, 7u, 8u, 9u, 64u}) {
        Checksum checksum;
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
    const std::string text = "C:\\Java\\jdk-17.0.9\\\n17.0.9";
    for (std::size_t at = 0; at < text.size(); ++at) {
        std::string other = text;
        other[at] ^= 0x01;
        const std::uint64_t a = ContentChecksum(text);
        const std::uint64_t b = ContentChecksum(other);
        EXPECT_NE(a & 0xffffffffu, b & 0xffffffffu) << at;
        EXPECT_NE(a >> 32, b >> 32) << at;
    }

    EXPECT_TRUE(IsDynamicArchive(kArchiveBytes));
    EXPECT_FALSE(IsDynamicArchive(""));
    EXPECT_FALSE(IsDynamicArchive(std::string(4096, '\0')));  // header never written
    EXPECT_FALSE(IsDynamicArchive(kArchiveBytes.substr(0, 4)));
}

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

TEST_F(StartupCacheTest, TheFirstRunCreatesTheArchiveAndTheNextUsesIt)
{
    std::string archive;
    std::string temporary;
    {
        Launcher launcher(platform);
        const StringList options = PrepareCache(launcher);
        ASSERT_EQ(launcher.startupCache.Mode(), CacheMode::Create);
        archive = launcher.startupCache.Archive();
        temporary = launcher.startupCache.Temporary();
        const std::regex name(R"(C:\\Users\\user\\AppData\\Local\\viewer\\java17-[0-9a-f]{16}\.jsa)");
        EXPECT_TRUE(std::regex_match(archive, name)) << archive;
        EXPECT_EQ(temporary, archive.substr(0, archive.size() - 4) + ".4242.jsa.tmp");
        // After the configured options; the runtime writes to a name of this
        // process's own, which exists already as proof the folder takes files.
        EXPECT_EQ(options, (StringList{"-XX:ArchiveClassesAtExit=" + temporary, "-Xshare:auto",
                                       "-Xlog:cds*=off"}));
        EXPECT_EQ(launcher.vmOptions[1], "-Xmx256m");
        EXPECT_NE(launcher.vmExitHook, nullptr);
        EXPECT_EQ(platform.fileContents.at(temporary), "");
        EXPECT_EQ(platform.fileContents.count(archive), 0u);

        platform.fileContents[temporary] = kArchiveBytes;
        launcher.startupCache.Commit();
        EXPECT_EQ(platform.fileContents.at(archive), kArchiveBytes);
        EXPECT_EQ(platform.fileContents.count(temporary), 0u);
        launcher.startupCache.Commit();  // the exit hook and the teardown: once
        const auto renamed = [&](const std::string& e) {
            return e.rfind("rename " + temporary, 0) == 0;
        };
        EXPECT_EQ(std::count_if(platform.events.begin(), platform.events.end(), renamed), 1);
    }
    EXPECT_NE(TraceText().find("cache: creating " + archive + " (no archive yet); the runtime writes " +
                               temporary + " at exit\n"),
              std::string::npos)
        << TraceText();
    EXPECT_NE(TraceText().find("cache: created " + archive + " (" +
                               std::to_string(kArchiveBytes.size()) + " bytes)\n"),
              std::string::npos);

    platform.events.clear();
    Launcher launcher(platform);
    EXPECT_EQ(PrepareCache(launcher),
              (StringList{"-XX:SharedArchiveFile=" + archive, "-Xshare:auto", "-Xlog:cds*=off"}));
    EXPECT_EQ(launcher.startupCache.Mode(), CacheMode::Use);
    EXPECT_EQ(launcher.vmExitHook, nullptr);
    EXPECT_EQ(FileEvents(), std::vector<std::string>{std::string("mkdir ") + kCacheFolder});
    EXPECT_NE(TraceText().find("cache: using " + archive + "\n"), std::string::npos);
}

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
        ASSERT_EQ(Run(), CacheMode::Create);
        ASSERT_EQ(Run(), CacheMode::Use);
        const std::string archive = Archive();
        c.change(platform, archive);
        platform.appendedFiles.clear();
        Launcher launcher(platform);
        PrepareCache(launcher);
        EXPECT_EQ(launcher.startupCache.Mode(), CacheMode::Create);
        EXPECT_EQ(launcher.startupCache.Archive(), archive);  // the same configuration
        EXPECT_NE(TraceText().find(std::string("(") + c.reason + ")"), std::string::npos)
            << TraceText();
        platform.fileContents[launcher.startupCache.Temporary()] = kArchiveBytes + c.what;
        launcher.startupCache.Commit();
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
        c.other(second);
        platform = first;
        ASSERT_EQ(Run(), CacheMode::Create);
        const std::string firstArchive = Archive();
        first = platform;
        second.fileContents = first.fileContents;
        second.folders = first.folders;
        platform = second;
        ASSERT_EQ(Run(), CacheMode::Create);
        const std::string secondArchive = Archive();
        EXPECT_NE(secondArchive, firstArchive);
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

TEST_F(StartupCacheTest, EachRuntimeKeepsAnArchiveOfItsOwn)
{
    ASSERT_EQ(Run(), CacheMode::Create);
    const std::string first = Archive();

    // An update: the same home, another version.
    platform.fileContents[std::string(kHome) + "release"] = "JAVA_VERSION=\"17.0.16\"\n";
    EXPECT_EQ(Run(), CacheMode::Create);
    const std::string updated = Archive();
    EXPECT_NE(updated, first);

    // Another runtime of the same version elsewhere.
    const std::string other = "C:\\Java\\other17\\";
    platform.SetIni(kJre, "JRE Path", other);
    platform.files.insert(other + "bin\\server\\jvm.dll");
    for (const char* file : {"release", "bin\\server\\classes.jsa", "bin\\server\\classes_nocoops.jsa"})
        platform.fileContents[other + file] = platform.fileContents[kHome + std::string(file)];
    EXPECT_EQ(Run(), CacheMode::Create);
    EXPECT_NE(Archive(), updated);
    EXPECT_NE(Archive(), first);
    for (const std::string& archive : {first, updated, Archive()})
        EXPECT_EQ(platform.fileContents.count(archive), 1u) << archive;
}

TEST_F(StartupCacheTest, TroubleMeansALaunchWithoutTheCache)
{
    struct Case {
        const char* what;
        void (*setUp)(FakePlatform& platform);
        const char* reason;
    };
    const Case cases[] = {
        {"no release file",
         [](FakePlatform& p) { p.fileContents.erase(std::string(kHome) + "release"); },
         "no JAVA_VERSION in C:\\Java\\jdk17\\release"},
        {"Java 12",
         [](FakePlatform& p) {
             p.fileContents[std::string(kHome) + "release"] = "JAVA_VERSION=\"12.0.2\"\n";
         },
         "Java 12.0.2 cannot archive an application's classes (13 or later can)"},
        {"Java 8",
         [](FakePlatform& p) {
             p.fileContents[std::string(kHome) + "release"] = "JAVA_VERSION=\"1.8.0_392\"\n";
         },
         "Java 1.8.0_392 cannot archive an application's classes (13 or later can)"},
        {"no base archive",
         [](FakePlatform& p) { p.fileContents.erase(std::string(kHome) + "bin\\server\\classes.jsa"); },
         "the runtime has no C:\\Java\\jdk17\\bin\\server\\classes.jsa"},
        {"no base archive without compressed pointers",
         [](FakePlatform& p) {
             p.fileContents.erase(std::string(kHome) + "bin\\server\\classes_nocoops.jsa");
         },
         "the runtime has no C:\\Java\\jdk17\\bin\\server\\classes_nocoops.jsa"},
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
             p.environment["JAVA_TOOL_OPTIONS"] = "\"-XX:SharedArchiveFile=C:\\my app.jsa\"";
         },
         "JAVA_TOOL_OPTIONS holds -XX:SharedArchiveFile=C:\\my app.jsa"},
        {"options for the JDK's own launcher",
         [](FakePlatform& p) { p.environment["JDK_JAVA_OPTIONS"] = "--limit-modules java.base"; },
         "JDK_JAVA_OPTIONS holds --limit-modules"},
        {"Java 15 without its second base archive",
         [](FakePlatform& p) {
             p.fileContents[std::string(kHome) + "release"] = "JAVA_VERSION=\"15.0.2\"\n";
             p.fileContents.erase(std::string(kHome) + "bin\\server\\classes_nocoops.jsa");
         },
         "the runtime has no C:\\Java\\jdk17\\bin\\server\\classes_nocoops.jsa"},
        {"a folder on the class path",
         [](FakePlatform& p) {
             p.SetIni("Class Path", "Class Path",
                      "C:\\Apps\\Viewer\\viewer.jar;C:\\Apps\\Viewer\\classes");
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
        EXPECT_TRUE(launcher.Prepare());
        const StringList configured = launcher.vmOptions;
        launcher.startupCache.Prepare(launcher);
        EXPECT_EQ(launcher.vmOptions, configured);
        EXPECT_EQ(launcher.vmExitHook, nullptr);
        EXPECT_EQ(launcher.startupCache.Mode(), CacheMode::None);
        EXPECT_EQ(TraceText(), std::string("cache: skipped: ") + c.reason + "\n");
        launcher.startupCache.Commit();
        for (const std::string& event : FileEvents())
            EXPECT_EQ(event.rfind("rename", 0), std::string::npos) << event;
    }
}

TEST_F(StartupCacheTest, Java13And14NeedOnlyTheirOneBaseArchive)
{
    // They ship no archive for a heap without compressed pointers.
    for (const char* version : {"13.0.2", "14.0.2"}) {
        SCOPED_TRACE(version);
        platform = Configured();
        platform.fileContents[std::string(kHome) + "release"] =
            std::string("JAVA_VERSION=\"") + version + "\"\n";
        platform.fileContents.erase(std::string(kHome) + "bin\\server\\classes_nocoops.jsa");
        EXPECT_EQ(Run(), CacheMode::Create);
        EXPECT_EQ(Run(), CacheMode::Use);
        platform.fileContents.erase(std::string(kHome) + "bin\\server\\classes.jsa");
        EXPECT_EQ(Run(), CacheMode::None);
    }
}

TEST_F(StartupCacheTest, NothingThatOthersCanChangeIsUsedOrRead)
{
    // The folder, the archive or its record: not the user's alone (another
    // user's folder, a link, a pipe, writable by others).
    ASSERT_EQ(Run(), CacheMode::Create);
    const std::string archive = Archive();
    const std::string record = archive.substr(0, archive.size() - 4) + ".record";
    const std::string folder = FakePlatform::WithoutSeparator(kCacheFolder);
    for (const std::string& path : {folder, archive, record}) {
        SCOPED_TRACE(path);
        platform.notPrivate.clear();
        platform.notPrivate[path] = path + " belongs to user 1001, not to user 1000";
        platform.appendedFiles.clear();
        platform.events.clear();
        Launcher launcher(platform);
        const StringList options = PrepareCache(launcher);
        EXPECT_TRUE(options.empty());
        EXPECT_EQ(launcher.startupCache.Mode(), CacheMode::None);
        EXPECT_EQ(TraceText(), "cache: skipped: " + path + " belongs to user 1001, not to user 1000\n");
        launcher.startupCache.Commit();
        for (const std::string& event : FileEvents())
            EXPECT_EQ(event.rfind("mkdir ", 0), 0u) << event;
    }
}

TEST_F(StartupCacheTest, ARecordIsNeverWrittenThroughALink)
{
    // Someone plants a link where the record is written, again and again.
    const std::string archive = Archive();
    const std::string recordTemporary = archive.substr(0, archive.size() - 4) + ".4242.record.tmp";
    const std::string victim = "C:\\Users\\user\\Documents\\letter.txt";
    platform.fileContents[victim] = "mine";
    platform.links[recordTemporary] = victim;
    platform.linksComeBack = true;
    EXPECT_EQ(Run(), CacheMode::Create);
    EXPECT_EQ(platform.fileContents.at(victim), "mine");
    EXPECT_NE(TraceText().find("cache: kept nothing: the record of " + archive + " cannot be written"),
              std::string::npos)
        << TraceText();
    platform.links.clear();
    EXPECT_EQ(Run(), CacheMode::Create);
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
        for (const char* file : {"release", "bin\\server\\classes.jsa", "bin\\server\\classes_nocoops.jsa"})
            platform.fileContents[home + file] = platform.fileContents[kHome + std::string(file)];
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
        platform.now = start + (archives.size() == 2 ? 2 * day : 0);
        ASSERT_EQ(Run(), CacheMode::Create);
        archives.push_back(Archive());
        all.fileContents = platform.fileContents;
        all.files = platform.files;
        all.folders = platform.folders;
    }
    ASSERT_EQ(all.files.erase("C:\\Java\\gone\\bin\\server\\jvm.dll"), 1u);
    platform = all;
    platform.now = start + 31 * day;
    platform.appendedFiles.clear();
    ASSERT_EQ(Run(), CacheMode::Create);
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
    EXPECT_EQ(platform.fileContents.count(Archive()), 1u);
}

TEST_F(StartupCacheTest, AStartNotesTheUseAtMostOnceADay)
{
    ASSERT_EQ(Run(), CacheMode::Create);
    const std::string archive = Archive();
    const std::string record = archive.substr(0, archive.size() - 4) + ".record";
    const std::string made = platform.fileContents.at(record);
    EXPECT_NE(made.find("used " + std::to_string(platform.now) + "\n"), std::string::npos) << made;
    platform.now += 23 * 3600;
    EXPECT_EQ(Run(), CacheMode::Use);
    EXPECT_EQ(platform.fileContents.at(record), made);
    platform.now += 2 * 3600;
    EXPECT_EQ(Run(), CacheMode::Use);
    EXPECT_NE(platform.fileContents.at(record).find("used " + std::to_string(platform.now) + "\n"),
              std::string::npos);
    EXPECT_EQ(Run(), CacheMode::Use);
}

TEST_F(StartupCacheTest, AnUnknownHomeIsNoCurrentDirectory)
{
    // A release file in the current directory says nothing of the runtime.
    platform.fileContents["release"] = "JAVA_VERSION=\"17\"\n";
    Launcher launcher(platform);
    ASSERT_TRUE(launcher.Prepare());
    launcher.jreHome.clear();
    launcher.startupCache.Prepare(launcher);
    EXPECT_EQ(launcher.startupCache.Mode(), CacheMode::None);
    EXPECT_EQ(TraceText(), "cache: skipped: the runtime's home is unknown\n");
}

TEST_F(StartupCacheTest, AFullDiskStillAllowsAnArchiveToBeUsed)
{
    ASSERT_EQ(Run(), CacheMode::Create);
    platform.freeBytes = 0;
    EXPECT_EQ(Run(), CacheMode::Use);
}

TEST_F(StartupCacheTest, LeftoversOfEarlierRunsAreRemovedAndNeverUsed)
{
    const std::string archive = Archive();
    const std::string stem = archive.substr(0, archive.size() - 4);
    const std::string otherRuntime = std::string(kCacheFolder) + "java25-00000000.77.jsa.tmp";
    const std::string unrelated = std::string(kCacheFolder) + "notes.txt";
    // A run that was killed while its runtime wrote; one whose process id
    // this one has now; a record being written.
    platform.fileContents[stem + ".999.jsa.tmp"] = kArchiveBytes.substr(0, 6);
    platform.fileContents[stem + ".4242.jsa.tmp"] = kArchiveBytes;
    platform.fileContents[stem + ".999.record.tmp"] = "key ";
    platform.fileContents[otherRuntime] = "x";
    platform.fileContents[unrelated] = "x";
    platform.appendedFiles.clear();

    Launcher launcher(platform);
    EXPECT_EQ(PrepareCache(launcher)[0], "-XX:ArchiveClassesAtExit=" + stem + ".4242.jsa.tmp");
    EXPECT_EQ(platform.fileContents.count(stem + ".999.jsa.tmp"), 0u);
    EXPECT_EQ(platform.fileContents.count(stem + ".999.record.tmp"), 0u);
    EXPECT_EQ(platform.fileContents.at(stem + ".4242.jsa.tmp"), "");  // made anew, empty
    EXPECT_EQ(platform.fileContents.count(otherRuntime), 1u);
    EXPECT_EQ(platform.fileContents.count(unrelated), 1u);
    EXPECT_EQ(platform.fileContents.count(archive), 0u);
    EXPECT_NE(TraceText().find("cache: removed the leftover " + stem + ".999.jsa.tmp\n"),
              std::string::npos);
}

TEST_F(StartupCacheTest, OnlyACompleteArchiveIsKept)
{
    ASSERT_EQ(Run(), CacheMode::Create);
    const std::string archive = Archive();
    const std::string good = platform.fileContents.at(archive);
    platform.modifiedTimes["C:\\Apps\\Viewer\\lib.jar"] = 9;  // the next run makes one anew

    const struct {
        const char* what;
        bool gone;  // the runtime's file is not there at all
        std::string written;
        bool renames;
        const char* trace;
    } cases[] = {
        {"nothing written", false, "", true,
         "cache: kept nothing: the runtime wrote no complete archive"},
        {"no header", false, std::string("\0\0\0\0classes", 11), true,
         "cache: kept nothing: the runtime wrote no complete archive"},
        {"the file gone", true, "", true,
         "cache: kept nothing: the runtime wrote no complete archive"},
        {"the archive in use elsewhere", false, kArchiveBytes + " new", false,
         "cache: kept nothing: C:\\Users\\user\\AppData\\Local\\viewer\\java17-"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        platform.inUse.clear();
        if (!c.renames)
            platform.inUse.insert(archive);
        platform.appendedFiles.clear();
        Launcher launcher(platform);
        PrepareCache(launcher);
        ASSERT_EQ(launcher.startupCache.Mode(), CacheMode::Create);
        const std::string temporary = launcher.startupCache.Temporary();
        if (c.gone)
            platform.fileContents.erase(temporary);
        else
            platform.fileContents[temporary] = c.written;
        launcher.startupCache.Commit();
        EXPECT_EQ(platform.fileContents.at(archive), good);
        EXPECT_EQ(platform.fileContents.count(temporary), 0u);
        EXPECT_NE(TraceText().find(c.trace), std::string::npos) << TraceText();
    }
}

}  // namespace
