// The run sequence over the fake platform (a test double): the order of the
// steps, which failure shows which text with which owner, the exit codes
// and the write-back.
#include <gtest/gtest.h>

#include <algorithm>

#include "ExecutableBytes.h"
#include "FakePlatform.h"
#include "launcher/Launcher.h"

namespace {

// Section name under which the runtime settings are read and written; the expected write events
// and trace lines spell it out in full, so it must match them exactly.
const char* const kJre = "Java Runtime Environment";

// Each test starts from a fake platform whose executable sits in C:\App and whose configuration
// names a class path, a main class and a splash image, so a run that gets past configuration goes
// on to the runtime lookup.
class RunSequenceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The configuration file is found beside this path (the trace shows C:\App\viewer.ini),
        // and %EXEDIR% expands to its folder, C:\App.
        platform.modulePath = "C:\\App\\viewer.exe";
        // A non-empty class path lets the run pass configuration; clearing it, as one test does,
        // makes the run fail with a message box.
        platform.SetIni("Class Path", "Class Path", "app.jar");
        platform.SetIni(kJre, "Main Class", "Main");
        platform.SetIni("Display", "Splash Screen", "splash.bmp");
    }

    // A new platform with the fixture's executable and configuration, for
    // tests that run the launcher once per case.
    FakePlatform Configured() const
    {
        // Only the executable path and the configuration are copied, so events, messages, files
        // and dialog state start empty for each case and cannot carry over from an earlier run.
        FakePlatform fresh;
        fresh.modulePath = platform.modulePath;
        fresh.ini = platform.ini;
        return fresh;
    }

    // Matches the whole event text; use EventIndex when only the start of an event is known.
    bool HasEvent(const std::string& event) const
    {
        return std::find(platform.events.begin(), platform.events.end(), event) !=
               platform.events.end();
    }

    // Index of the first event starting with prefix, or -1.
    int EventIndex(const std::string& prefix) const
    {
        // rfind with start position 0 can only match at the very beginning, so this is a
        // starts-with check.
        for (std::size_t i = 0; i < platform.events.size(); ++i) {
            if (platform.events[i].rfind(prefix, 0) == 0)
                return static_cast<int>(i);
        }
        // Since -1 is below every real index, an EXPECT_LT against a missing event passes only
        // when the missing one is on the left; EXPECT_EQ with -1 checks that an event never
        // happened.
        return -1;
    }

    // Used by the fixture helpers; tests that run the launcher several times take Configured()
    // copies instead.
    FakePlatform platform;
};

// The splash is suppressed only by the exact lower-case spellings "-nosplash" and "/nosplash";
// other casings still show it.
TEST_F(RunSequenceTest, SplashSwitchesSuppressTheSplashAndStayAmongTheArguments)
{
    // The arguments handed to the launcher and whether a splash image is expected to open.
    struct Case {
        StringList arguments;
        bool splash;
    };
    // In every case launcher.arguments must equal the input list, so a recognised switch is not
    // removed from the arguments.
    for (const Case& c : {Case{{}, true}, Case{{"report.txt", "-nosplash"}, false},
                          Case{{"/nosplash"}, false}, Case{{"-NOSPLASH"}, true},
                          Case{{"/NoSplash"}, true}}) {
        FakePlatform p = Configured();
        p.arguments = c.arguments;
        Launcher launcher(p);
        launcher.Prepare();
        // A non-empty opened image path is the sign that the splash was shown.
        EXPECT_EQ(!p.openedSplashImage.empty(), c.splash);
        EXPECT_EQ(launcher.arguments, c.arguments);
    }
}

