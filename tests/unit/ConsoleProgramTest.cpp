// The console flavour over the fake platform (a test double): its messages
// on standard error instead of in boxes, no window of the launcher's own,
// and no dialog when no runtime fits. The real executable runs as a console
// program under Wine (tests/e2e/test_console.py).
#include <gtest/gtest.h>

#include "FakePlatform.h"
#include "jvm/RuntimeSplash.h"
#include "launcher/Launcher.h"

namespace {

const char* const kJre = "Java Runtime Environment";

// A splash and a runtime beside the launcher are configured; its library
// does not load (the fake platform has none to load).
FakePlatform Configured(bool console)
{
    FakePlatform platform;
    platform.streams.console = console;
    platform.modulePath = "C:\\App\\viewer.exe";
    platform.SetIni("Class Path", "Class Path", "app.jar");
    platform.SetIni(kJre, "Main Class", "Main");
    platform.SetIni("Display", "Splash Screen", "splash.bmp");
    platform.files = {"C:\\App\\jre\\bin\\java.dll", "C:\\App\\jre\\bin\\client\\jvm.dll"};
    return platform;
}

TEST(ConsoleProgram, EveryMessageIsALineOnStandardErrorAndNoBox)
{
    struct Case {
        const char* what;
        void (*change)(FakePlatform&);
        const char* line;
    };
    const Case cases[] = {
        {"COM", [](FakePlatform& p) { p.comFails = true; },
         "COM error: failed to initialize (errno = -2147467259).\n"},
        {"module path", [](FakePlatform& p) { p.hasModulePath = false; },
         "Windows exception: failed to get the module path (errno = 5).\n"},
        {"class path", [](FakePlatform& p) { p.SetIni("Class Path", "Class Path", ""); },
         "Java Class Path was not specified in INI file.\n"},
        {"main class", [](FakePlatform& p) { p.SetIni(kJre, "Main Class", ""); },
         "Main class was not specified in INI file.\n"},
        {"VM library", [](FakePlatform&) {},
         "Failed to load Java VM library: C:\\App\\jre\\bin\\client\\jvm.dll (errno = 126).\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakePlatform platform = Configured(true);
        c.change(platform);
        EXPECT_EQ(RunLauncher(platform), -1);
        EXPECT_EQ(platform.standardError, c.line);
        EXPECT_TRUE(platform.messages.empty());
    }
}

TEST(ConsoleProgram, ShowsNoSplash)
{
    for (const bool console : {false, true}) {
        FakePlatform platform = Configured(console);
        Launcher launcher(platform);
        EXPECT_EQ(launcher.ShowsSplash(), !console);
        EXPECT_TRUE(launcher.Prepare());
        EXPECT_EQ(platform.openedSplashImage.empty(), console);
    }
}

TEST(ConsoleProgram, TheConsoleFlavourShowsNoRuntimeSplashEither)
{
    // The console flavour on Windows shows no splash of any kind; a
    // console program where every program is one (Linux) shows the
    // runtime's, as java does there.
    struct Case {
        bool console;
        bool everywhere;
        bool runtimeSplash;
    };
    for (const Case& c : {Case{false, false, true}, Case{true, false, false}, Case{false, true, true}}) {
        FakePlatform platform = Configured(c.console);
        platform.streams.consoleEverywhere = c.everywhere;
        platform.SetIni("Display", "Splash Screen", "");
        platform.SetIni(kJre, "Virtual Machine Parameters", "-splash:splash.png");
        Launcher launcher(platform);
        ASSERT_TRUE(launcher.Prepare());
        EXPECT_EQ(ChooseRuntimeSplash(launcher).file.empty(), !c.runtimeSplash)
            << c.console << c.everywhere;
    }
}

TEST(ConsoleProgram, WithoutARuntimeItSaysWhereToGetOneInsteadOfTheDialog)
{
    FakePlatform platform = Configured(true);
    platform.files.clear();
    platform.SetIni(kJre, "Minimum Version", "17");
    platform.dialogResult = {1, "C:\\Java\\", "C:\\Java\\bin\\client\\jvm.dll"};
    EXPECT_EQ(RunLauncher(platform), -1);
    EXPECT_EQ(platform.dialogShown, 0);
    EXPECT_EQ(platform.standardError,
              "The Java Runtime Environment (JRE) was not found. Please download and install a "
              "JRE (minimum version 17) from:\nhttps://adoptium.net\n");
    EXPECT_TRUE(platform.messages.empty());
    EXPECT_TRUE(platform.ini["C:\\App\\viewer.ini"][kJre]["JRE Path"].empty());

    // The configured download page instead, where there is one.
    platform.SetIni(kJre, "Download Page", "https://example.com/java");
    platform.standardError.clear();
    EXPECT_EQ(RunLauncher(platform), -1);
    EXPECT_EQ(platform.standardError,
              "The Java Runtime Environment (JRE) was not found. Please download and install a "
              "JRE (minimum version 17) from:\nhttps://example.com/java\n");
}

}  // namespace
