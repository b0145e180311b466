// JRE search and selection over the fake platform's registrations and files
// (a test double: it stands in for the registry, the file system and the
// libraries of machines the build has none of). The real registry, files and
// DLLs are tested under Wine, the real runtime folders and JDKs on Linux.
#include <gtest/gtest.h>

#include "ExecutableBytes.h"
#include "FakePlatform.h"
#include "jre/InstalledRuntimes.h"
#include "jre/JreSearch.h"
#include "launcher/Configuration.h"
#include "launcher/Launcher.h"

namespace {

using testbytes::ElfHead;
using testbytes::PeHead;

// Executable heads for two machines. AddLibrary writes kI386 by default, which the fake platform's
// own machine loads. kAmd64 is reported as another architecture, as
// ARuntimeOfAnotherMachineIsPassedOver shows.
const std::string kI386 = PeHead(0x14c);
const std::string kAmd64 = PeHead(0x8664);

// A home with a VM library; the file holds the fake process's own machine.
void AddLibrary(FakePlatform& platform, std::string home,
                const std::string& library = "bin\\client\\jvm.dll",
                const std::string& bytes = kI386)
{
    // Adds a backslash when missing so the library joins as a path. An empty home becomes "\",
    // which puts the library at "\bin\client\jvm.dll" at the root of the current drive;
    // HomesThatAreNoFoldersToSearch relies on this.
    if (home.empty() || home.back() != '\\')
        home += '\\';
    platform.fileContents[home + library] = bytes;
}

// A registration named after its version (the classic key unless a
// source is given), with a VM library unless library is empty.
void AddJre(FakePlatform& platform, const std::string& name, const std::string& home,
            const std::string& library = "bin\\client\\jvm.dll", const std::string& source = "")
{
    platform.AddInstalled(name, home, source);
    // With an empty library the registration has a home but no VM library, a home the search must
    // pass over.
    if (!library.empty())
        AddLibrary(platform, home, library);
}

// A registration whose name is not a version (Zulu, Liberica, a folder).
void AddNamed(FakePlatform& platform, const std::string& source, const std::string& name,
              const std::string& home, const std::string& release = "")
{
    // With nameIsVersion false, the registration's name is not read as a version; the search looks
    // at the release file or folder names instead.
    platform.AddInstalled(name, home, source).nameIsVersion = false;
    AddLibrary(platform, home);
    if (!release.empty())
        platform.fileContents[home + "\\release"] = "JAVA_VERSION=\"" + release + "\"\n";
}

struct Outcome {
    bool found = false;
    std::string home;
    JavaVersion version;
};

// The search with the configured texts. An empty "Preferred versions"
// leaves no entry at all (a configuration gives one empty entry, which
// matches only a digitless name).
Outcome Search(FakePlatform& platform, const std::string& minimum, const std::string& maximum,
               const std::string& preferred)
{
    // A fresh Launcher per call keeps bounds and preferences from carrying over between searches.
    // BoundFromText's second argument is true only for the upper bound.
    Launcher launcher(platform);
    launcher.minVersion = BoundFromText(minimum, false);
    launcher.maxVersion = BoundFromText(maximum, true);
    if (!preferred.empty())
        SplitAtSeparator(launcher.preferredVersions, preferred, ";");
    Outcome outcome;
    // found is false when no candidate qualifies; home and version are read only when it is true.
    outcome.found = FindRegistryJre(launcher, outcome.home, outcome.version);
    return outcome;
}

// Runs only the gathering step. It gives one RuntimeVerdict per registration and one for
// JAVA_HOME, each with its verdict text, its version and where that version came from.
std::vector<RuntimeVerdict> Verdicts(FakePlatform& platform, const std::string& minimum = "any",
                                     const std::string& maximum = "any")
{
    Launcher launcher(platform);
    launcher.minVersion = BoundFromText(minimum, false);
    launcher.maxVersion = BoundFromText(maximum, true);
    std::vector<RuntimeVerdict> verdicts;
    GatherCandidates(launcher, verdicts);
    return verdicts;
}

struct ChoiceCase {
    const char* minimum;
    const char* maximum;
    const char* preferred;
    const char* chosen;  // empty: the search fails
    // Registrations of today's installers above the maximum are added.
    bool modernAboveTheMaximum = false;
};

const char* const kWorkedExample[] = {"1.4", "1.4.2_05", "1.5", "1.5.0_06", "1.6"};

class WorkedExampleTest : public ::testing::TestWithParam<ChoiceCase> {
protected:
    void Check(FakePlatform& platform)
    {
        const Outcome outcome =
            Search(platform, GetParam().minimum, GetParam().maximum, GetParam().preferred);
        const std::string chosen = GetParam().chosen;
        ASSERT_EQ(outcome.found, !chosen.empty());
        if (outcome.found) {
            EXPECT_EQ(outcome.home, "C:\\Java\\" + chosen + "\\");
            JavaVersion expected;
            expected.Parse(chosen, 0);
            EXPECT_TRUE(Equals(outcome.version, expected));
        }
    }
};

TEST_P(WorkedExampleTest, ChoosesTheSubkey)
{
    FakePlatform platform;
    for (const char* name : kWorkedExample)
        AddJre(platform, name, std::string("C:\\Java\\") + name);
    Check(platform);
}

// Today's registrations beside the classic ones: older or as new as the one
// the example chooses (the classic key comes first, so it wins a tie), and
// in the cases with a maximum, newer ones above it.
TEST_P(WorkedExampleTest, ChoosesTheSameWithModernRegistrationsPresent)
{
    FakePlatform platform;
    for (const char* name : kWorkedExample)
        AddJre(platform, name, std::string("C:\\Java\\") + name);
    AddNamed(platform, "HKLM\\Software\\Azul Systems\\Zulu\\zulu-6", "zulu-6", "C:\\Zulu\\zulu-6");
    AddNamed(platform, "HKLM\\Software\\BellSoft\\Liberica\\jdk-1.5", "jdk-1.5",
             "C:\\Liberica\\jdk-1.5");
    AddJre(platform, "1.4.2_05", "C:\\User\\jre-1.4.2_05", "bin\\client\\jvm.dll",
           "HKCU\\Software\\JavaSoft\\Java Runtime Environment\\1.4.2_05");
    // JAVA_HOME's release file gives 1.5.0_01, older than 1.5.0_06, so it never wins the cases
    // that choose 1.5.0_06.
    platform.environment["JAVA_HOME"] = "C:\\Java\\home-1.5";
    AddLibrary(platform, "C:\\Java\\home-1.5");
    platform.fileContents["C:\\Java\\home-1.5\\release"] = "JAVA_VERSION=\"1.5.0_01\"\n";
    // Only the cases with a maximum add these. Each is above that maximum, so any of them would be
    // chosen if the bound were not kept.
    if (GetParam().modernAboveTheMaximum) {
        AddJre(platform, "17.0.9", "C:\\Program Files\\Java\\jdk-17", "bin\\server\\jvm.dll",
               "HKLM\\Software\\JavaSoft\\JDK\\17.0.9");
        AddJre(platform, "8.0.392.8", "C:\\Temurin\\jre-8", "bin\\server\\jvm.dll",
               "HKLM\\Software\\Eclipse Adoptium\\JRE\\8.0.392.8\\hotspot\\MSI");
        AddNamed(platform, "HKCU\\Software\\Azul Systems\\Zulu\\zulu-11", "zulu-11",
                 "C:\\Zulu\\zulu-11", "11.0.21");
    }
    Check(platform);
}

// Worked: "1.4".."1.5" chooses 1.5.0_06 although it is above 1.5, so a maximum covers the updates
// of the version it names. "1.6.1" is above 1.6, the newest, so nothing qualifies. In "1.7;1.4"
// the 1.7 entry matches nothing and 1.4 decides.
INSTANTIATE_TEST_SUITE_P(Table, WorkedExampleTest, ::testing::Values(
    ChoiceCase{"1.4", "any", "", "1.6"},
    ChoiceCase{"1.4", "any", "1.5", "1.5.0_06"},
    ChoiceCase{"1.4", "any", "1.7;1.4", "1.4.2_05"},
    ChoiceCase{"1.4.2", "1.5", "", "1.5.0_06", true},
    ChoiceCase{"1.5.0_06", "1.5.0_06", "", "1.5.0_06", true},
    ChoiceCase{"1.6.1", "any", "", ""},
    // The first preferred entry that matches anything decides.
    ChoiceCase{"any", "any", "1.4;1.6", "1.4.2_05"},
    // A cleared maximum (no digits) is no bound, as in the requirement text.
    ChoiceCase{"1.4", "", "", "1.6"},
    ChoiceCase{"", "", "", "1.6"}));

// A machine of today: each layout of the registry once, HKCU and JAVA_HOME.
class ModernMachineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The classic key's 1.8 lost its files; its JDK twin has its VM in jre\.
        AddJre(platform, "1.8.0_392", "C:\\Java\\jre1.8.0_392", "");
        // This key adds no library, but its home is 17.0.9's folder without the trailing
        // backslash, and that folder has one. The verdicts below show 17 as the candidate and
        // 17.0.9 as its duplicate.
        AddJre(platform, "17", "C:\\Java\\jdk-17", "", "HKLM\\Software\\JavaSoft\\JDK\\17");
        AddJre(platform, "17.0.9", "C:\\Java\\jdk-17\\", "bin\\server\\jvm.dll",
               "HKLM\\Software\\JavaSoft\\JDK\\17.0.9");
        AddJre(platform, "1.8.0_392", "C:\\Java\\jdk1.8.0_392", "jre\\bin\\server\\jvm.dll",
               "HKLM\\Software\\JavaSoft\\Java Development Kit\\1.8.0_392");
        AddJre(platform, "21.0.2.13", "C:\\Temurin\\jdk-21\\", "bin\\server\\jvm.dll",
               "HKLM\\Software\\Eclipse Adoptium\\JDK\\21.0.2.13\\hotspot\\MSI");
        AddJre(platform, "8.0.392.8", "C:\\Temurin\\jre-8\\", "bin\\server\\jvm.dll",
               "HKLM\\Software\\Eclipse Adoptium\\JRE\\8.0.392.8\\hotspot\\MSI");
        AddJre(platform, "11.0.21.9", "C:\\Microsoft\\jdk-11\\", "bin\\server\\jvm.dll",
               "HKLM\\Software\\Microsoft\\JDK\\11.0.21.9\\hotspot\\MSI");
        AddNamed(platform, "HKLM\\Software\\Azul Systems\\Zulu\\zulu-11", "zulu-11",
                 "C:\\Zulu\\zulu-11", "11.0.22");
        AddNamed(platform, "HKLM\\Software\\BellSoft\\Liberica\\jdk-8", "jdk-8",
                 "C:\\Liberica\\jdk-8");
        // bin\default is not among the locations FindJvmLibrary probes (see its order below). The
        // server library added next is what makes this home usable.
        AddJre(platform, "17.0.10.7", "C:\\Users\\u\\Semeru\\jdk-17\\", "bin\\default\\jvm.dll",
               "HKCU\\Software\\Semeru\\JDK\\17.0.10.7\\openj9\\MSI");
        AddLibrary(platform, "C:\\Users\\u\\Semeru\\jdk-17", "bin\\server\\jvm.dll");
    }

    FakePlatform platform;
};