// With the class path cleared the run fails after the splash is up, so its single message box is
// owned by the splash window.
TEST_F(RunSequenceTest, TheSplashOpensBeforeTheConfigurationIsReadAndOwnsItsMessages)
{
    platform.SetIni("Display", "Splash Screen Shadow", "true");
    platform.SetIni("Class Path", "Class Path", "");
    EXPECT_EQ(RunLauncher(platform), -1);
    EXPECT_EQ(platform.openedSplashImage, "splash.bmp");
    // The exact value "true" turns the shadow on; ShadowNeedsExactlyTrue shows that other casings
    // do not.
    EXPECT_TRUE(platform.openedSplashShadow);
    ASSERT_EQ(platform.messages.size(), 1u);
    EXPECT_EQ(platform.messages[0].owner, platform.splashWindow);
    // The box is shown, then the splash closes, then the module ends.
    EXPECT_LT(EventIndex("splash splash.bmp"), EventIndex("message"));
    EXPECT_LT(EventIndex("message"), EventIndex("splash closed"));
    EXPECT_LT(EventIndex("splash closed"), EventIndex("terminate"));
}

TEST_F(RunSequenceTest, TheSplashImageAndTheJrePathCanNameTheLaunchersFolder)
{
    platform.SetIni("Display", "Splash Screen", "%EXEDIR%\\splash.bmp");
    platform.SetIni(kJre, "JRE Path", "%EXEDIR%\\runtime");
    platform.files = {"C:\\App\\runtime\\bin\\server\\jvm.dll"};
    Launcher launcher(platform);
    ASSERT_TRUE(launcher.Prepare());
    EXPECT_EQ(platform.openedSplashImage, "C:\\App\\splash.bmp");
    EXPECT_EQ(launcher.jvmPath, "C:\\App\\runtime\\bin\\server\\jvm.dll");
}

// The configured folder does not resolve, so the dialog runs; its folder is written back exactly
// as returned, trailing separator included.
TEST_F(RunSequenceTest, ADialogFolderIsStoredAsChosen)
{
    platform.SetIni(kJre, "JRE Path", "%EXEDIR%\\missing");
    // End code 1 is the accepting outcome in these tests; the second field is the folder that is
    // written back and the third the VM library that is used.
    platform.dialogResult = {1, "C:\\App\\jre\\", "C:\\App\\jre\\bin\\client\\jvm.dll"};
    Launcher launcher(platform);
    ASSERT_TRUE(launcher.Prepare());
    EXPECT_TRUE(HasEvent("write Java Runtime Environment/JRE Path=C:\\App\\jre\\"));
}

// The comparison is case-sensitive, so "TRUE" leaves the shadow off.
TEST_F(RunSequenceTest, ShadowNeedsExactlyTrue)
{
    platform.SetIni("Display", "Splash Screen Shadow", "TRUE");
    Launcher launcher(platform);
    launcher.Prepare();
    EXPECT_FALSE(platform.openedSplashShadow);
}

// These platforms get no class path, so each run fails with one message; an empty image name and
// an image the fake cannot load both leave no splash window, so the box has a null owner.
TEST_F(RunSequenceTest, WithoutASplashMessagesHaveNoOwner)
{
    for (const char* image : {"", "missing-window"}) {
        FakePlatform p;
        p.modulePath = platform.modulePath;
        p.SetIni("Display", "Splash Screen", image);
        p.splashHasWindow = false;  // an image that could not be loaded
        EXPECT_EQ(RunLauncher(p), -1);
        ASSERT_EQ(p.messages.size(), 1u);
        // Streaming the image name into the failure output shows which case failed.
        EXPECT_EQ(p.messages[0].owner, nullptr) << image;
    }
}

// A COM start-up failure ends the run before the splash opens or any profile value is read, so its
// single box has no owner.
TEST_F(RunSequenceTest, FailingComShowsOneBoxWithoutOwnerAndSkipsTheRun)
{
    platform.comFails = true;
    platform.comError = static_cast<int32_t>(0x8001010E);  // RPC_E_WRONG_THREAD
    EXPECT_EQ(RunLauncher(platform), -1);
    ASSERT_EQ(platform.messages.size(), 1u);
    EXPECT_EQ(platform.messages[0].owner, nullptr);
    // The error is printed as a signed 32-bit number: 0x8001010E is 2147549454, and subtracting
    // 2^32 gives -2147417842.
    EXPECT_EQ(platform.messages[0].text, "COM error: failed to initialize (errno = -2147417842).\n");
    EXPECT_TRUE(platform.openedSplashImage.empty());
    EXPECT_TRUE(platform.profileReads.empty());
    EXPECT_TRUE(HasEvent("terminate"));
}

