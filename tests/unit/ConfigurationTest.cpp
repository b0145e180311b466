// The configuration mapping, driven through the fake platform (a test
// double: the real profile functions are tested under Wine).
#include <gtest/gtest.h>

#include "FakePlatform.h"
#include "launcher/Configuration.h"
#include "launcher/Launcher.h"

namespace {

// Section that holds every key except the class path, which sits in a section of its own named
// "Class Path".
const char* const kJre = "Java Runtime Environment";

// Each test starts from the two required keys, so ReadConfiguration succeeds unless a test clears
// one of them.
class ReadConfigurationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform.SetIni("Class Path", "Class Path", "lib\\app.jar;lib\\util.jar");
        platform.SetIni(kJre, "Main Class", "com.example.app.Main");
    }

    FakePlatform platform;
};

TEST_F(ReadConfigurationTest, MapsEveryKeyToItsField)
{
    // Two blanks between options and a quoted option with a blank inside: the expected list shows
    // the extra blank dropped, the quotes removed and "C:\My Apps" kept in one option.
    platform.SetIni(kJre, "Virtual Machine Parameters", "-Xmx256m  \"-Dapp.home=C:\\My Apps\" -Dx=1");
    platform.SetIni(kJre, "Minimum Version", "1.4");
    platform.SetIni(kJre, "Maximum Version", "1.5");
    platform.SetIni(kJre, "Preferred versions", "1.6;;1.5;");
    platform.SetIni(kJre, "JRE Path", "C:\\Java\\jre");
    Launcher launcher(platform);
    ASSERT_TRUE(ReadConfiguration(launcher));

    // The class path always leads as a -Djava.class.path= option, ahead of the split parameters in
    // their written order.
    EXPECT_EQ(launcher.vmOptions,
              (StringList{"-Djava.class.path=lib\\app.jar;lib\\util.jar", "-Xmx256m",
                          "-Dapp.home=C:\\My Apps", "-Dx=1"}));
    // The dots of the main class come back as slashes.
    EXPECT_EQ(launcher.mainClass, "com/example/app/Main");
    EXPECT_EQ(Format(launcher.minVersion), "1.4");
    // "1.5" names only two components; as a maximum, its third component reads as 65535, not 0.
    EXPECT_EQ(launcher.maxVersion.components[2], 65535);
    // Empty pieces, including the one after the trailing ";", stay in the list.
    EXPECT_EQ(launcher.preferredVersions, (StringList{"1.6", "", "1.5", ""}));
    EXPECT_EQ(launcher.jrePath, "C:\\Java\\jre");
    // A configuration that is read in full shows no message.
    EXPECT_TRUE(platform.messages.empty());
}

TEST_F(ReadConfigurationTest, PathsAndOptionsNameFilesBesideTheLauncher)
{
    // The launcher lives in a folder whose name has a blank, so the test also checks that the
    // expanded paths keep it.
    platform.modulePath = "C:\\Program Files\\Viewer\\viewer.exe";
    platform.environment["DATA"] = "D:\\Data";
    platform.SetIni(kJre, "Main Class", "com.example.app.Main");
    platform.SetIni("Class Path", "Class Path", "%EXEDIR%\\lib\\viewer.jar;%EXEFILE%");
    // %UNSET% names no variable and stays as written; a lone "%" at the end has no closing sign
    // and stays too.
    platform.SetIni(kJre, "Virtual Machine Parameters",
                    "\"-Dhome=%EXEDIR%\" -Ddata=%DATA% -Dkeep=%UNSET% 100%");
    platform.SetIni(kJre, "JRE Path", "%EXEDIR%\\jre");
    Launcher launcher(platform);
    // SetExecutableVariables has to run first: it defines EXEDIR and EXEFILE, which
    // ReadConfiguration then expands.
    SetExecutableVariables(launcher);
    ASSERT_TRUE(ReadConfiguration(launcher));
    EXPECT_EQ(launcher.vmOptions,
              (StringList{"-Djava.class.path=C:\\Program Files\\Viewer\\lib\\viewer.jar;"
                          "C:\\Program Files\\Viewer\\viewer.exe",
                          "-Dhome=C:\\Program Files\\Viewer",  // the blank inside stays in one option
                          "-Ddata=D:\\Data", "-Dkeep=%UNSET%", "100%"}));
    // EXEDIR is the folder without its trailing separator, so "%EXEDIR%\jre" yields one backslash.
    EXPECT_EQ(launcher.jrePath, "C:\\Program Files\\Viewer\\jre");
    // The Java program sees them too.
    EXPECT_EQ(platform.environment["EXEDIR"], "C:\\Program Files\\Viewer");
    EXPECT_EQ(platform.environment["EXEFILE"], "C:\\Program Files\\Viewer\\viewer.exe");
}