TEST_F(ModernMachineTest, ChoosesByRangeAndPreferenceAcrossEveryLayout)
{
    const struct {
        const char* minimum;
        const char* maximum;
        const char* preferred;
        bool javaHome;
        const char* home;  // empty: none
        const char* version;
    } cases[] = {
        {"any", "any", "", false, "C:\\Temurin\\jdk-21\\", "21.0.2.13"},
        {"any", "any", "", true, "C:\\Java\\jdk-22\\", "22.0.1"},
        {"11", "17", "", false, "C:\\Users\\u\\Semeru\\jdk-17\\", "17.0.10.7"},
        {"any", "any", "11", false, "C:\\Zulu\\zulu-11\\", "11.0.22"},
        {"any", "any", "17.0.9", false, "C:\\Java\\jdk-17\\", "17.0.9"},
        // 1.8.0_392 three times: the classic key has no VM library, the
        // JDK's comes next; Liberica's 1.8 is older.
        {"1.8", "1.8", "", false, "C:\\Java\\jdk1.8.0_392\\", "1.8.0.392"},
        {"1.8", "1.8", "1.8.0.0", false, "C:\\Liberica\\jdk-8\\", "1.8"},
        {"23", "any", "", true, "", ""},
    };
    // The JAVA_HOME folder is set up once; each case only sets or erases the variable.
    AddLibrary(platform, "C:\\Java\\jdk-22", "bin\\server\\jvm.dll");
    platform.fileContents["C:\\Java\\jdk-22\\release"] = "JAVA_VERSION=\"22.0.1\"\n";
    for (const auto& c : cases) {
        if (c.javaHome)
            platform.environment["JAVA_HOME"] = "C:\\Java\\jdk-22";
        else
            platform.environment.erase("JAVA_HOME");
        const Outcome outcome = Search(platform, c.minimum, c.maximum, c.preferred);
        const std::string what = std::string(c.minimum) + ".." + c.maximum + " " + c.preferred;
        ASSERT_EQ(outcome.found, *c.home != '\0') << what;
        if (outcome.found) {
            EXPECT_EQ(outcome.home, c.home) << what;
            EXPECT_EQ(Format(outcome.version), c.version) << what;
        }
    }
}