// A configured JRE Path is taken even with Minimum Version 99, and the runtime beside the launcher
// is never reached; both spellings give a jreHome ending in one backslash.
TEST_F(RunSequenceTest, AConfiguredFolderIsProbedFirstWhateverItsVersion)
{
    for (const char* configured : {"C:\\Java\\jre", "C:\\Java\\jre\\"}) {
        FakePlatform p = Configured();
        p.SetIni(kJre, "JRE Path", configured);
        p.SetIni(kJre, "Minimum Version", "99");
        // The launcher-folder files form a competing candidate that must lose to the configured
        // folder.
        p.files = {"C:\\Java\\jre\\bin\\server\\jvm.dll", "C:\\App\\bin\\java.dll",
                   "C:\\App\\bin\\client\\jvm.dll"};
        Launcher launcher(p);
        ASSERT_TRUE(launcher.Prepare());
        EXPECT_EQ(launcher.jvmPath, "C:\\Java\\jre\\bin\\server\\jvm.dll");
        EXPECT_EQ(launcher.jreHome, "C:\\Java\\jre\\");
    }
}

// A configured folder with no library is skipped; next comes the jre folder beside the launcher,
// which counts only when it has bin\java.dll, and last the installed runtimes.
TEST_F(RunSequenceTest, TheLookupFallsThroughToTheJreBesideAndThenTheRegistry)
{
    platform.SetIni(kJre, "JRE Path", "C:\\Gone");
    platform.files = {"C:\\App\\jre\\bin\\java.dll", "C:\\App\\jre\\bin\\client\\jvm.dll",
                      "C:\\Reg\\bin\\client\\jvm.dll"};
    platform.AddInstalled("1.6", "C:\\Reg");
    {
        Launcher launcher(platform);
        ASSERT_TRUE(launcher.Prepare());
        EXPECT_EQ(launcher.jvmPath, "C:\\App\\jre\\bin\\client\\jvm.dll");
        EXPECT_EQ(launcher.jreHome, "C:\\App\\jre\\");
        // The runtime beside the launcher leaves jreVersion with count 0, while the registry case
        // below records 1.6.
        EXPECT_EQ(launcher.jreVersion.count, 0);  // the registry was not searched
    }
    // java.dll stays but the VM library is gone, so the jre beside the launcher fails and the
    // registry entry is used.
    platform.files.erase("C:\\App\\jre\\bin\\client\\jvm.dll");
    {
        Launcher launcher(platform);
        ASSERT_TRUE(launcher.Prepare());
        EXPECT_EQ(launcher.jvmPath, "C:\\Reg\\bin\\client\\jvm.dll");
        EXPECT_EQ(launcher.jreHome, "C:\\Reg\\");
        EXPECT_EQ(Format(launcher.jreVersion), "1.6");
    }
    // A runtime found by a fallback source is not written back, unlike a dialog choice, so the
    // configuration still holds C:\Gone.
    EXPECT_FALSE(HasEvent("write Java Runtime Environment/JRE Path=C:\\Gone"));
    EXPECT_EQ(platform.ini["C:\\App\\viewer.ini"][kJre]["JRE Path"], "C:\\Gone");
}

TEST_F(RunSequenceTest, TheCurrentDirectoryIsNeverProbed)
{
    // No JRE beside the launcher: relative VM-library paths would resolve
    // against whatever folder the launcher was started in.
    platform.files = {"bin\\client\\jvm.dll"};
    Launcher launcher(platform);
    EXPECT_FALSE(launcher.Prepare());
    for (const std::string& probe : platform.probes)
        EXPECT_NE(probe.rfind("bin\\", 0), 0u) << probe;
    // With nothing found the dialog is shown once and, with its default result, Prepare returns
    // false.
    EXPECT_EQ(platform.dialogShown, 1);
}

