// The installed-runtime search against the real registry (Wine's) and real
// folders, in the registry view of the build: the 32-bit test program reads
// and writes the 32-bit view, the 64-bit one the 64-bit view, as the
// launcher does. Each test builds the keys it needs under HKLM and HKCU and
// removes every runtime key again.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "TempFolder.h"
#include "jre/InstalledRuntimes.h"
#include "jre/JreSearch.h"
#include "launcher/Chars.h"
#include "launcher/Configuration.h"
#include "launcher/Launcher.h"
#include "launcher/win/Registry.h"
#include "launcher/win/WinPlatform.h"

namespace {

// The classic key, under which each version subkey holds a "JavaHome" value.
const char* const kJreKey = "Software\\JavaSoft\\Java Runtime Environment";

// Every key under which installers register runtimes; none exists in a
// fresh prefix.
const char* const kRuntimeKeys[] = {
    "Software\\JavaSoft",     "Software\\Eclipse Adoptium", "Software\\Eclipse Foundation",
    "Software\\AdoptOpenJDK", "Software\\Semeru",           "Software\\Microsoft\\JDK",
    "Software\\Microsoft\\JRE", "Software\\Azul Systems",   "Software\\BellSoft",
};

// One registry value: its name, its type and the exact bytes stored, with a terminator only if the
// caller adds one.
struct Value {
    const char* name;
    DWORD type;
    std::string bytes;
};

// Appends the terminating NUL, since SetValues stores exactly bytes.size() bytes; Sz("C:\\J") is
// five bytes.
std::string Sz(const std::string& text)
{
    return text + '\0';
}

// The DWORD's four bytes in memory order, as RegSetValueExA takes them for REG_DWORD; on x86,
// Dword(1) is 01 00 00 00.
std::string Dword(DWORD value)
{
    return std::string(reinterpret_cast<const char*>(&value), sizeof(value));
}

class WinRegistryTest : public ::testing::Test {
protected:
    // Clearing the keys both before and after each test keeps keys left by a failed test out of
    // the next one.
    void SetUp() override { RemoveRuntimeKeys(); }
    void TearDown() override { RemoveRuntimeKeys(); }

    static void RemoveRuntimeKeys()
    {
        // Deletes each installer key with its subtree under both roots; the result is ignored, so
        // a key that is absent does no harm.
        for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) {
            for (const char* key : kRuntimeKeys)
                RegDeleteTreeA(root, key);
        }
    }

    // A key with values of the given types and bytes.
    static void SetValues(HKEY root, const std::string& path, const std::vector<Value>& values)
    {
        HKEY key = nullptr;
        // An ASSERT here leaves only this helper, not the calling test. The path is streamed so
        // that a failure names the key.
        ASSERT_EQ(RegCreateKeyExA(root, path.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key,
                                  nullptr),
                  ERROR_SUCCESS)
            << path;
        for (const Value& value : values) {
            ASSERT_EQ(RegSetValueExA(key, value.name, 0, value.type,
                                     reinterpret_cast<const BYTE*>(value.bytes.data()),
                                     static_cast<DWORD>(value.bytes.size())),
                      ERROR_SUCCESS);
        }
        RegCloseKey(key);
    }

    // A classic version subkey with a value "JavaHome" of the given type and bytes.
    static void SetValue(const std::string& version, DWORD type, const std::string& bytes,
                         const char* name = "JavaHome")
    {
        // Always writes under HKLM's classic key, one value per call; earlier values of the same
        // subkey stay.
        SetValues(HKEY_LOCAL_MACHINE, std::string(kJreKey) + "\\" + version, {{name, type, bytes}});
    }