TEST_F(ModernMachineTest, OneVerdictPerRegistrationInTheFixedOrder)
{
    // A relative JAVA_HOME is judged "not an absolute path" and comes last, after every
    // registration.
    platform.environment["JAVA_HOME"] = "jdk-22";
    // The classic 1.8 key is refused for its missing library, and every other home is at least
    // 1.8, so each remaining one is a candidate or a duplicate.
    const std::vector<RuntimeVerdict> verdicts = Verdicts(platform, "1.8");
    std::vector<std::string> seen;
    for (const RuntimeVerdict& v : verdicts)
        seen.push_back(v.source + ": " + v.verdict);
    EXPECT_EQ(seen, (std::vector<std::string>{
        "HKLM\\Software\\JavaSoft\\Java Runtime Environment\\1.8.0_392: no VM library",
        "HKLM\\Software\\JavaSoft\\JDK\\17: candidate",
        "HKLM\\Software\\JavaSoft\\JDK\\17.0.9: duplicate of HKLM\\Software\\JavaSoft\\JDK\\17",
        "HKLM\\Software\\JavaSoft\\Java Development Kit\\1.8.0_392: candidate",
        "HKLM\\Software\\Eclipse Adoptium\\JDK\\21.0.2.13\\hotspot\\MSI: candidate",
        "HKLM\\Software\\Eclipse Adoptium\\JRE\\8.0.392.8\\hotspot\\MSI: candidate",
        "HKLM\\Software\\Microsoft\\JDK\\11.0.21.9\\hotspot\\MSI: candidate",
        "HKLM\\Software\\Azul Systems\\Zulu\\zulu-11: candidate",
        "HKLM\\Software\\BellSoft\\Liberica\\jdk-8: candidate",
        "HKCU\\Software\\Semeru\\JDK\\17.0.10.7\\openj9\\MSI: candidate",
        "JAVA_HOME: not an absolute path"}));
    ASSERT_EQ(verdicts.size(), 11u);
    // Index 7 is the registration named "zulu-11", whose version comes from its release file.
    // Index 8 is the one named "jdk-8", whose name gives 1.8.
    EXPECT_EQ(verdicts[7].versionOrigin, "release file");
    EXPECT_EQ(Format(verdicts[7].version), "11.0.22");
    EXPECT_EQ(verdicts[8].versionOrigin, "name");
    EXPECT_EQ(Format(verdicts[8].version), "1.8");
    EXPECT_EQ(Format(verdicts[5].version), "1.8.0.392");  // Temurin's 8.0.392.8
}

TEST(FindRegistryJre, PassesOverHomesWithoutAVmLibrary)
{
    FakePlatform platform;
    // 1.6 is newer but has no library, so the older 1.5 is chosen.
    AddJre(platform, "1.6", "C:\\Java\\broken", "");
    AddJre(platform, "1.5", "C:\\Java\\good");
    const Outcome outcome = Search(platform, "any", "any", "");
    ASSERT_TRUE(outcome.found);
    EXPECT_EQ(outcome.home, "C:\\Java\\good\\");
}