// The dialog text states the configured version range and the default download page is linked;
// ending the dialog with 2 gives -1 with no message box and no write-back.
TEST_F(RunSequenceTest, NoJreShowsTheDialogWithTheRequirement)
{
    platform.SetIni(kJre, "Minimum Version", "1.4");
    platform.SetIni(kJre, "Maximum Version", "1.5");
    platform.dialogResult.endCode = 2;
    EXPECT_EQ(RunLauncher(platform), -1);
    EXPECT_EQ(platform.dialogMessage,
              "The Java Runtime Environment (JRE) was not found. Please download and install a "
              "JRE (version between 1.4 and 1.5) from:");
    EXPECT_EQ(platform.dialogDownloadPage, "https://adoptium.net");
    EXPECT_TRUE(platform.messages.empty());
    EXPECT_EQ(EventIndex("write"), -1);
}

TEST_F(RunSequenceTest, TheDialogLinksToTheConfiguredDownloadPage)
{
    platform.SetIni(kJre, "Download Page", "https://example.com/java");
    platform.dialogResult.endCode = 2;
    EXPECT_EQ(RunLauncher(platform), -1);
    EXPECT_EQ(platform.dialogShown, 1);
    EXPECT_EQ(platform.dialogDownloadPage, "https://example.com/java");
}

// A refused Download Page (here a file URL to a local program) stops the run with one message box
// before any lookup: no dialog and no library load, though a usable runtime sits beside the
// launcher.
TEST_F(RunSequenceTest, ARefusedDownloadPageEndsTheRunBeforeAnyRuntimeIsSought)
{
    platform.SetIni(kJre, "Download Page", "file:///C:/Windows/System32/calc.exe");
    platform.files = {"C:\\App\\jre\\bin\\java.dll", "C:\\App\\jre\\bin\\client\\jvm.dll"};
    EXPECT_EQ(RunLauncher(platform), -1);
    EXPECT_EQ(platform.dialogShown, 0);
    EXPECT_EQ(EventIndex("load"), -1);
    ASSERT_EQ(platform.messages.size(), 1u);
}

// The chosen folder is written before the library load, so it is remembered even though loading
// then fails and the run returns -1.
TEST_F(RunSequenceTest, AFolderChosenInTheDialogIsUsedAndRemembered)
{
    platform.dialogResult = {1, "C:\\Java\\jre\\", "C:\\Java\\jre\\bin\\client\\jvm.dll"};
    // An entry with an empty export map loads but offers neither JNI entry point.
    platform.libraries["C:\\Java\\jre\\bin\\client\\jvm.dll"] = {};  // no exports
    EXPECT_EQ(RunLauncher(platform), -1);
    EXPECT_TRUE(HasEvent("write Java Runtime Environment/JRE Path=C:\\Java\\jre\\"));
    EXPECT_TRUE(HasEvent("load C:\\Java\\jre\\bin\\client\\jvm.dll"));
    EXPECT_LT(EventIndex("write"), EventIndex("load"));
}

// A missing library gives error 126; a library lacking either JNI_CreateJavaVM or
// JNI_GetDefaultJavaVMInitArgs gives 127 with the same text, so both exports are required.
TEST_F(RunSequenceTest, VmLibraryFailuresShowTheirMessages)
{
    struct Case {
        std::map<std::string, void*> exports;
        bool loads;
        const char* message;
    };
    // Any non-null address will do; only its presence in the export map matters, since each case
    // fails before a VM is created.
    void* const some = reinterpret_cast<void*>(&RunLauncher);
    const Case cases[] = {
        {{}, false, "Failed to load Java VM library: C:\\App\\jre\\bin\\client\\jvm.dll (errno = 126).\n"},
        {{{"JNI_GetDefaultJavaVMInitArgs", some}}, true,
         "Windows exception: cannot find CreateJavaVM JNI (errno = 127).\n"},
        {{{"JNI_CreateJavaVM", some}}, true,
         "Windows exception: cannot find CreateJavaVM JNI (errno = 127).\n"},
    };
    for (const Case& c : cases) {
        FakePlatform p = Configured();
        p.files = {"C:\\App\\jre\\bin\\java.dll", "C:\\App\\jre\\bin\\client\\jvm.dll"};
        // Without an entry in libraries the fake refuses to load the file even though it is listed
        // in files.
        if (c.loads)
            p.libraries["C:\\App\\jre\\bin\\client\\jvm.dll"] = c.exports;
        EXPECT_EQ(RunLauncher(p), -1);
        ASSERT_EQ(p.messages.size(), 1u);
        EXPECT_EQ(p.messages[0].text, c.message);
        EXPECT_EQ(p.messages[0].owner, p.splashWindow);
        // The library folder is the runtime's bin folder in every case, including the failed load,
        // so it is set before loading.
        EXPECT_EQ(p.libraryFolder, "C:\\App\\jre\\bin\\");
    }
}