    // A JRE home with a VM library, registered under version.
    std::string AddJre(const std::string& version,
                       const std::string& library = "bin\\client\\jvm.dll")
    {
        // AddJre("1.5") creates jre-1.5\bin\client\jvm.dll in the temporary folder. It registers
        // the home without a trailing backslash and returns it with one, the form the search
        // reports.
        const std::string home = folder.Path() + "jre-" + version;
        folder.Write("jre-" + version + "\\" + library);
        SetValue(version, REG_SZ, Sz(home));
        return home + "\\";
    }

    // The registration listed for a source, or one with an empty source.
    InstalledRuntime Listed(const std::string& source)
    {
        // Lists afresh on every call, so it sees the keys as they are at that moment.
        for (const InstalledRuntime& runtime : platform.InstalledRuntimes()) {
            if (runtime.source == source)
                return runtime;
        }
        return InstalledRuntime();
    }

    TempFolder folder;
    WinPlatform platform{GetModuleHandleA(nullptr)};
};

// An empty chosen means no subkey may be found for those bounds and preferences.
struct ChoiceCase {
    const char* minimum;
    const char* maximum;
    const char* preferred;
    const char* chosen;
};

class WorkedExample : public WinRegistryTest, public ::testing::WithParamInterface<ChoiceCase> {};

TEST_P(WorkedExample, ChoosesTheSubkey)
{
    for (const char* version : {"1.4", "1.4.2_05", "1.5", "1.5.0_06", "1.6"})
        AddJre(version);
    Launcher launcher(platform);
    launcher.minVersion = BoundFromText(GetParam().minimum, false);
    launcher.maxVersion = BoundFromText(GetParam().maximum, true);
    // Preferred versions are given as one text split at each ';', so "1.7;1.4" gives two.
    SplitAtSeparator(launcher.preferredVersions, GetParam().preferred, ";");
    std::string home;
    JavaVersion version;
    const std::string chosen = GetParam().chosen;
    // FindRegistryJre must succeed exactly when a choice is expected, and must then report that
    // subkey's home with its backslash.
    ASSERT_EQ(FindRegistryJre(launcher, home, version), !chosen.empty());
    if (!chosen.empty()) {
        EXPECT_EQ(home, folder.Path() + "jre-" + chosen + "\\");
    }
}

// The installed versions are 1.4, 1.4.2_05, 1.5, 1.5.0_06 and 1.6. With no preference the newest
// is expected. A preference of 1.5 takes the newest 1.5 update. In "1.7;1.4", 1.7 is missing, so
// 1.4 decides. A maximum of 1.5 still admits 1.5.0_06, and a minimum of 1.6.1 admits none.
INSTANTIATE_TEST_SUITE_P(Table, WorkedExample, ::testing::Values(
    ChoiceCase{"1.4", "any", "", "1.6"},
    ChoiceCase{"1.4", "any", "1.5", "1.5.0_06"},
    ChoiceCase{"1.4", "any", "1.7;1.4", "1.4.2_05"},
    ChoiceCase{"1.4.2", "1.5", "", "1.5.0_06"},
    ChoiceCase{"1.5.0_06", "1.5.0_06", "", "1.5.0_06"},
    ChoiceCase{"1.6.1", "any", "", ""}));

TEST_F(WinRegistryTest, WithoutAnyKeyThereAreNoRuntimes)
{
    // With every runtime key removed in SetUp, the listing is empty and the search fails.
    EXPECT_TRUE(platform.InstalledRuntimes().empty());
    Launcher launcher(platform);
    std::string home;
    JavaVersion version;
    EXPECT_FALSE(FindRegistryJre(launcher, home, version));
}