TEST(FindRegistryJre, HomesThatAreNoFoldersToSearch)
{
    // An empty home would probe "\bin\client\jvm.dll" at the root of the
    // current drive, a relative one the current directory: neither is a JRE.
    FakePlatform platform;
    AddJre(platform, "1.7", "");
    AddJre(platform, "1.8", "jre8");
    platform.AddInstalled("1.6", "").hasHome = false;  // no JavaHome at all
    // With a library at the drive root, an empty home would be found if it were ever probed. Every
    // probe must instead start with "C:\".
    platform.files.insert("\\bin\\client\\jvm.dll");
    // JAVA_HOME is empty, relative, rooted without a drive, or drive-relative; none of these may
    // be found.
    for (const char* javaHome : {"", "jdk-17", "\\jdk-17", "C:jdk-17"}) {
        platform.environment["JAVA_HOME"] = javaHome;
        const Outcome outcome = Search(platform, "any", "any", "");
        EXPECT_FALSE(outcome.found) << javaHome;
        for (const std::string& probe : platform.probes)
            EXPECT_TRUE(probe.rfind("C:\\", 0) == 0) << probe;
    }
    // The loop's last value, "C:jdk-17", is still set, so the fourth verdict is JAVA_HOME's. The
    // first three are the registrations in the order added: the empty home, the relative "jre8"
    // and the one with no home.
    std::vector<std::string> seen;
    for (const RuntimeVerdict& v : Verdicts(platform))
        seen.push_back(v.verdict);
    EXPECT_EQ(seen, (std::vector<std::string>{"empty home", "not an absolute path", "no home",
                                              "not an absolute path"}));
    // Absolute means a drive letter followed by either separator, or a server share. A bare drive,
    // a drive-relative path, a rooted path, three leading separators and a colon without a drive
    // are not absolute.
    for (const char* absolute : {"C:\\Java", "c:/Java", "\\\\server\\share", "//server/share"})
        EXPECT_TRUE(platform.IsAbsolutePath(absolute)) << absolute;
    for (const char* relative : {"Java", "C:", "C:Java", "\\Java", "\\\\\\x", ":\\x"})
        EXPECT_FALSE(platform.IsAbsolutePath(relative)) << relative;
}

TEST(FindRegistryJre, JavaHomeComesLastAndCountsLikeAnyRegistration)
{
    FakePlatform platform;
    AddJre(platform, "17.0.9", "C:\\Java\\jdk-17.0.9");
    struct Case {
        const char* what;
        std::string home;
        std::string release;
        const char* chosen;
    } cases[] = {
        {"newer by its release file", "C:\\Java\\jdk-21", "JAVA_VERSION=\"21.0.1\"\n",
         "C:\\Java\\jdk-21\\"},
        {"without a release file, by its folder name", "C:\\Java\\jdk-21\\", "",
         "C:\\Java\\jdk-21\\"},
        {"as new: the registry's comes first", "C:\\Java\\jdk-21", "JAVA_VERSION=\"17.0.9\"\n",
         "C:\\Java\\jdk-17.0.9\\"},
        {"the same home: one runtime", "C:\\JAVA\\JDK-17.0.9\\", "", "C:\\Java\\jdk-17.0.9\\"},
        {"a file, not a folder", "C:\\Java\\jdk-21\\bin\\java.exe", "", "C:\\Java\\jdk-17.0.9\\"},
    };
    for (const Case& c : cases) {
        // Each case works on a copy, so its JAVA_HOME and release file do not reach the next.
        // Every copy gets jdk-21's java.exe and server library.
        FakePlatform p = platform;
        p.fileContents["C:\\Java\\jdk-21\\bin\\java.exe"] = "MZ";
        AddLibrary(p, "C:\\Java\\jdk-21", "bin\\server\\jvm.dll");
        if (!c.release.empty())
            p.fileContents["C:\\Java\\jdk-21\\release"] = c.release;
        // Worked: with no release file the folder name jdk-21 gives 21. A release file of 17.0.9
        // ties the registry's 17.0.9, which comes first. "C:\JAVA\JDK-17.0.9\" is the registered
        // home in other letter case, so it counts once. A path to java.exe is no folder.
        p.environment["JAVA_HOME"] = c.home;
        const Outcome outcome = Search(p, "any", "any", "");
        ASSERT_TRUE(outcome.found) << c.what;
        EXPECT_EQ(outcome.home, c.chosen) << c.what;
    }
}

TEST(FindRegistryJre, ReleaseFilesThatGiveNoVersion)
{
    // Named "zulu-11": without a usable release file the name gives 11.
    const struct {
        const char* what;
        std::string release;
        const char* version;
        const char* origin;
    } cases[] = {
        {"readable", "JAVA_VERSION=\"11.0.22\"\n", "11.0.22", "release file"},
        {"empty", "", "11", "name"},
        {"binary", std::string("\x7f" "ELF\0\0\xff\xfe JAVA_VERSION=\0\"1\"", 24), "11", "name"},
        {"no digits", "JAVA_VERSION=\"next\"\n", "11", "name"},
        {"1 MB, the line past what is read", std::string(1 << 20, '#') +
                                                 "\nJAVA_VERSION=\"99\"\n", "11", "name"},
        {"1 MB, the line first", "JAVA_VERSION=\"11.0.3\"\n" + std::string(1 << 20, ' '),
         "11.0.3", "release file"},
    };
    // A fresh platform per case where only the release file changes. The verdict stays "candidate"
    // whatever the file holds; only the version and its origin change. The 1 MB cases show that
    // only the start of the file is read.
    for (const auto& c : cases) {
        FakePlatform platform;
        AddNamed(platform, "HKLM\\Software\\Azul Systems\\Zulu\\zulu-11", "zulu-11",
                 "C:\\Zulu\\zulu-11");
        platform.fileContents["C:\\Zulu\\zulu-11\\release"] = c.release;
        const std::vector<RuntimeVerdict> verdicts = Verdicts(platform);
        ASSERT_EQ(verdicts.size(), 1u);
        EXPECT_EQ(Format(verdicts[0].version), c.version) << c.what;
        EXPECT_EQ(verdicts[0].versionOrigin, c.origin) << c.what;
        EXPECT_EQ(verdicts[0].verdict, "candidate") << c.what;
    }
}