// Each source checks the library's machine type: i386 libraries are used and AMD64 ones passed
// over, in the configured folder, beside the launcher and in the registry; when all are AMD64 the
// dialog appears.
TEST_F(RunSequenceTest, EverySourcePassesOverALibraryOfAnotherMachine)
{
    const std::string i386 = testbytes::PeHead(0x14c);
    const std::string amd64 = testbytes::PeHead(0x8664);
    platform.SetIni(kJre, "JRE Path", "C:\\Cfg");
    // java.dll makes C:\App\jre a candidate, but its only client library is AMD64.
    platform.files = {"C:\\App\\jre\\bin\\java.dll"};
    platform.AddInstalled("1.6", "C:\\Reg");
    platform.fileContents = {{"C:\\Cfg\\bin\\client\\jvm.dll", amd64},
                             {"C:\\Cfg\\bin\\server\\jvm.dll", i386},
                             {"C:\\App\\jre\\bin\\client\\jvm.dll", amd64},
                             {"C:\\Reg\\bin\\client\\jvm.dll", i386}};
    {
        Launcher launcher(platform);
        ASSERT_TRUE(launcher.Prepare());
        EXPECT_EQ(launcher.jvmPath, "C:\\Cfg\\bin\\server\\jvm.dll");
    }
    // Only Cfg's AMD64 client library remains, and the library beside the launcher is AMD64 too,
    // so the registry's i386 library wins.
    platform.fileContents.erase("C:\\Cfg\\bin\\server\\jvm.dll");
    {
        // Nothing the launcher can load in the configured folder nor beside
        // it: the registry's runtime.
        Launcher launcher(platform);
        ASSERT_TRUE(launcher.Prepare());
        EXPECT_EQ(launcher.jvmPath, "C:\\Reg\\bin\\client\\jvm.dll");
    }
    // With the registry's library also AMD64 nothing is loadable, so Prepare fails and the dialog
    // is shown.
    platform.fileContents["C:\\Reg\\bin\\client\\jvm.dll"] = amd64;
    {
        Launcher launcher(platform);
        EXPECT_FALSE(launcher.Prepare());
        EXPECT_EQ(platform.dialogShown, 1);
    }
}