// Each layout as its installer writes it, created here in the reverse of
// the search's order: the listing follows the layouts, not the registry.
TEST_F(WinRegistryTest, EveryLayoutInTheFixedOrder)
{
    const HKEY hklm = HKEY_LOCAL_MACHINE;
    SetValues(HKEY_CURRENT_USER, "Software\\Eclipse Adoptium\\JDK\\17.0.10.7\\hotspot\\MSI",
              {{"Path", REG_SZ,
                Sz("C:\\Users\\u\\AppData\\Local\\Programs\\Eclipse Adoptium\\jdk-17\\")}});
    SetValues(hklm, "Software\\BellSoft\\Liberica\\jdk-8",
              {{"InstallationPath", REG_SZ, Sz("C:\\Program Files\\BellSoft\\LibericaJDK-8\\")}});
    SetValues(hklm, "Software\\Azul Systems\\Zulu\\zulu-17",
              {{"InstallationPath", REG_SZ, Sz("C:\\Program Files\\Zulu\\zulu-17\\")},
               {"CurrentVersion", REG_SZ, Sz("17.46.19")}});
    SetValues(hklm, "Software\\Microsoft\\JDK\\17.0.10.7\\hotspot\\MSI",
              {{"Path", REG_SZ, Sz("C:\\Program Files\\Microsoft\\jdk-17.0.10.7-hotspot\\")}});
    SetValues(hklm, "Software\\Semeru\\JDK\\17.0.10.7\\openj9\\MSI",
              {{"Path", REG_SZ, Sz("C:\\Program Files\\Semeru\\jdk-17.0.10.7-openj9\\")}});
    SetValues(hklm, "Software\\AdoptOpenJDK\\JRE\\11.0.11.9\\hotspot\\MSI",
              {{"Path", REG_SZ, Sz("C:\\Program Files\\AdoptOpenJDK\\jre-11.0.11.9-hotspot\\")}});
    SetValues(hklm, "Software\\Eclipse Foundation\\JDK\\11.0.12.7\\hotspot\\MSI",
              {{"Path", REG_SZ,
                Sz("C:\\Program Files\\Eclipse Foundation\\jdk-11.0.12.7-hotspot\\")}});
    // The installer's feature flags sit beside "Path"; "JavaHome" is one of them.
    SetValues(hklm, "Software\\Eclipse Adoptium\\JDK\\21.0.2.13\\hotspot\\MSI",
              {{"Path", REG_SZ, Sz("C:\\Program Files\\Eclipse Adoptium\\jdk-21.0.2.13-hotspot\\")},
               {"Main", REG_DWORD, Dword(1)},
               {"EnvironmentPath", REG_DWORD, Dword(1)},
               {"JavaHome", REG_DWORD, Dword(0)}});
    SetValues(hklm, "Software\\JavaSoft\\Java Development Kit\\1.8.0_392",
              {{"JavaHome", REG_SZ, Sz("C:\\Program Files\\Java\\jdk1.8.0_392")}});
    SetValues(hklm, "Software\\JavaSoft\\JDK\\21",
              {{"JavaHome", REG_SZ, Sz("C:\\Program Files\\Java\\jdk-21")}});
    SetValues(hklm, "Software\\JavaSoft\\JRE\\9.0.4",
              {{"JavaHome", REG_SZ, Sz("C:\\Program Files\\Java\\jre-9.0.4")}});
    SetValues(hklm, std::string(kJreKey) + "\\1.8",
              {{"JavaHome", REG_SZ, Sz("C:\\Program Files\\Java\\jre1.8.0_392")}});

    std::vector<std::string> listed;
    for (const InstalledRuntime& r : platform.InstalledRuntimes()) {
        // Every layout here names a home in its value, so each entry must have one.
        EXPECT_TRUE(r.hasHome) << r.source;
        // One line per runtime: the source key, the name, whether that name is read as a version,
        // and the home as stored.
        listed.push_back(r.source + " | " + r.name + " | " +
                         (r.nameIsVersion ? "version" : "named") + " | " + r.home);
    }
    // Homes keep their trailing backslash, or its absence, as written. The Zulu and Liberica
    // subkeys are listed as named. The Adoptium 21 home comes from "Path" although a DWORD
    // "JavaHome" sits beside it. The HKCU key follows all HKLM keys.
    EXPECT_EQ(listed, (std::vector<std::string>{
        "HKLM\\Software\\JavaSoft\\Java Runtime Environment\\1.8 | 1.8 | version | "
        "C:\\Program Files\\Java\\jre1.8.0_392",
        "HKLM\\Software\\JavaSoft\\JRE\\9.0.4 | 9.0.4 | version | "
        "C:\\Program Files\\Java\\jre-9.0.4",
        "HKLM\\Software\\JavaSoft\\JDK\\21 | 21 | version | C:\\Program Files\\Java\\jdk-21",
        "HKLM\\Software\\JavaSoft\\Java Development Kit\\1.8.0_392 | 1.8.0_392 | version | "
        "C:\\Program Files\\Java\\jdk1.8.0_392",
        "HKLM\\Software\\Eclipse Adoptium\\JDK\\21.0.2.13\\hotspot\\MSI | 21.0.2.13 | version | "
        "C:\\Program Files\\Eclipse Adoptium\\jdk-21.0.2.13-hotspot\\",
        "HKLM\\Software\\Eclipse Foundation\\JDK\\11.0.12.7\\hotspot\\MSI | 11.0.12.7 | version | "
        "C:\\Program Files\\Eclipse Foundation\\jdk-11.0.12.7-hotspot\\",
        "HKLM\\Software\\AdoptOpenJDK\\JRE\\11.0.11.9\\hotspot\\MSI | 11.0.11.9 | version | "
        "C:\\Program Files\\AdoptOpenJDK\\jre-11.0.11.9-hotspot\\",
        "HKLM\\Software\\Semeru\\JDK\\17.0.10.7\\openj9\\MSI | 17.0.10.7 | version | "
        "C:\\Program Files\\Semeru\\jdk-17.0.10.7-openj9\\",
        "HKLM\\Software\\Microsoft\\JDK\\17.0.10.7\\hotspot\\MSI | 17.0.10.7 | version | "
        "C:\\Program Files\\Microsoft\\jdk-17.0.10.7-hotspot\\",
        "HKLM\\Software\\Azul Systems\\Zulu\\zulu-17 | zulu-17 | named | "
        "C:\\Program Files\\Zulu\\zulu-17\\",
        "HKLM\\Software\\BellSoft\\Liberica\\jdk-8 | jdk-8 | named | "
        "C:\\Program Files\\BellSoft\\LibericaJDK-8\\",
        "HKCU\\Software\\Eclipse Adoptium\\JDK\\17.0.10.7\\hotspot\\MSI | 17.0.10.7 | version | "
        "C:\\Users\\u\\AppData\\Local\\Programs\\Eclipse Adoptium\\jdk-17\\"}));
}