TEST(FindRegistryJre, DigitlessNamesAreVersionZero)
{
    FakePlatform platform;
    AddJre(platform, "jre", "C:\\plain");
    AddNamed(platform, "HKLM\\Software\\BellSoft\\Liberica\\current", "current", "C:\\current");
    const Outcome outcome = Search(platform, "1.4", "any", "");
    // Both digitless homes have version 0, below the minimum 1.4, so nothing is found.
    EXPECT_FALSE(outcome.found);
    const std::vector<RuntimeVerdict> verdicts = Verdicts(platform, "any");
    ASSERT_EQ(verdicts.size(), 2u);
    EXPECT_EQ(Format(verdicts[0].version), "0.0.0.0");
    // The second has a name that is no version and no release file. It has no version origin and
    // is still a candidate.
    EXPECT_EQ(verdicts[1].versionOrigin, "none");
    EXPECT_EQ(verdicts[1].verdict, "candidate");
}

TEST(FindRegistryJre, EqualVersionsKeepTheRegistryOrder)
{
    FakePlatform platform;
    AddJre(platform, "1.5", "C:\\first");
    AddJre(platform, "1.5.0", "C:\\second");
    AddJre(platform, "1.4", "C:\\older");
    // 1.5 and 1.5.0 compare equal, so the one registered first wins both without a preference and
    // with the preference "1.5.0".
    EXPECT_EQ(Search(platform, "any", "any", "").home, "C:\\first\\");
    EXPECT_EQ(Search(platform, "any", "any", "1.5.0").home, "C:\\first\\");
}

TEST(FindRegistryJre, ADigitlessNameCountsOnlyWithAnOpenMinimumAndSortsLast)
{
    FakePlatform platform;
    AddJre(platform, "jre", "C:\\plain");
    EXPECT_FALSE(Search(platform, "1.4", "any", "").found);
    AddJre(platform, "1.4", "C:\\j14");
    // With an open minimum "jre" is a candidate, but version 0 sorts below 1.4.
    EXPECT_EQ(Search(platform, "any", "any", "").home, "C:\\j14\\");
    // An empty entry matches only "jre".
    EXPECT_EQ(Search(platform, "any", "any", ";").home, "C:\\plain\\");
}

TEST(FindRegistryJre, OneHomeRegisteredTwiceIsOneCandidate)
{
    const struct {
        const char* what;
        std::vector<std::pair<std::string, std::string>> registrations;  // name, home
        const char* maximum;
        const char* preferred;
        const char* home;
        const char* version;
    } cases[] = {
        {"the most specific version counts", {{"17", "C:\\jdk"}, {"17.0.9", "C:\\jdk"}}, "any",
         "17.0.9", "C:\\jdk\\", "17.0.9"},
        {"letter case and the trailing backslash do not count",
         {{"17", "C:\\Java\\JDK"}, {"17.0.9", "c:\\java\\jdk\\"}}, "any", "17.0.9",
         "C:\\Java\\JDK\\", "17.0.9"},
        {"as many components: the first registration's",
         {{"17.0.9", "C:\\jdk"}, {"17.0.8", "C:\\jdk"}}, "any", "", "C:\\jdk\\", "17.0.9"},
        // At the place of its first registration: a tie goes to it.
        {"the place of the first", {{"17", "C:\\a"}, {"17.0.9", "C:\\b"}, {"17.0.9", "C:\\a"}},
         "any", "", "C:\\a\\", "17.0.9"},
    };
    // Worked: "17" and "17.0.9" on one home give 17.0.9, the more specific. Two versions with as
    // many components keep the first registration's. In the last case C:\a is first registered as
    // 17, so its later 17.0.9 ties C:\b and wins from C:\a's earlier place.
    for (const auto& c : cases) {
        FakePlatform platform;
        for (const auto& [name, home] : c.registrations) {
            // Registering a home twice writes its library twice, to the same path.
            platform.AddInstalled(name, home);
            AddLibrary(platform, home);
        }
        const Outcome outcome = Search(platform, "any", c.maximum, c.preferred);
        ASSERT_TRUE(outcome.found) << c.what;
        EXPECT_EQ(outcome.home, c.home) << c.what;
        EXPECT_EQ(Format(outcome.version), c.version) << c.what;
    }
}