// With LAUNCHER_TRACE naming a file, each configuration value read and each source and runtime
// decision is appended to that file and nothing goes to standard error.
TEST_F(RunSequenceTest, TheTraceTellsEveryDecision)
{
    const std::string i386 = testbytes::PeHead(0x14c);
    platform.environment["LAUNCHER_TRACE"] = "C:\\trace.txt";
    // A relative JAVA_HOME is reported last and rejected as not an absolute path.
    platform.environment["JAVA_HOME"] = "jdk";
    platform.SetIni(kJre, "JRE Path", "C:\\Gone");
    platform.SetIni(kJre, "Minimum Version", "1.6");
    platform.AddInstalled("1.5", "C:\\Java\\1.5");
    platform.AddInstalled("1.7", "C:\\Java\\1.7");
    // The third argument is the registry key; entries without one are reported under the JavaSoft
    // Java Runtime Environment key, as the 1.5 and 1.7 trace lines show.
    platform.AddInstalled("21", "C:\\Java\\x64", "HKLM\\Software\\JavaSoft\\JDK\\21");
    platform.AddInstalled("17", "C:\\Java\\jdk-17", "HKLM\\Software\\JavaSoft\\JDK\\17");
    // Same home as JDK\17 apart from the trailing separator: the trace calls it a duplicate of
    // JDK\17, yet the final choice reports version 17.0.9 for that key.
    platform.AddInstalled("17.0.9", "C:\\Java\\jdk-17\\", "HKLM\\Software\\JavaSoft\\JDK\\17.0.9");
    platform.AddInstalled("11", "C:\\Java\\jdk-11", "HKLM\\Software\\JavaSoft\\JDK\\11");
    // An entry without a home is reported as "no home" and skipped.
    platform.AddInstalled("zulu-11", "", "HKLM\\Software\\Azul Systems\\Zulu\\zulu-11").hasHome =
        false;
    // 1.5 is below the minimum, 1.7 has no library, 21 is AMD64, and 17 and 11 are both usable
    // i386 runtimes, with 17 chosen and 11 reported as not chosen.
    platform.fileContents = {{"C:\\Java\\1.5\\bin\\client\\jvm.dll", i386},
                             {"C:\\Java\\x64\\bin\\server\\jvm.dll", testbytes::PeHead(0x8664)},
                             {"C:\\Java\\jdk-17\\bin\\client\\jvm.dll", i386},
                             {"C:\\Java\\jdk-11\\bin\\client\\jvm.dll", i386}};
    EXPECT_EQ(RunLauncher(platform), -1);  // the library does not load
    ASSERT_EQ(platform.messages.size(), 1u);

    // The config lines list every key read, in read order, with an empty value for each key that
    // is not set.
    const char* const expected =
        "config: executable C:\\App\\viewer.exe\n"
        "config: file C:\\App\\viewer.ini\n"
        "config: [Display] Splash Screen=splash.bmp\n"
        "config: [Display] Splash Screen Shadow=\n"
        "config: [Class Path] Class Path=app.jar\n"
        "config: [Java Runtime Environment] Virtual Machine Parameters=\n"
        "config: [Java Runtime Environment] Main Class=Main\n"
        "config: [Java Runtime Environment] Minimum Version=1.6\n"
        "config: [Java Runtime Environment] Maximum Version=\n"
        "config: [Java Runtime Environment] Preferred versions=\n"
        "config: [Java Runtime Environment] JRE Path=C:\\Gone\n"
        "config: [Java Runtime Environment] Startup Cache=\n"
        "config: [Java Runtime Environment] Output File=\n"
        "config: [Java Runtime Environment] Download Page=\n"
        "source: JRE Path C:\\Gone\\: no VM library\n"
        "source: beside the launcher: no bin\\java.dll in the launcher's folder or its jre\\\n"
        "source: installed runtimes (minimum version 1.6, preferred \"\")\n"
        "runtime: HKLM\\Software\\JavaSoft\\Java Runtime Environment\\1.5: home C:\\Java\\1.5\\, "
        "version 1.5 (name): out of range\n"
        "runtime: HKLM\\Software\\JavaSoft\\Java Runtime Environment\\1.7: home C:\\Java\\1.7\\, "
        "version 1.7 (name): no VM library\n"
        "runtime: HKLM\\Software\\JavaSoft\\JDK\\21: home C:\\Java\\x64\\, version 21 (name): "
        "other architecture: C:\\Java\\x64\\bin\\server\\jvm.dll is AMD64, this launcher loads "
        "i386\n"
        "runtime: HKLM\\Software\\JavaSoft\\JDK\\17: home C:\\Java\\jdk-17\\, version 17 (name): "
        "chosen\n"
        "runtime: HKLM\\Software\\JavaSoft\\JDK\\17.0.9: home C:\\Java\\jdk-17\\, version 17.0.9 "
        "(name): duplicate of HKLM\\Software\\JavaSoft\\JDK\\17\n"
        "runtime: HKLM\\Software\\JavaSoft\\JDK\\11: home C:\\Java\\jdk-11\\, version 11 (name): "
        "not chosen\n"
        "runtime: HKLM\\Software\\Azul Systems\\Zulu\\zulu-11: no home\n"
        "runtime: JAVA_HOME: home jdk: not an absolute path\n"
        "source: installed runtimes: chose version 17.0.9 of HKLM\\Software\\JavaSoft\\JDK\\17\n"
        "source: installed runtimes C:\\Java\\jdk-17\\: C:\\Java\\jdk-17\\bin\\client\\jvm.dll\n"
        "vm: library C:\\Java\\jdk-17\\bin\\client\\jvm.dll\n"
        "run: VM library not loaded\n"
        "exit: -1\n";
    EXPECT_EQ(platform.appendedFiles["C:\\trace.txt"], expected);
    EXPECT_TRUE(platform.standardError.empty());
}