// One value to store and what the listing should make of it: read tells whether a home is found,
// and text is that home.
struct ValueCase {
    const char* what;
    DWORD type;
    std::string bytes;
    bool read;
    std::string text;
};

// The classic "JavaHome" is taken as text whatever its type; every newer
// layout keeps its home in a string value and nothing else counts.
TEST_F(WinRegistryTest, HomeValuesByType)
{
    // Gives the expected text for the expanded REG_EXPAND_SZ case; if SystemDrive is unset, the
    // buffer stays empty.
    char systemDrive[MAX_PATH] = "";
    GetEnvironmentVariableA("SystemDrive", systemDrive, MAX_PATH);
    // The classic key reads its bytes as text. A DWORD holding "AB\0\0" gives "AB", binary data
    // without a terminator is read whole, and an expandable string stays unexpanded. Only a value
    // with no bytes at all yields no home.
    const ValueCase classic[] = {
        {"sz", REG_SZ, Sz("C:\\Java"), true, "C:\\Java"},
        {"expand, as stored", REG_EXPAND_SZ, Sz("%SystemRoot%\\j"), true, "%SystemRoot%\\j"},
        {"binary without NUL", REG_BINARY, "C:\\J", true, "C:\\J"},
        {"dword", REG_DWORD, std::string("AB\0\0", 4), true, "AB"},
        {"empty", REG_SZ, Sz(""), true, ""},
        {"no data", REG_SZ, "", false, ""},
    };
    // Newer layouts accept only REG_SZ and REG_EXPAND_SZ, and expand the latter. An empty string
    // still counts as a home, read as empty.
    const ValueCase typed[] = {
        {"sz", REG_SZ, Sz("C:\\Java"), true, "C:\\Java"},
        {"without a trailing backslash", REG_SZ, Sz("C:\\Java\\jdk"), true, "C:\\Java\\jdk"},
        {"expand, expanded", REG_EXPAND_SZ, Sz("%SystemDrive%\\Zulu\\"), true,
         std::string(systemDrive) + "\\Zulu\\"},
        {"binary", REG_BINARY, "C:\\J", false, ""},
        {"dword", REG_DWORD, Dword(1), false, ""},
        {"multi-string", REG_MULTI_SZ, Sz("C:\\J") + '\0', false, ""},
        {"empty", REG_SZ, Sz(""), true, ""},
        {"no data", REG_SZ, "", false, ""},
    };
    // Each layout gives the key path under HKLM, the name of its home value, the source the
    // listing reports, and which case table applies.
    const struct {
        std::string key;
        const char* value;
        std::string source;
        const ValueCase* cases;
        std::size_t count;
    } layouts[] = {
        {std::string(kJreKey) + "\\1.5", "JavaHome",
         "HKLM\\Software\\JavaSoft\\Java Runtime Environment\\1.5", classic, std::size(classic)},
        {"Software\\JavaSoft\\JDK\\17", "JavaHome", "HKLM\\Software\\JavaSoft\\JDK\\17", typed,
         std::size(typed)},
        {"Software\\Eclipse Adoptium\\JRE\\8.0.392.8\\hotspot\\MSI", "Path",
         "HKLM\\Software\\Eclipse Adoptium\\JRE\\8.0.392.8\\hotspot\\MSI", typed, std::size(typed)},
        {"Software\\Azul Systems\\Zulu\\zulu-11", "InstallationPath",
         "HKLM\\Software\\Azul Systems\\Zulu\\zulu-11", typed, std::size(typed)},
    };
    // Each case overwrites the same value, so the key holds exactly one home value when it is
    // listed.
    for (const auto& layout : layouts) {
        for (std::size_t i = 0; i < layout.count; ++i) {
            const ValueCase& c = layout.cases[i];
            SetValues(HKEY_LOCAL_MACHINE, layout.key, {{layout.value, c.type, c.bytes}});
            const InstalledRuntime runtime = Listed(layout.source);
            EXPECT_EQ(runtime.source, layout.source) << c.what;
            EXPECT_EQ(runtime.hasHome, c.read) << layout.source << ": " << c.what;
            if (c.read) {
                EXPECT_EQ(runtime.home, c.text) << layout.source << ": " << c.what;
            }
        }
    }
    // A key without the value, or with the value under another name.
    SetValues(HKEY_LOCAL_MACHINE, "Software\\BellSoft\\Liberica\\jdk-8",
              {{"Path", REG_SZ, Sz("C:\\Liberica")}});
    // Liberica keeps its home in "InstallationPath", so a "Path" value gives no home.
    EXPECT_FALSE(Listed("HKLM\\Software\\BellSoft\\Liberica\\jdk-8").hasHome);
}