// Oracle's Java 8 installer registers one home under "1.8" and under its
// full version. The home is what its most specific registration says, and
// the range is tested with that: a maximum below it excludes the home under
// either key.
TEST(FindRegistryJre, TheRangeIsTestedOnceWithTheHomesMostSpecificVersion)
{
    const struct {
        const char* what;
        std::vector<std::pair<std::string, std::string>> registrations;  // name, home
        const char* minimum;
        const char* maximum;
        const char* home;  // empty: none
        const char* version;
    } cases[] = {
        {"the short key first", {{"1.8", "C:\\jre8"}, {"1.8.0_391", "C:\\jre8"}}, "any",
         "1.8.0_200", "", ""},
        {"the full key first", {{"1.8.0_391", "C:\\jre8"}, {"1.8", "C:\\jre8"}}, "any",
         "1.8.0_200", "", ""},
        {"an older update elsewhere",
         {{"1.8", "C:\\jre8"}, {"1.8.0_191", "C:\\jre8u191"}, {"1.8.0_391", "C:\\jre8"}}, "any",
         "1.8.0_200", "C:\\jre8u191\\", "1.8.0.191"},
        {"a minimum above the short key", {{"1.8", "C:\\jre8"}, {"1.8.0_391", "C:\\jre8"}},
         "1.8.0_300", "any", "C:\\jre8\\", "1.8.0.391"},
        {"within both bounds", {{"1.8", "C:\\jre8"}, {"1.8.0_391", "C:\\jre8"}}, "1.8",
         "1.8.0_400", "C:\\jre8\\", "1.8.0.391"},
        {"17 beside 17.0.9", {{"17", "C:\\jdk"}, {"17.0.9", "C:\\jdk"}}, "any", "17.0.5", "", ""},
    };
    for (const auto& c : cases) {
        FakePlatform platform;
        for (const auto& [name, home] : c.registrations) {
            platform.AddInstalled(name, home);
            AddLibrary(platform, home);
        }
        // A home is out of range when the version of its most specific registration is. So a
        // maximum of 1.8.0_200 excludes C:\jre8 (1.8.0_391) under either key, and 17.0.5 excludes
        // 17.0.9's home even under "17".
        const Outcome outcome = Search(platform, c.minimum, c.maximum, "");
        ASSERT_EQ(outcome.found, *c.home != '\0') << c.what;
        if (outcome.found) {
            EXPECT_EQ(outcome.home, c.home) << c.what;
            EXPECT_EQ(Format(outcome.version), c.version) << c.what;
        }
    }
    // The trace says which registration put the home out of range.
    FakePlatform platform;
    platform.AddInstalled("1.8", "C:\\jre8");
    platform.AddInstalled("1.8.0_391", "C:\\jre8");
    AddLibrary(platform, "C:\\jre8");
    const std::vector<RuntimeVerdict> verdicts = Verdicts(platform, "any", "1.8.0_200");
    ASSERT_EQ(verdicts.size(), 2u);
    // The verdict goes to the first registration of the home, naming the version and key of its
    // most specific one. The second registration is marked its duplicate.
    EXPECT_EQ(verdicts[0].verdict,
              "out of range (version 1.8.0.391 of "
              "HKLM\\Software\\JavaSoft\\Java Runtime Environment\\1.8.0_391)");
    EXPECT_EQ(verdicts[1].verdict,
              "duplicate of HKLM\\Software\\JavaSoft\\Java Runtime Environment\\1.8");
}

// A home whose registration names no version: its release file, the
// release file of the JDK 8 whose jre folder it is, the number in its name,
// in its folder's name or in the name of the folder above; else unknown.
TEST(FindRegistryJre, VersionsOfHomesThatNoNameTells)
{
    const struct {
        const char* what;
        const char* javaHome;
        std::vector<std::pair<std::string, std::string>> files;  // path, release text
        const char* version;  // "unknown" when none
        const char* origin;
    } cases[] = {
        {"its release file", "C:\\opt\\jdk", {{"C:\\opt\\jdk\\release", "21.0.2"}}, "21.0.2",
         "release file"},
        {"a JDK 8's jre folder", "C:\\opt\\jdk1.8.0_392\\jre",
         {{"C:\\opt\\jdk1.8.0_392\\release", "1.8.0_392"}}, "1.8.0.392",
         "release file of its JDK"},
        {"a JDK 8's jre folder, upper case", "C:\\opt\\java8\\JRE\\",
         {{"C:\\opt\\java8\\release", "1.8.0_392"}}, "1.8.0.392", "release file of its JDK"},
        {"the folder above names it", "C:\\opt\\jdk1.8.0_392\\jre", {}, "1.8.0.392",
         "folder name"},
        {"only a jre folder has that file", "C:\\opt\\tools\\lib",
         {{"C:\\opt\\tools\\release", "1.8.0_392"}}, "unknown", "none"},
        {"its own name first", "C:\\Java17\\jdk-21", {}, "21", "name"},
        {"nothing tells", "C:\\opt\\tools\\jdk", {}, "unknown", "none"},
    };
    for (const auto& c : cases) {
        FakePlatform platform;
        platform.environment["JAVA_HOME"] = c.javaHome;
        // AddLibrary appends a backslash only when missing, so a JAVA_HOME already ending in one
        // is used as it is.
        AddLibrary(platform, c.javaHome);
        for (const auto& [path, release] : c.files)
            platform.fileContents[path] = "JAVA_VERSION=\"" + release + "\"\n";
        const std::vector<RuntimeVerdict> verdicts = Verdicts(platform);
        ASSERT_EQ(verdicts.size(), 1u) << c.what;
        // VersionText turns an unknown version into "unknown" instead of a number.
        EXPECT_EQ(VersionText(verdicts[0].version, verdicts[0].versionKnown), c.version)
            << c.what;
        EXPECT_EQ(verdicts[0].versionOrigin, c.origin) << c.what;
        EXPECT_EQ(verdicts[0].verdict, "candidate") << c.what;
    }
    // A registry key whose name is no version at all, the classic key's
    // aside, goes the same way.
    FakePlatform platform;
    // The name "current" gives no version and there is no release file, so the folder name jdk-21
    // decides with origin "folder name".
    platform.AddInstalled("current", "C:\\Java\\jdk-21", "HKLM\\Software\\JavaSoft\\JDK\\current");
    AddLibrary(platform, "C:\\Java\\jdk-21");
    const std::vector<RuntimeVerdict> verdicts = Verdicts(platform);
    ASSERT_EQ(verdicts.size(), 1u);
    EXPECT_EQ(Format(verdicts[0].version), "21");
    EXPECT_EQ(verdicts[0].versionOrigin, "folder name");
}