// A trace target of "-" sends the trace to standard error; a passed-over library gets its own vm
// line before the source's verdict.
TEST_F(RunSequenceTest, TheTraceOfTheOtherSourcesAndTheDialog)
{
    const std::string i386 = testbytes::PeHead(0x14c);
    platform.environment["LAUNCHER_TRACE"] = "-";
    platform.SetIni(kJre, "JRE Path", "C:\\Cfg\\");
    platform.files = {"C:\\App\\jre\\bin\\java.dll"};
    platform.fileContents = {{"C:\\Cfg\\bin\\client\\jvm.dll", testbytes::PeHead(0x8664)},
                             {"C:\\App\\jre\\bin\\server\\jvm.dll", i386}};
    {
        Launcher launcher(platform);
        ASSERT_TRUE(launcher.Prepare());
    }
    EXPECT_NE(platform.standardError.find(
                  "vm: passed over C:\\Cfg\\bin\\client\\jvm.dll: AMD64, this launcher loads i386\n"
                  "source: JRE Path C:\\Cfg\\: no VM library\n"
                  "source: beside the launcher C:\\App\\jre\\: "
                  "C:\\App\\jre\\bin\\server\\jvm.dll\n"),
              std::string::npos)
        << platform.standardError;

    // For each dialog outcome only the trace's final lines are compared: accepting adds the dialog
    // source line and the write-back, while end code 2 ends with "ended with 2".
    for (const JreDialogResult& result :
         {JreDialogResult{2, "", ""},
          JreDialogResult{1, "C:\\Chosen\\", "C:\\Chosen\\bin\\client\\jvm.dll"}}) {
        FakePlatform p = Configured();
        p.environment["LAUNCHER_TRACE"] = "-";
        p.dialogResult = result;
        Launcher launcher(p);
        launcher.Prepare();
        const std::string tail = result.endCode == 1
                                     ? "source: installed runtimes: none\n"
                                       "source: dialog C:\\Chosen\\: "
                                       "C:\\Chosen\\bin\\client\\jvm.dll\n"
                                       "config: wrote [Java Runtime Environment] JRE Path="
                                       "C:\\Chosen\\\n"
                                     : "source: installed runtimes: none\n"
                                       "source: dialog: ended with 2\n";
        const std::string& text = p.standardError;
        // Keeps text.size() - tail.size() from wrapping around as an unsigned value, which would
        // make substr throw.
        ASSERT_GE(text.size(), tail.size());
        EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
    }
}

// The run reaches the registry runtime and fails to load it, yet without LAUNCHER_TRACE no file is
// appended and standard error stays empty.
TEST_F(RunSequenceTest, WithoutTheTraceVariableNothingIsWrittenAnywhere)
{
    platform.SetIni(kJre, "JRE Path", "C:\\Gone");
    platform.AddInstalled("1.6", "C:\\Reg");
    platform.files = {"C:\\Reg\\bin\\client\\jvm.dll"};
    EXPECT_EQ(RunLauncher(platform), -1);
    EXPECT_TRUE(platform.appendedFiles.empty());
    EXPECT_TRUE(platform.standardError.empty());
}

}  // namespace