TEST_F(WinRegistryTest, HomesThatCannotServeArePassedOver)
{
    // Only 1.5 and 1.6 can serve: 1.8 has an empty home, and 1.7 has a folder with java.dll but no
    // jvm.dll. The expected 1.6 shows that the newer usable key wins and that a VM library under
    // bin\hotspot is accepted.
    AddJre("1.5");
    SetValue("1.8", REG_SZ, Sz(""));                         // empty home
    SetValue("1.7", REG_SZ, Sz(folder.Path() + "nothing"));  // no VM library
    folder.Write("nothing\\bin\\java.dll");
    const std::string hotspot = AddJre("1.6", "bin\\hotspot\\jvm.dll");
    // Paths of the vendors' keys that name no runtime.
    SetValues(HKEY_LOCAL_MACHINE, "Software\\Eclipse Adoptium\\JDK\\21.0.2.13\\hotspot\\MSI",
              {{"Path", REG_SZ, Sz(folder.Path() + "missing\\")}});
    SetValues(HKEY_LOCAL_MACHINE, "Software\\Eclipse Adoptium\\JDK\\21.0.1.12\\hotspot\\MSI",
              {{"Path", REG_DWORD, Dword(1)}});
    SetValues(HKEY_LOCAL_MACHINE, "Software\\Eclipse Adoptium\\JDK\\21.0.0.35\\hotspot\\MSI",
              {{"Path", REG_SZ, Sz("")}});
    // The three Adoptium 21 keys would outrank 1.6. Finding 1.6 shows that a missing folder, a
    // DWORD "Path" and an empty "Path" are each passed over.
    Launcher launcher(platform);
    std::string home;
    JavaVersion version;
    ASSERT_TRUE(FindRegistryJre(launcher, home, version));
    EXPECT_EQ(home, hotspot);
    EXPECT_EQ(FindJvmLibrary(platform, home), hotspot + "bin\\hotspot\\jvm.dll");
}