// Only the two required keys are set here.
TEST_F(ReadConfigurationTest, MissingOptionalKeysTakeTheirDefaults)
{
    Launcher launcher(platform);
    ASSERT_TRUE(ReadConfiguration(launcher));
    EXPECT_EQ(launcher.vmOptions, (StringList{"-Djava.class.path=lib\\app.jar;lib\\util.jar"}));
    // Splitting an empty value yields one empty piece, not an empty list.
    EXPECT_EQ(launcher.preferredVersions, (StringList{""}));
    EXPECT_EQ(launcher.minVersion.count, 0);
    EXPECT_EQ(launcher.maxVersion.count, 0);
    EXPECT_TRUE(launcher.jrePath.empty());
}

// Only the lower-case "any" is the keyword, and it yields a four-component version.
TEST_F(ReadConfigurationTest, KeywordsAreCaseSensitive)
{
    platform.SetIni(kJre, "Minimum Version", "any");
    platform.SetIni(kJre, "Maximum Version", "Any");
    Launcher launcher(platform);
    ASSERT_TRUE(ReadConfiguration(launcher));
    EXPECT_EQ(launcher.minVersion.count, 4);
    EXPECT_EQ(launcher.maxVersion.count, 0);  // not the keyword: no digits, cleared
}

struct MissingKeyCase {
    const char* section;
    const char* key;
    const char* message;
};

// A required key set to an empty value counts as missing.
class MissingRequiredKeyTest : public ::testing::TestWithParam<MissingKeyCase> {};

TEST_P(MissingRequiredKeyTest, ShowsItsMessageWithTheOwner)
{
    FakePlatform platform;
    platform.SetIni("Class Path", "Class Path", "app.jar");
    platform.SetIni(kJre, "Main Class", "Main");
    platform.SetIni(GetParam().section, GetParam().key, "");
    Launcher launcher(platform);
    // The message must go to whichever window is set as messageOwner.
    launcher.messageOwner = platform.splashWindow;
    EXPECT_FALSE(ReadConfiguration(launcher));
    ASSERT_EQ(platform.messages.size(), 1u);
    EXPECT_EQ(platform.messages[0].text, GetParam().message);
    EXPECT_EQ(platform.messages[0].owner, platform.splashWindow);
    // Every failure message in these tests carries style 0x10.
    EXPECT_EQ(platform.messages[0].style, 0x10u);
}

INSTANTIATE_TEST_SUITE_P(Keys, MissingRequiredKeyTest, ::testing::Values(
    MissingKeyCase{"Class Path", "Class Path", "Java Class Path was not specified in INI file."},
    MissingKeyCase{kJre, "Main Class", "Main class was not specified in INI file."}));

// The shell opens the download page when the user clicks it, and it runs
// whatever it is handed: only web addresses are taken.
TEST(ReadConfiguration, DownloadPageIsAWebAddressOrTheLaunchersOwn)
{
    // The scheme is matched without regard to case, an empty value takes the launcher's own page,
    // and a scheme with nothing after it, a blank or tab in the address, or any other scheme
    // fails.
    struct Case {
        const char* value;
        bool taken;
        const char* page;
    };
    const Case cases[] = {
        {"", true, "https://adoptium.net"},
        {"https://example.com/java", true, "https://example.com/java"},
        {"http://intranet/java?os=win&arch=x86", true, "http://intranet/java?os=win&arch=x86"},
        {"HTTPS://EXAMPLE.COM", true, "HTTPS://EXAMPLE.COM"},
        {"https://", false, ""},
        {"file:///C:/Windows/System32/calc.exe", false, ""},
        {"C:\\Windows\\System32\\calc.exe", false, ""},
        {"javascript:alert(1)", false, ""},
        {"ftp://example.com/", false, ""},
        {"example.com", false, ""},
        {"https://example.com/a b", false, ""},
        {"https://example.com/\t", false, ""},
        {"xhttps://example.com", false, ""},
    };
    for (const Case& c : cases) {
        // A fresh platform for each case, so the messages of one case never count toward the next.
        FakePlatform platform;
        platform.SetIni("Class Path", "Class Path", "app.jar");
        platform.SetIni(kJre, "Main Class", "Main");
        platform.SetIni(kJre, "Download Page", c.value);
        Launcher launcher(platform);
        launcher.messageOwner = platform.splashWindow;
        EXPECT_EQ(ReadConfiguration(launcher), c.taken) << c.value;
        if (c.taken) {
            EXPECT_EQ(launcher.downloadPage, c.page);
            EXPECT_TRUE(platform.messages.empty()) << c.value;
        } else {
            ASSERT_EQ(platform.messages.size(), 1u) << c.value;
            // The rejected value is quoted at the end of the message as it was written.
            EXPECT_EQ(platform.messages[0].text,
                      std::string("The Download Page in the INI file is not an http:// or "
                                  "https:// address: ") + c.value);
            EXPECT_EQ(platform.messages[0].owner, platform.splashWindow);
            EXPECT_EQ(platform.messages[0].style, 0x10u);
        }
    }
}