// With no preferred versions (one empty entry, as a configuration without
// the key gives) a runtime whose version nothing tells is taken last, not
// first; it counts only where no bound is set.
TEST(FindRegistryJre, ARuntimeOfUnknownVersionComesAfterEveryKnownOne)
{
    FakePlatform platform;
    AddJre(platform, "21.0.2", "C:\\Java\\jdk-21", "bin\\server\\jvm.dll",
           "HKLM\\Software\\JavaSoft\\JDK\\21.0.2");
    AddJre(platform, "25", "C:\\Java\\jdk-25", "bin\\server\\jvm.dll",
           "HKLM\\Software\\JavaSoft\\JDK\\25");
    // This home gives no version: it has no release file, and neither "jre" nor "tools" holds a
    // number.
    platform.environment["JAVA_HOME"] = "C:\\opt\\tools\\jre";
    AddLibrary(platform, "C:\\opt\\tools\\jre", "bin\\server\\jvm.dll");
    const struct {
        const char* minimum;
        const char* maximum;
        const char* preferred;
        const char* home;
    } cases[] = {
        {"", "", ";", "C:\\Java\\jdk-25\\"},
        {"", "", "", "C:\\Java\\jdk-25\\"},
        {"any", "any", "next;;0", "C:\\Java\\jdk-25\\"},
        {"any", "any", "21", "C:\\Java\\jdk-21\\"},
        {"26", "", "", ""},
        {"", "20", "", ""},
    };
    // In every case with an empty minimum and maximum, or "any", the unknown runtime loses to the
    // newest known one, whatever empty, digitless or zero preferred entries are given. A minimum
    // of 26 or a maximum of 20 leaves no candidate at all.
    for (const auto& c : cases) {
        const Outcome outcome = Search(platform, c.minimum, c.maximum, c.preferred);
        const std::string what = std::string(c.minimum) + ".." + c.maximum + " " + c.preferred;
        ASSERT_EQ(outcome.found, *c.home != '\0') << what;
        if (outcome.found) {
            EXPECT_EQ(outcome.home, c.home) << what;
        }
    }
    // Alone, and with no bound, it is still the one.
    platform.installed.clear();
    EXPECT_EQ(Search(platform, "", "", ";").home, "C:\\opt\\tools\\jre\\");
    // Any bound excludes a runtime of unknown version.
    EXPECT_FALSE(Search(platform, "1.8", "", ";").found);
    // The trace names it for what it is.
    const std::vector<RuntimeVerdict> verdicts = Verdicts(platform);
    ASSERT_EQ(verdicts.size(), 1u);
    EXPECT_FALSE(verdicts[0].versionKnown);
}

TEST(FindRegistryJre, ThousandsOfRegistrations)
{
    FakePlatform platform;
    // 5000 registrations whose homes have no files; each must be passed over before the one usable
    // home is reached.
    for (int i = 0; i < 5000; ++i)
        platform.AddInstalled("17.0." + std::to_string(i), "C:\\gone\\" + std::to_string(i),
                              "HKLM\\Software\\Eclipse Adoptium\\JDK\\17.0." + std::to_string(i) +
                                  "\\hotspot\\MSI");
    AddJre(platform, "11.0.2", "C:\\Java\\jdk-11");
    const Outcome outcome = Search(platform, "any", "any", "");
    ASSERT_TRUE(outcome.found);
    EXPECT_EQ(outcome.home, "C:\\Java\\jdk-11\\");
}

TEST(ProbeJvmLibrary, PassesOverLibrariesOfAnotherMachine)
{
    // Worked: an i386 launcher passes over an AMD64 client library and takes the i386 server one,
    // counting one foreign file. With only foreign libraries it finds nothing. A file that is no
    // PE, or an own machine the build does not know, is taken as found with nothing foreign.
    const struct {
        const char* what;
        ExecutableMachine own;
        std::string client;  // absent when empty
        std::string server;
        const char* found;   // location, empty for none
        std::size_t foreign;
    } cases[] = {
        {"another machine's first", {ExecutableMachine::kPe, 0x14c, 0}, kAmd64, kI386,
         "bin\\server\\jvm.dll", 1},
        {"only another machine's", {ExecutableMachine::kPe, 0x14c, 0}, kAmd64, "", "", 1},
        {"both of it", {ExecutableMachine::kPe, 0x14c, 0}, kAmd64, kAmd64, "", 2},
        {"the 64-bit launcher", {ExecutableMachine::kPe, 0x8664, 0}, kI386, kAmd64,
         "bin\\server\\jvm.dll", 1},
        // No PE at all: loading it tells the user what is wrong.
        {"a truncated library", {ExecutableMachine::kPe, 0x14c, 0}, std::string("MZ\x90\0", 4),
         kI386, "bin\\client\\jvm.dll", 0},
        {"an ELF file", {ExecutableMachine::kPe, 0x14c, 0}, ElfHead(2, 1, 62), "",
         "bin\\client\\jvm.dll", 0},
        {"an own machine the build does not know", ExecutableMachine(), kAmd64, "",
         "bin\\client\\jvm.dll", 0},
    };
    for (const auto& c : cases) {
        FakePlatform platform;
        // machine is what the launcher itself can load; ExecutableMachine() is the default value.
        platform.machine = c.own;
        if (!c.client.empty())
            platform.fileContents["C:\\j\\bin\\client\\jvm.dll"] = c.client;
        if (!c.server.empty())
            platform.fileContents["C:\\j\\bin\\server\\jvm.dll"] = c.server;
        // The probe gives the first usable path and every file of another machine it passed over.
        // FindJvmLibrary must agree on the path.
        const JvmLibraryProbe probe = ProbeJvmLibrary(platform, "C:\\j\\");
        EXPECT_EQ(probe.path, *c.found ? std::string("C:\\j\\") + c.found : "") << c.what;
        EXPECT_EQ(probe.foreign.size(), c.foreign) << c.what;
        EXPECT_EQ(FindJvmLibrary(platform, "C:\\j\\"), probe.path) << c.what;
    }
}