TEST_F(WinRegistryTest, AHomeGetsItsTrailingBackslashOnce)
{
    folder.Write("slashed\\bin\\server\\jvm.dll");
    folder.Write("bare\\jre\\bin\\server\\jvm.dll");
    // One home already ends in a backslash and the Zulu one does not; both must come back with
    // exactly one.
    SetValue("1.6", REG_SZ, Sz(folder.Path() + "slashed\\"));
    SetValues(HKEY_LOCAL_MACHINE, "Software\\Azul Systems\\Zulu\\zulu-8",
              {{"InstallationPath", REG_SZ, Sz(folder.Path() + "bare")}});
    Launcher launcher(platform);
    // The preference picks which of the two keys the search returns.
    launcher.preferredVersions = {"1.6"};
    std::string home;
    JavaVersion version;
    ASSERT_TRUE(FindRegistryJre(launcher, home, version));
    EXPECT_EQ(home, folder.Path() + "slashed\\");
    launcher.preferredVersions = {"1.8"};
    ASSERT_TRUE(FindRegistryJre(launcher, home, version));
    EXPECT_EQ(home, folder.Path() + "bare\\");
    // The library is found one folder deeper, under jre\bin\server.
    EXPECT_EQ(FindJvmLibrary(platform, home), home + "jre\\bin\\server\\jvm.dll");
}