// No INI file at all: the class path is checked first, so its message is the only one shown.
TEST(ReadConfiguration, MissingFileReadsAsEmpty)
{
    FakePlatform platform;
    Launcher launcher(platform);
    EXPECT_FALSE(ReadConfiguration(launcher));
    ASSERT_EQ(platform.messages.size(), 1u);
    EXPECT_EQ(platform.messages[0].text, "Java Class Path was not specified in INI file.");
    // messageOwner is never set here, so the message has no owner.
    EXPECT_EQ(platform.messages[0].owner, nullptr);
}

// The last dot is searched across the whole path, folder names included: "C:\Tools.old\launcher"
// becomes "C:\Tools.ini".
TEST(GetIniPath, ReplacesWhatFollowsTheLastDotOfTheWholePath)
{
    struct Case {
        const char* module;
        bool ok;
        const char* ini;
    };
    for (const Case& c : {Case{"C:\\Apps\\Viewer\\viewer.exe", true, "C:\\Apps\\Viewer\\viewer.ini"},
                          Case{"C:\\Tools.old\\launcher", true, "C:\\Tools.ini"},
                          Case{"C:\\a.b\\c.d.exe", true, "C:\\a.b\\c.d.ini"},
                          Case{"C:\\Tools\\launcher", false, ""}}) {
        FakePlatform platform;
        platform.modulePath = c.module;
        Launcher launcher(platform);
        std::string ini;
        EXPECT_EQ(GetIniPath(launcher, ini), c.ok) << c.module;
        if (c.ok) {
            EXPECT_EQ(ini, c.ini);
        }
        // A path without a dot makes GetIniPath return false and show nothing.
        EXPECT_TRUE(platform.messages.empty());  // no dot: no message of its own
    }
}

TEST(GetModulePath, ReportsTheSystemErrorCode)
{
    FakePlatform platform;
    // With no module path, the platform's error code 122 must appear in the message.
    platform.hasModulePath = false;
    platform.modulePathError = 122;
    Launcher launcher(platform);
    std::string path;
    EXPECT_FALSE(GetModulePath(launcher, path));
    ASSERT_EQ(platform.messages.size(), 1u);
    EXPECT_EQ(platform.messages[0].text,
              "Windows exception: failed to get the module path (errno = 122).\n");
}

TEST(ReadIniString, GrowsItsBufferUntilTheValueFits)
{
    // Lengths of 0 and 1 and lengths just below, at and past 255, 256 and 511 check that the value
    // comes back whole however long it is.
    for (std::size_t length : {0u, 1u, 254u, 255u, 256u, 300u, 511u, 1100u}) {
        FakePlatform platform;
        const std::string value(length, 'v');
        platform.SetIni("S", "K", value);
        std::string ini;
        // The INI path is derived from the module path by the same rule the launcher uses.
        platform.ConfigurationPath(platform.modulePath, ini);
        EXPECT_EQ(ReadIniString(platform, ini, "S", "K"), value) << "length " << length;
    }
}

struct SplitCase {
    const char* text;
    StringList items;
};

TEST(SplitAtSeparator, KeepsEveryPieceAsItIs)
{
    // Blanks around a piece are kept, and a lone ";" gives two empty pieces.
    for (const SplitCase& c : {SplitCase{"", {""}}, SplitCase{"1.6;1.5", {"1.6", "1.5"}},
                               SplitCase{"1.6;;1.5;", {"1.6", "", "1.5", ""}},
                               SplitCase{" 1.6 ; 1.5", {" 1.6 ", " 1.5"}},
                               SplitCase{";", {"", ""}}}) {
        // The list starts with a stale entry to show that SplitAtSeparator replaces its contents
        // instead of appending to them.
        StringList list{"stale"};
        SplitAtSeparator(list, c.text, ";");
        EXPECT_EQ(list, c.items) << c.text;
    }
}

}  // namespace