TEST(ProbeJvmLibrary, AFileThatCannotBeReadIsTaken)
{
    FakePlatform platform;
    // The file exists but has no contents to read, so its machine cannot be checked and it is
    // taken.
    platform.files.insert("C:\\j\\bin\\client\\jvm.dll");  // exists, no contents to read
    EXPECT_EQ(FindJvmLibrary(platform, "C:\\j\\"), "C:\\j\\bin\\client\\jvm.dll");
}

TEST(FindRegistryJre, ARuntimeOfAnotherMachineIsPassedOver)
{
    FakePlatform platform;
    platform.AddInstalled("21", "C:\\Java\\jdk-21-x64", "HKLM\\Software\\JavaSoft\\JDK\\21");
    AddLibrary(platform, "C:\\Java\\jdk-21-x64", "bin\\server\\jvm.dll", kAmd64);
    AddJre(platform, "17", "C:\\Java\\jdk-17-x86");
    const Outcome outcome = Search(platform, "any", "any", "");
    ASSERT_TRUE(outcome.found);
    EXPECT_EQ(outcome.home, "C:\\Java\\jdk-17-x86\\");
    const std::vector<RuntimeVerdict> verdicts = Verdicts(platform);
    ASSERT_FALSE(verdicts.empty());
    // The newer 21 is passed over for its AMD64 library. Its verdict names the file and both
    // machines.
    EXPECT_EQ(verdicts[0].verdict,
              "other architecture: C:\\Java\\jdk-21-x64\\bin\\server\\jvm.dll is AMD64, this "
              "launcher loads i386");
}

TEST(FindJvmLibrary, TakesTheFirstLocationThatExists)
{
    FakePlatform platform;
    // With no files every location is probed, in this fixed order, and the result is empty.
    EXPECT_EQ(FindJvmLibrary(platform, "C:\\j\\"), "");
    EXPECT_EQ(platform.probes,
              (std::vector<std::string>{
                  "C:\\j\\bin\\client\\jvm.dll", "C:\\j\\bin\\server\\jvm.dll",
                  "C:\\j\\bin\\classic\\jvm.dll", "C:\\j\\bin\\hotspot\\jvm.dll",
                  "C:\\j\\jre\\bin\\client\\jvm.dll", "C:\\j\\jre\\bin\\server\\jvm.dll"}));
    // Each insertion adds a location earlier in the order, which then wins: jre\bin\server, then
    // jre\bin\client, then bin\hotspot, and finally bin\client ahead of bin\server.
    platform.files = {"C:\\j\\jre\\bin\\server\\jvm.dll"};
    EXPECT_EQ(FindJvmLibrary(platform, "C:\\j\\"), "C:\\j\\jre\\bin\\server\\jvm.dll");
    platform.files.insert("C:\\j\\jre\\bin\\client\\jvm.dll");
    EXPECT_EQ(FindJvmLibrary(platform, "C:\\j\\"), "C:\\j\\jre\\bin\\client\\jvm.dll");
    platform.files.insert("C:\\j\\bin\\hotspot\\jvm.dll");
    EXPECT_EQ(FindJvmLibrary(platform, "C:\\j\\"), "C:\\j\\bin\\hotspot\\jvm.dll");
    platform.files.insert("C:\\j\\bin\\server\\jvm.dll");
    platform.files.insert("C:\\j\\bin\\client\\jvm.dll");
    EXPECT_EQ(FindJvmLibrary(platform, "C:\\j\\"), "C:\\j\\bin\\client\\jvm.dll");
}

struct LocalCase {
    std::vector<std::string> files;
    const char* home;
};

TEST(FindLocalJre, TheLauncherFolderThenItsJreSubfolder)
{
    for (const LocalCase& c : {
             LocalCase{{"C:\\App\\bin\\java.dll", "C:\\App\\jre\\bin\\java.dll"}, "C:\\App\\"},
             LocalCase{{"C:\\App\\jre\\bin\\java.dll"}, "C:\\App\\jre\\"},
             LocalCase{{"C:\\App\\bin\\client\\jvm.dll"}, ""},  // no marker: no JRE here
             LocalCase{{}, ""}}) {
        FakePlatform platform;
        platform.modulePath = "C:\\App\\viewer.exe";
        platform.files.insert(c.files.begin(), c.files.end());
        Launcher launcher(platform);
        // home starts stale to show it is always overwritten, with "" when nothing is found.
        // FindLocalJre returns true in every one of these cases, found or not.
        std::string home = "stale";
        EXPECT_TRUE(FindLocalJre(launcher, home));
        EXPECT_EQ(home, c.home);
    }
}

}  // namespace