// One runtime registered under several keys, as the JavaSoft option of an
// MSI installer and the version keys of Oracle's installer do.
TEST_F(WinRegistryTest, OneHomeUnderSeveralKeysIsOneRuntime)
{
    folder.Write("Temurin\\jdk-17\\bin\\server\\jvm.dll");
    const std::string home = folder.Path() + "Temurin\\jdk-17\\";
    // The JavaSoft key names the same folder in upper case and without the trailing backslash.
    SetValues(HKEY_LOCAL_MACHINE, "Software\\JavaSoft\\JDK\\17",
              {{"JavaHome", REG_SZ, Sz(folder.Path() + "TEMURIN\\JDK-17")}});
    SetValues(HKEY_LOCAL_MACHINE, "Software\\Eclipse Adoptium\\JDK\\17.0.9.9\\hotspot\\MSI",
              {{"Path", REG_SZ, Sz(home)}});
    // SameFolder ignores case, '/' against '\' and a trailing separator. A name that is only a
    // prefix, such as jdk-1 of jdk-17, is another folder.
    EXPECT_TRUE(platform.SameFolder(folder.Path() + "TEMURIN\\JDK-17", home));
    EXPECT_TRUE(platform.SameFolder(ReplaceChar(home, '\\', '/'), home));
    EXPECT_FALSE(platform.SameFolder(folder.Path() + "Temurin\\jdk-1", home));
    Launcher launcher(platform);
    std::vector<RuntimeVerdict> verdicts;
    const CandidateList candidates = GatherCandidates(launcher, verdicts);
    // The two keys make one candidate, which carries the Adoptium key's four-part version.
    ASSERT_EQ(candidates.size(), 1u);
    EXPECT_EQ(Format(candidates[0].version), "17.0.9.9");
    ASSERT_GE(verdicts.size(), 2u);
    // The second verdict names the key listed first as the one this home duplicates.
    EXPECT_EQ(verdicts[1].verdict, "duplicate of HKLM\\Software\\JavaSoft\\JDK\\17");
}

// Oracle's Java 8 installer writes the classic key twice for one home:
// "1.8" and the full version. The home is as new as the full version says,
// so a maximum below it rules it out; an older update elsewhere is chosen.
TEST_F(WinRegistryTest, TheJava8KeysOfOneHomeAreTestedWithItsFullVersion)
{
    // The bounds are 1.8 to 1.8.0_200. Under "1.8" alone the home would fit, but it is also
    // registered as 1.8.0_391, above the maximum, so nothing is found.
    const std::string current = AddJre("1.8.0_391");
    SetValue("1.8", REG_SZ, Sz(current));
    Launcher launcher(platform);
    launcher.minVersion = BoundFromText("1.8", false);
    launcher.maxVersion = BoundFromText("1.8.0_200", true);
    std::string home;
    JavaVersion version;
    EXPECT_FALSE(FindRegistryJre(launcher, home, version)) << home;
    // 1.8.0_191 lies within the bounds and is chosen; Format prints it as 1.8.0.191.
    const std::string older = AddJre("1.8.0_191");
    ASSERT_TRUE(FindRegistryJre(launcher, home, version));
    EXPECT_EQ(home, older);
    EXPECT_EQ(Format(version), "1.8.0.191");
    // Without a maximum the full version counts, not "1.8".
    launcher.maxVersion = BoundFromText("any", true);
    ASSERT_TRUE(FindRegistryJre(launcher, home, version));
    EXPECT_EQ(home, current);
    EXPECT_EQ(Format(version), "1.8.0.391");
}

// A vendor key with thousands of version subkeys: every one is listed and
// passed over, and the one runtime there is found.
TEST_F(WinRegistryTest, AVendorKeyWithThousandsOfSubkeys)
{
    const std::string base = "Software\\Eclipse Adoptium\\JDK\\";
    for (int i = 0; i < 3000; ++i)
        SetValues(HKEY_LOCAL_MACHINE, base + "11.0." + std::to_string(i) + ".1\\hotspot\\MSI",
                  {{"Path", REG_SZ, Sz(folder.Path() + "gone-" + std::to_string(i))}});
    folder.Write("jdk-11\\bin\\server\\jvm.dll");
    SetValues(HKEY_LOCAL_MACHINE, base + "11.0.1.13\\hotspot\\MSI",
              {{"Path", REG_SZ, Sz(folder.Path() + "jdk-11\\")}});
    // The 3000 dead keys and the real one are all listed.
    EXPECT_EQ(platform.InstalledRuntimes().size(), 3001u);
    Launcher launcher(platform);
    launcher.preferredVersions = {"11.0.1"};
    std::string home;
    JavaVersion version;
    ASSERT_TRUE(FindRegistryJre(launcher, home, version));
    EXPECT_EQ(home, folder.Path() + "jdk-11\\");
}

}  // namespace
