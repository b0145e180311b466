// The VM host driven against the fake VM (FakeJvm.h) and the fake platform:
// the failures here cannot be produced with the real JVM on purpose (a
// GetStringUTFChars that returns null, a failing detach, a library without
// an export), and the whole run needs a platform that can be told what it
// holds. The real JVM has its own tests on Linux.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "FakeJvm.h"
#include "FakePlatform.h"
#include "FakeProcesses.h"
#include "ZipBytes.h"
#include "jvm/RuntimeRefusal.h"
#include "jvm/VmHost.h"
#include "launcher/ErrorReport.h"
#include "launcher/Launcher.h"

namespace {

const char* const kJvmPath = "C:\\jre\\bin\\client\\jvm.dll";
const WindowHandle kOwner = reinterpret_cast<WindowHandle>(0x5150);

void* CreateEntry()
{
    return reinterpret_cast<void*>(&fakejvm::CreateJavaVM);
}

void* DefaultsEntry()
{
    return reinterpret_cast<void*>(&fakejvm::GetDefaultJavaVMInitArgs);
}

// Both exports, as a VM library has them.
void InstallVmLibrary(FakePlatform& platform, const std::string& path = kJvmPath)
{
    platform.libraries[path] = {{"JNI_CreateJavaVM", CreateEntry()},
                                {"JNI_GetDefaultJavaVMInitArgs", DefaultsEntry()}};
}

fakejvm::Settings Failing(const std::string& step)
{
    fakejvm::Settings settings;
    if (!step.empty()) {
        const bool known = fakejvm::ParseFailure(step, settings);
        EXPECT_TRUE(known) << step;
    }
    return settings;
}

std::vector<std::string> EventsStartingWith(const std::string& prefix)
{
    std::vector<std::string> found;
    for (const std::string& event : fakejvm::Events()) {
        if (event.compare(0, prefix.size(), prefix) == 0)
            found.push_back(event);
    }
    return found;
}

// The fake VM's events go into the platform's event list too, so that the
// order of VM calls and window operations can be seen in one place.
// An archive the VM writes lands in the platform's files, with the header
// of a real one.
FakePlatform* g_eventPlatform = nullptr;
void ToPlatformEvents(const std::string& line)
{
    if (!g_eventPlatform)
        return;
    g_eventPlatform->events.push_back("vm " + line);
    const std::string archive = "archive ";
    if (line.compare(0, archive.size(), archive) == 0)
        g_eventPlatform->fileContents[line.substr(archive.size())] = "\xa8\xab\x0b\xf0 classes";
}

// Stands in for the end of the process after System.exit.
void RecordProcessExit(int status)
{
    if (g_eventPlatform)
        g_eventPlatform->events.push_back("process exit " + std::to_string(status));
}

void JNICALL SomeExitHook(jint) {}

// What the fake VM prints to a file (System.err set to one) lands in the
// platform's files.
void ToPlatformFile(const std::string& path, const std::string& text)
{
    if (g_eventPlatform)
        g_eventPlatform->fileContents[path] += text;
}

// Stands in for the end of a refused run.
void RecordRefusedEnd(int code)
{
    if (g_eventPlatform)
        g_eventPlatform->events.push_back("refused run ends " + std::to_string(code));
}

class VmHost : public ::testing::Test {
protected:
    void TearDown() override
    {
        fakejvm::SetEventSink(nullptr);
        g_eventPlatform = nullptr;
        fakejvm::Reset();
    }

    // A launcher ready to run, with the main class and arguments as the
    // configuration would give them.
    void PrepareRun(Launcher& launcher, const std::string& failure,
                 const StringList& arguments = {"first", "second", "third"})
    {
        fakejvm::Reset(Failing(failure));
        InstallVmLibrary(static_cast<FakePlatform&>(launcher.platform));
        launcher.jvmPath = kJvmPath;
        launcher.messageOwner = kOwner;
        launcher.vmOptions = {"-Djava.class.path=viewer.jar"};
        launcher.mainClass = "com/example/App";
        launcher.arguments = arguments;
    }

    FakePlatform platform;
};

// --- The folder handed to the library search --------------------------------

TEST(RuntimeBinFolder, IsThePathUpToTheLastBinFolder)
{
    struct Case {
        const char* jvmPath;
        char separator;
        const char* folder;
    };
    const Case cases[] = {
        {"C:\\jre\\bin\\client\\jvm.dll", '\\', "C:\\jre\\bin\\"},
        {"C:\\bin\\jre\\bin\\server\\jvm.dll", '\\', "C:\\bin\\jre\\bin\\"},
        {"C:\\tools\\bin\\jre\\bin\\hotspot\\jvm.dll", '\\', "C:\\tools\\bin\\jre\\bin\\"},
        {"C:\\jre\\jvm.dll", '\\', ""},
        {"C:\\jre\\bin", '\\', ""},
        {"", '\\', ""},
        {"/usr/lib/jvm/bin/server/libjvm.so", '/', "/usr/lib/jvm/bin/"},
        {"/usr/lib/jvm/bin\\server\\libjvm.so", '/', ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RuntimeBinFolder(c.jvmPath, c.separator), c.folder) << c.jvmPath;
}

// --- Loading the library --------------------------------------------------------

TEST_F(VmHost, LoadingFailuresShowTheirMessageAndCallNoVm)
{
    struct Case {
        const char* name;
        bool library, create, defaults;
        const char* message;
    };
    const Case cases[] = {
        {"no library", false, false, false,
         "Failed to load Java VM library: C:\\jre\\bin\\client\\jvm.dll (errno = 126).\n"},
        {"no JNI_CreateJavaVM", true, false, true,
         "Windows exception: cannot find CreateJavaVM JNI (errno = 127).\n"},
        {"no JNI_GetDefaultJavaVMInitArgs", true, true, false,
         "Windows exception: cannot find CreateJavaVM JNI (errno = 127).\n"},
        {"neither export", true, false, false,
         "Windows exception: cannot find CreateJavaVM JNI (errno = 127).\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakePlatform platform;
        fakejvm::Reset();
        if (c.library) {
            auto& symbols = platform.libraries[kJvmPath];
            if (c.create)
                symbols["JNI_CreateJavaVM"] = CreateEntry();
            if (c.defaults)
                symbols["JNI_GetDefaultJavaVMInitArgs"] = DefaultsEntry();
        }
        {
            Launcher launcher(platform);
            launcher.jvmPath = kJvmPath;
            launcher.messageOwner = kOwner;
            launcher.vmOptions = {"-Djava.class.path=viewer.jar"};
            launcher.mainClass = "com/example/App";
            EXPECT_EQ(launcher.Run(), -1);
            ASSERT_EQ(platform.messages.size(), 1u);
            EXPECT_EQ(platform.messages[0].text, c.message);
            EXPECT_EQ(platform.messages[0].owner, kOwner);
            EXPECT_EQ(platform.messages[0].style, kErrorBoxStyle);
            // The one export that was found is kept, as the library stays loaded.
            EXPECT_EQ(reinterpret_cast<void*>(launcher.createJavaVm),
                      c.library && c.create ? CreateEntry() : nullptr);
            EXPECT_EQ(launcher.javaVm, nullptr);
        }
        // Not even at teardown: there is no VM.
        EXPECT_TRUE(fakejvm::Events().empty());
        EXPECT_EQ(platform.libraryFolder, "C:\\jre\\bin\\");
    }
}

// --- Creating the VM ------------------------------------------------------------

TEST_F(VmHost, CreationGetsTheOptionsInOrderWithVersionOneTwo)
{
    const std::vector<StringList> optionLists = {
        {"-Djava.class.path=viewer.jar"},
        {"-Djava.class.path=a.jar;b.jar", "-Xmx64m", "-Dtitle=My Viewer", "-Dempty="},
    };
    for (const StringList& options : optionLists) {
        fakejvm::Reset();
        FakePlatform platform;
        InstallVmLibrary(platform);
        Launcher launcher(platform);
        launcher.jvmPath = kJvmPath;
        launcher.vmOptions = options;
        ASSERT_TRUE(LoadVmLibrary(launcher));
        ASSERT_TRUE(CreateVm(launcher));
        EXPECT_NE(launcher.javaVm, nullptr);
        EXPECT_NE(launcher.jniEnv, nullptr);

        std::vector<std::string> expected = {
            "create version=0x00010002 ignoreUnrecognized=0 nOptions=" +
            std::to_string(options.size())};
        for (const std::string& option : options)
            expected.push_back("option " + option);
        EXPECT_EQ(fakejvm::Events(), expected);
        EXPECT_TRUE(platform.messages.empty());
    }
}

TEST_F(VmHost, TheExitHookIsTheLastOptionWhenThereIsOne)
{
    for (const bool hook : {false, true}) {
        fakejvm::Reset();
        FakePlatform platform;
        InstallVmLibrary(platform);
        Launcher launcher(platform);
        launcher.jvmPath = kJvmPath;
        launcher.vmOptions = {"-Djava.class.path=viewer.jar", "-Xmx64m"};
        if (hook)
            launcher.vmExitHook = &SomeExitHook;
        ASSERT_TRUE(LoadVmLibrary(launcher));
        ASSERT_TRUE(CreateVm(launcher));
        std::vector<std::string> expected = {
            std::string("create version=0x00010002 ignoreUnrecognized=0 nOptions=") +
                (hook ? "3" : "2"),
            "option -Djava.class.path=viewer.jar", "option -Xmx64m"};
        if (hook)
            expected.push_back("option exit");
        EXPECT_EQ(fakejvm::Events(), expected);
        EXPECT_EQ(launcher.vmOptions.size(), 2u);  // the hook is no configured option
    }
}

TEST_F(VmHost, FailedCreationShowsItsMessageAndLeavesNoVmToDestroy)
{
    struct Case {
        const char* failure;
        StringList options;
    };
    const Case cases[] = {
        {"create", {"-Djava.class.path=viewer.jar"}},
        // An option the VM does not know is not ignored.
        {"", {"-Djava.class.path=viewer.jar", "-Xbogus:1", "-Xmx64m"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.failure);
        fakejvm::Reset(Failing(c.failure));
        FakePlatform platform;
        InstallVmLibrary(platform);
        {
            Launcher launcher(platform);
            launcher.jvmPath = kJvmPath;
            launcher.messageOwner = kOwner;
            launcher.vmOptions = c.options;
            launcher.mainClass = "com/example/App";
            EXPECT_EQ(launcher.Run(), -1);
            // The fake leaves its pointers set on failure; the launcher must not
            // take them for a VM.
            EXPECT_EQ(launcher.javaVm, nullptr);
            EXPECT_EQ(launcher.jniEnv, nullptr);
            ASSERT_EQ(platform.messages.size(), 1u);
            EXPECT_EQ(platform.messages[0].text, "JNI exception: failed to create the Java VM.\n");
            EXPECT_EQ(platform.messages[0].owner, kOwner);
        }
        EXPECT_EQ(fakejvm::CurrentCounts().destroys, 0);
        EXPECT_TRUE(EventsStartingWith("findclass").empty());
        EXPECT_TRUE(EventsStartingWith("misuse").empty());
        // Tried once: no second creation without the option.
        EXPECT_EQ(EventsStartingWith("create").size(), 1u);
    }
}

// --- Calling main -----------------------------------------------------------------

TEST_F(VmHost, EachFailureOfTheMainCallEndsAsItShould)
{
    struct Case {
        const char* failure;
        const char* message;  // "" for no message box
        int describes;
        bool pendingAfter;    // an exception still pending when it returns
        bool calledMain;
        int exitCode;
    };
    const Case cases[] = {
        {"", "", 0, false, true, 0},
        // The class name's string cannot be made: its exception stays pending.
        {"stringclass", "Failed to load Main Class: com/example/App.\n", 0, true, false, -1},
        {"stringinit", "Failed to load Main Class: com/example/App.\n", 0, true, false, -1},
        {"newbytearray", "Failed to load Main Class: com/example/App.\n", 0, true, false, -1},
        {"newobject", "Failed to load Main Class: com/example/App.\n", 0, true, false, -1},
        {"newobject_exception", "Failed to load Main Class: com/example/App.\n", 0, true, false,
         -1},
        {"utfchars", "", 1, false, false, -1},
        {"findclass", "Could not find the main class com/example/App.\n", 1, false, false, -1},
        {"nomain_exception", "", 1, false, false, -1},
        {"nomain", "No main method found in specified class.\n", 0, false, false, -1},
        // The argument array, and each step of an argument's string.
        {"newobjectarray", "", 1, false, false, -1},
        {"stringclass:2", "", 1, false, false, -1},
        {"stringclass:4", "", 1, false, false, -1},
        {"stringinit:3", "", 1, false, false, -1},
        {"newbytearray:2", "", 1, false, false, -1},
        {"newobject_exception:4", "", 1, false, false, -1},
        {"argstring:1", "", 1, false, false, -1},
        {"argstring:3", "", 1, false, false, -1},
        // An exception out of main does not change the result.
        {"throw", "", 1, false, true, 0},
        {"detach", "", 0, false, true, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.failure);
        FakePlatform platform;
        {
            Launcher launcher(platform);
            PrepareRun(launcher, c.failure);
            EXPECT_EQ(launcher.Run(), c.exitCode);

            if (*c.message) {
                ASSERT_EQ(platform.messages.size(), 1u);
                EXPECT_EQ(platform.messages[0].text, c.message);
                EXPECT_EQ(platform.messages[0].owner, kOwner);
                EXPECT_EQ(platform.messages[0].style, kErrorBoxStyle);
            } else {
                EXPECT_TRUE(platform.messages.empty());
            }
            const fakejvm::Counts counts = fakejvm::CurrentCounts();
            EXPECT_EQ(counts.describes, c.describes);
            EXPECT_EQ(counts.exceptionPending, c.pendingAfter);
            EXPECT_EQ(EventsStartingWith("main ").size(), c.calledMain ? 1u : 0u);
            // Only a main that returned is followed by the detach.
            EXPECT_EQ(counts.detaches, c.calledMain ? 1 : 0);
            // The byte arrays and argument strings are deleted on every path,
            // and the class name's UTF-8 is given back.
            EXPECT_EQ(counts.leaked, 0);
            EXPECT_EQ(counts.utfChars, counts.utfCharsReleased);
            EXPECT_EQ(counts.destroys, 0);
        }
        // The teardown destroys the VM once, whatever happened.
        EXPECT_EQ(fakejvm::CurrentCounts().destroys, 1);
        EXPECT_TRUE(EventsStartingWith("misuse").empty());
        EXPECT_TRUE(EventsStartingWith("defaults").empty());
    }
}

TEST_F(VmHost, MainIsLookedUpAndCalledOnTheConfiguredClass)
{
    Launcher launcher(platform);
    PrepareRun(launcher, "", {});
    ASSERT_EQ(launcher.Run(), 0);
    const std::vector<std::string> expected = {
        "findclass java/lang/String",
        "method <init> ([B)V",
        "findclass com/example/App",
        "method main ([Ljava/lang/String;)V",
        "findclass java/lang/String",
        "main com/example/App",
        "detach",
    };
    std::vector<std::string> calls;
    for (const std::string& event : fakejvm::Events()) {
        if (event.compare(0, 7, "create ") != 0 && event.compare(0, 7, "option ") != 0)
            calls.push_back(event);
    }
    EXPECT_EQ(calls, expected);
}

TEST_F(VmHost, ArgumentsArriveAsTheirBytes)
{
    struct Case {
        StringList arguments;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {{}, {}},
        {{""}, {"arg "}},
        {{"a b", "", "-nosplash"}, {"arg 612062", "arg ", "arg 2d6e6f73706c617368"}},
        // Code-page bytes go through untouched: no UTF-8 conversion on the way.
        {{"\xe9t\xe9", "\x95\x5c", "\xff"}, {"arg e974e9", "arg 955c", "arg ff"}},
    };
    for (const Case& c : cases) {
        fakejvm::Reset();
        FakePlatform platform;
        Launcher launcher(platform);
        PrepareRun(launcher, "", c.arguments);
        ASSERT_EQ(launcher.Run(), 0);
        EXPECT_EQ(EventsStartingWith("arg"), c.expected);
        EXPECT_EQ(fakejvm::CurrentCounts().leaked, 0);
    }
}

TEST_F(VmHost, NoVmNoDestroy)
{
    fakejvm::Reset();
    Launcher launcher(platform);
    DestroyVm(launcher);
    EXPECT_TRUE(fakejvm::Events().empty());
}

// --- The whole run ------------------------------------------------------------------

class WholeRun : public VmHost {
protected:
    void Configure(const std::string& failure, bool splash)
    {
        fakejvm::Reset(Failing(failure));
        g_eventPlatform = &platform;
        fakejvm::SetEventSink(&ToPlatformEvents);
        platform.SetIni("Class Path", "Class Path", "viewer.jar");
        platform.SetIni("Java Runtime Environment", "Main Class", "com.example.App");
        platform.SetIni("Java Runtime Environment", "JRE Path", "C:\\jre");
        if (splash)
            platform.SetIni("Display", "Splash Screen", "splash.bmp");
        platform.files.insert(kJvmPath);
        platform.arguments = {"open", "file.txt"};
        InstallVmLibrary(platform);
    }

    std::vector<std::string> Events(const std::string& prefix) const
    {
        std::vector<std::string> found;
        for (const std::string& event : platform.events) {
            if (event.compare(0, prefix.size(), prefix) == 0)
                found.push_back(event);
        }
        return found;
    }

    std::ptrdiff_t IndexOf(const std::string& event) const
    {
        auto found = std::find(platform.events.begin(), platform.events.end(), event);
        return found == platform.events.end() ? -1 : found - platform.events.begin();
    }

    // A runtime with a release file, and a configuration that asks for the
    // startup cache.
    void ConfigureCache()
    {
        platform.SetIni("Java Runtime Environment", "Startup Cache", "true");
        platform.fileContents["C:\\jre\\release"] = "JAVA_VERSION=\"17.0.15\"\n";
        processes.events = &platform.events;
    }

    FakeProcesses processes;
};

TEST_F(WholeRun, ExitCodeAndTeardownForEachOutcome)
{
    struct Case {
        const char* failure;
        int exitCode;
        int destroys;
    };
    const Case cases[] = {
        {"", 0, 1},        {"throw", 0, 1},     {"detach", -1, 1},
        {"findclass", -1, 1}, {"nomain", -1, 1}, {"utfchars", -1, 1},
        {"argstring:2", -1, 1}, {"create", -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.failure);
        platform = FakePlatform();
        Configure(c.failure, true);
        EXPECT_EQ(RunLauncher(platform), c.exitCode);
        EXPECT_EQ(Events("vm destroy").size(), static_cast<std::size_t>(c.destroys));
        EXPECT_TRUE(Events("vm misuse").empty());
        EXPECT_EQ(platform.libraryFolder, "C:\\jre\\bin\\");
        // Messages are owned by the splash while it is up.
        for (const FakePlatform::Message& message : platform.messages)
            EXPECT_EQ(message.owner, platform.splashWindow);
        // The splash stays up while main runs and closes before the VM goes.
        const std::ptrdiff_t closed = IndexOf("splash closed");
        ASSERT_GE(closed, 0);
        const std::ptrdiff_t main = IndexOf("vm main com/example/App");
        if (main >= 0) {
            EXPECT_LT(main, closed);
        }
        if (c.destroys) {
            EXPECT_LT(closed, IndexOf("vm destroy"));
        }
        EXPECT_EQ(platform.events.back(), "terminate");
    }
}

TEST_F(WholeRun, AnUncaughtExceptionGivesOneInAConsoleProgramOnly)
{
    struct Case {
        bool console;
        const char* failure;
        int exitCode;
        std::size_t describes;
    };
    const Case cases[] = {
        {false, "", 0, 0},     {false, "throw", 0, 1},   {true, "", 0, 0},
        {true, "throw", 1, 1}, {true, "detach", -1, 0}, {true, "findclass", -1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.console ? "console " : "windows ") + c.failure);
        platform = FakePlatform();
        platform.streams.console = c.console;
        Configure(c.failure, true);
        EXPECT_EQ(RunLauncher(platform), c.exitCode);
        EXPECT_EQ(Events("vm describe").size(), c.describes);
        EXPECT_EQ(Events("vm destroy").size(), 1u);
    }
}

TEST_F(WholeRun, ConfiguredParametersFollowTheClassPathAsOptions)
{
    struct Case {
        const char* parameters;
        std::vector<std::string> options;
        int exitCode;
    };
    const Case cases[] = {
        {"", {"vm option -Djava.class.path=viewer.jar"}, 0},
        {"-Xmx64m \"-Dtitle=My Viewer\"",
         {"vm option -Djava.class.path=viewer.jar", "vm option -Xmx64m",
          "vm option -Dtitle=My Viewer"},
         0},
        // A misspelt option fails the creation; nothing is retried without it.
        {"-Xbogusgc -Xmx64m",
         {"vm option -Djava.class.path=viewer.jar", "vm option -Xbogusgc", "vm option -Xmx64m"},
         -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.parameters);
        platform = FakePlatform();
        Configure("", false);
        platform.SetIni("Java Runtime Environment", "Virtual Machine Parameters", c.parameters);
        EXPECT_EQ(RunLauncher(platform), c.exitCode);
        EXPECT_EQ(Events("vm create"),
                  std::vector<std::string>{"vm create version=0x00010002 ignoreUnrecognized=0 nOptions=" +
                                           std::to_string(c.options.size())});
        EXPECT_EQ(Events("vm option"), c.options);
        if (c.exitCode == 0) {
            EXPECT_TRUE(platform.messages.empty());
        } else {
            ASSERT_EQ(platform.messages.size(), 1u);
            EXPECT_EQ(platform.messages[0].text, "JNI exception: failed to create the Java VM.\n");
            EXPECT_EQ(platform.messages[0].owner, nullptr);
            EXPECT_TRUE(Events("vm destroy").empty());
        }
    }
}

TEST_F(WholeRun, TheCommandLineReachesMainWithTheSplashSwitch)
{
    Configure("", false);
    platform.arguments = {"-nosplash", "x"};
    EXPECT_EQ(RunLauncher(platform), 0);
    EXPECT_EQ(Events("vm arg"), (std::vector<std::string>{"vm arg 2d6e6f73706c617368", "vm arg 78"}));
    EXPECT_EQ(Events("vm option"), (std::vector<std::string>{"vm option -Djava.class.path=viewer.jar"}));
    EXPECT_EQ(IndexOf("splash closed"), -1);
}

// --- The startup cache around the VM ---------------------------------------------

TEST_F(WholeRun, TheClassesAreRecordedAndTheBuilderStartedOnceTheVmHasEnded)
{
    Configure("", false);
    ConfigureCache();
    EXPECT_EQ(RunLauncher(platform, nullptr, &processes), 0);
    const std::vector<std::string> options = Events("vm option");
    ASSERT_EQ(options.size(), 5u);
    const std::string prefix = "vm option -XX:DumpLoadedClassList=";
    ASSERT_EQ(options[1].rfind(prefix, 0), 0u) << options[1];
    const std::string recording = options[1].substr(prefix.size());
    EXPECT_EQ(options[4], "vm option exit");
    // The file exists before the VM does; the VM has written it as it
    // ends; only then is the builder started.
    EXPECT_LT(IndexOf("newfile " + recording),
              IndexOf("vm create version=0x00010002 ignoreUnrecognized=0 nOptions=5"));
    ASSERT_EQ(processes.started.size(), 1u);
    const std::string start = "start " + processes.started[0].value;
    EXPECT_LT(IndexOf("vm classlist " + recording), IndexOf("vm destroy"));
    EXPECT_LT(IndexOf("vm destroy"), IndexOf(start));
    EXPECT_EQ(processes.started[0].value.rfind("build 4242 ", 0), 0u);
    EXPECT_TRUE(Events("vm misuse").empty());
}

TEST_F(WholeRun, SystemExitStartsTheBuilderInTheExitHook)
{
    Configure("", false);
    ConfigureCache();
    fakejvm::Settings settings;
    settings.mainExits = true;
    settings.exitStatus = 3;
    fakejvm::Reset(settings);
    fakejvm::SetExitFunction(&RecordProcessExit);
    RunLauncher(platform, nullptr, &processes);
    fakejvm::SetExitFunction(nullptr);

    ASSERT_FALSE(processes.started.empty());
    // Recorded, then the builder started by the hook, before the process
    // would end.
    const std::ptrdiff_t started = IndexOf("start " + processes.started[0].value);
    EXPECT_LT(IndexOf("vm exit 3"), started);
    EXPECT_LT(started, IndexOf("process exit 3"));
    EXPECT_TRUE(Events("vm misuse").empty());
}

TEST_F(WholeRun, TheBuildersChildHasTheVmWriteTheArchiveAndCallsNoMain)
{
    Configure("", false);
    ConfigureCache();
    platform.environment["LAUNCHER_CACHE_BUILD"] = "dump 4242 4343";
    fakejvm::SetExitFunction(&RecordProcessExit);
    RunLauncher(platform, nullptr, &processes);
    fakejvm::SetExitFunction(nullptr);
    const std::vector<std::string> options = Events("vm option");
    ASSERT_EQ(options.size(), 4u);
    EXPECT_EQ(options[0], "vm option -Djava.class.path=viewer.jar");
    EXPECT_EQ(options[1], "vm option -Xshare:dump");
    const std::string list = options[2].substr(std::string("vm option -XX:SharedClassListFile=").size());
    const std::string archive = options[3].substr(std::string("vm option -XX:SharedArchiveFile=").size());
    EXPECT_EQ(list.substr(list.size() - 19), ".4242.classlist.tmp");
    EXPECT_EQ(archive.substr(archive.size() - 13), ".4343.jsa.tmp");
    EXPECT_LT(IndexOf("vm dump " + archive + " from " + list), IndexOf("process exit 0"));
    EXPECT_TRUE(Events("vm main").empty());
    EXPECT_EQ(IndexOf("splash closed"), -1);
    EXPECT_TRUE(platform.messages.empty());
    EXPECT_TRUE(processes.started.empty());
}

// --- Programs whose main the runtime's launcher helper chooses -------------------

class ProgramRun : public WholeRun {
protected:
    void SetUp() override
    {
        fakejvm::SetFileWriter(&ToPlatformFile);
        fakejvm::SetExitFunction(&RecordProcessExit);
        SetProcessEnd(&RecordRefusedEnd);
    }
    void TearDown() override
    {
        fakejvm::SetFileWriter(nullptr);
        fakejvm::SetExitFunction(nullptr);
        SetProcessEnd(nullptr);
        WholeRun::TearDown();
    }

    // A launch of the configured class with the fake runtime given.
    void Start(const std::string& helper, const std::string& mainKind,
               const std::string& release = "25.0.3")
    {
        Configure("", false);
        fakejvm::Settings settings;
        settings.helper = helper;
        settings.mainKind = mainKind;
        fakejvm::Reset(settings);
        if (!release.empty())
            platform.fileContents["C:\\jre\\release"] = "JAVA_VERSION=\"" + release + "\"\n";
    }

    // The VM's events from the helper's lookup on, without the strings the
    // launcher makes on the way.
    std::vector<std::string> Calls() const
    {
        std::vector<std::string> calls;
        for (const std::string& event : platform.events) {
            if (event.rfind("vm ", 0) != 0 || event == "vm findclass java/lang/String" ||
                event == "vm method <init> ([B)V" || event.rfind("vm create", 0) == 0 ||
                event.rfind("vm leaks", 0) == 0 || event.rfind("vm unreleased", 0) == 0)
                continue;
            calls.push_back(event.substr(3));
        }
        return calls;
    }

    bool Has(const std::string& event) const { return IndexOf(event) >= 0; }
};

TEST_F(ProgramRun, EachFormOfMainRunsWhereTheRuntimeRunsIt)
{
    struct Case {
        const char* helper;
        const char* mainKind;
        const char* ran;       // the main event, or "" when none ran
        bool helperAsked;
    };
    const Case cases[] = {
        // static main(String[]) never needs the helper.
        {"fields", "static", "vm main com/example/App", false},
        {"none", "static", "vm main com/example/App", false},
        // The other forms, where the helper says which it chose: Java 22
        // and later (fields), Java 21 (getMainType).
        {"fields", "static-noargs", "vm main com/example/App static-noargs", true},
        {"fields", "instance", "vm main com/example/App instance", true},
        {"fields", "instance-noargs", "vm main com/example/App instance-noargs", true},
        {"maintype", "instance", "vm main com/example/App instance", true},
        {"maintype", "static-noargs", "vm main com/example/App static-noargs", true},
        // Java 8 to 20, or no helper at all: as a class without main.
        {"classic", "instance", "", false},
        {"none", "instance-noargs", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.helper) + " " + c.mainKind);
        platform = FakePlatform();
        Start(c.helper, c.mainKind);
        EXPECT_EQ(RunLauncher(platform), *c.ran ? 0 : -1);
        EXPECT_EQ(Has("vm helper checkAndLoadMain 1 com/example/App"), c.helperAsked);
        if (*c.ran) {
            EXPECT_TRUE(Has(c.ran));
            EXPECT_TRUE(platform.messages.empty());
            // An instance main runs on an object made first.
            if (std::string(c.mainKind).rfind("instance", 0) == 0) {
                EXPECT_LT(IndexOf("vm new com/example/App"), IndexOf(c.ran));
            }
            // Arguments only for a main that takes them.
            const bool arguments = std::string(c.mainKind).find("noargs") == std::string::npos;
            EXPECT_EQ(Events("vm arg").size(), arguments ? 2u : 0u);
        } else {
            // The missing static main(String[]) described; no box, as before.
            EXPECT_TRUE(Events("vm main").empty());
            EXPECT_TRUE(platform.messages.empty());
            EXPECT_EQ(Events("vm describe").size(), 1u);
        }
        EXPECT_TRUE(Events("vm misuse").empty());
    }
}

TEST_F(ProgramRun, AClassWithoutAnyMainGetsWhatItGotBefore)
{
    // The VM reports no exception: the launcher's message.
    Start("fields", "static");
    fakejvm::Settings settings;
    settings.failStep = "nomain";
    fakejvm::Reset(settings);
    EXPECT_EQ(RunLauncher(platform), -1);
    ASSERT_EQ(platform.messages.size(), 1u);
    EXPECT_EQ(platform.messages[0].text, "No main method found in specified class.\n");
    EXPECT_TRUE(Events("vm helper").empty());
    EXPECT_TRUE(Events("vm describe").empty());
    EXPECT_TRUE(Events("vm misuse").empty());
}

TEST_F(ProgramRun, JarsAndModulesAreStartedByTheHelperInTheirMode)
{
    ZipWriter jar;
    jar.Add("META-INF/MANIFEST.MF", "Main-Class: com.ex.JarMain\n");
    struct Case {
        const char* key;
        const char* value;
        const char* asked;
        const char* ran;
    };
    const Case cases[] = {
        {"Main Jar", "C:\\App\\app.jar", "vm helper checkAndLoadMain 2 C:\\App\\app.jar",
         "vm main com/ex/JarMain"},
        {"Main Module", "com.ex", "vm helper checkAndLoadMain 3 com.ex", "vm main fake/ModuleMain"},
        {"Main Module", "com.ex/com.ex.Start", "vm helper checkAndLoadMain 3 com.ex/com.ex.Start",
         "vm main com/ex/Start"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        platform = FakePlatform();
        Start("fields", "static", "");
        fakejvm::Settings settings;
        settings.jarMain = "com.ex.JarMain";
        fakejvm::Reset(settings);
        platform.fileContents["C:\\App\\app.jar"] = jar.Bytes();
        platform.SetIni("Class Path", "Class Path", "");
        platform.SetIni("Java Runtime Environment", "Main Class", "");
        platform.SetIni("Java Runtime Environment", c.key, c.value);
        EXPECT_EQ(RunLauncher(platform), 0);
        EXPECT_TRUE(platform.messages.empty());
        // The hooks that report a refusal are the last options (the abort
        // hook for a module's resolution); System.err goes to a file while
        // the helper chooses, and comes back after.
        const std::vector<std::string> options = Events("vm option");
        const bool module = std::string(c.key) == "Main Module";
        ASSERT_GE(options.size(), 2u);
        EXPECT_EQ(options[options.size() - (module ? 2 : 1)], "vm option exit");
        EXPECT_EQ(options.back() == "vm option abort", module);
        const std::vector<std::string> calls = Calls();
        const auto at = [&](const std::string& event) {
            return std::find(calls.begin(), calls.end(), event) - calls.begin();
        };
        const std::string capture = "C:\\Users\\user\\AppData\\Local\\java-launcher-4242.txt";
        EXPECT_LT(at("seterr " + capture), at(std::string(c.asked).substr(3)));
        EXPECT_LT(at(std::string(c.asked).substr(3)), at("seterr stderr"));
        EXPECT_LT(at("close " + capture), at(std::string(c.ran).substr(3)));
        EXPECT_TRUE(Has(c.ran));
        EXPECT_EQ(platform.fileContents.count(capture), 0u);
        EXPECT_TRUE(Events("vm misuse").empty());
    }
}

TEST_F(ProgramRun, ARefusalShowsTheRuntimesWordsUnderTheProgramsName)
{
    struct Case {
        const char* key;
        const char* value;
        const char* mainKind;
        const char* message;
    };
    const Case cases[] = {
        {"Main Module", "com.ex/com.ex.Nope", "static",
         "Could not start the main module com.ex/com.ex.Nope.\n"
         "Error: Could not find or load main class com.ex.Nope in module com.ex\n"},
        {"Main Class", "com.example.Abstract", "instance",
         "Could not start the main class com/example/Abstract.\n"
         "Error: Could not find or load main class com.ex.Nope in module com.ex\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        platform = FakePlatform();
        Start("fields", c.mainKind);
        fakejvm::Settings settings;
        settings.mainKind = c.mainKind;
        settings.refusal = "Error: Could not find or load main class com.ex.Nope in module com.ex";
        fakejvm::Reset(settings);
        platform.SetIni("Java Runtime Environment", c.key, c.value);
        platform.environment["LAUNCHER_TRACE"] = "-";
        RunLauncher(platform);
        ASSERT_GE(platform.messages.size(), 1u);
        EXPECT_EQ(platform.messages[0].text, c.message);
        // Shown from the VM's exit, whose thread no window of the launcher
        // can own a box on.
        EXPECT_EQ(platform.messages[0].owner, nullptr);
        EXPECT_LT(IndexOf("vm exit 1"), IndexOf("refused run ends -1"));
        EXPECT_NE(platform.standardError.find("run: main not run\nexit: -1\n"), std::string::npos);
        EXPECT_TRUE(Events("vm misuse").empty());
    }
}

TEST_F(ProgramRun, TheRuntimesWordsAreKeptOnlyWhereNobodyElseCanRedirectThem)
{
    // The runtime opens the capture by name: in a folder another user can
    // change, or over a link planted at its name (again after removal), the
    // refusal is still shown, without the runtime's words, and nothing is
    // written through the link.
    const std::string folder = "C:\\Users\\user\\AppData\\Local";
    const std::string capture = folder + "\\java-launcher-4242.txt";
    for (const bool planted : {false, true}) {
        SCOPED_TRACE(planted ? "a link planted" : "a folder of another user");
        platform = FakePlatform();
        Start("fields", "instance");
        fakejvm::Settings settings;
        settings.mainKind = "instance";
        settings.refusal = "Error: the runtime's words";
        fakejvm::Reset(settings);
        platform.SetIni("Java Runtime Environment", "Main Class", "com.example.Abstract");
        if (planted) {
            platform.links[capture] = "C:\\Windows\\important.dat";
            platform.linksComeBack = true;
        } else {
            platform.notPrivate[folder] = folder + " belongs to another user";
        }
        RunLauncher(platform);
        ASSERT_GE(platform.messages.size(), 1u);
        EXPECT_EQ(platform.messages[0].text, "Could not start the main class com/example/Abstract.\n");
        EXPECT_FALSE(Has("vm seterr " + capture));
        EXPECT_EQ(platform.fileContents.count("C:\\Windows\\important.dat"), 0u);
        EXPECT_LT(IndexOf("vm exit 1"), IndexOf("refused run ends -1"));
    }
}

TEST_F(ProgramRun, AModuleThatCannotBeResolvedEndsTheCreation)
{
    Configure("abort", true);
    platform.SetIni("Java Runtime Environment", "Main Module", "com.missing/com.missing.Main");
    platform.SetIni("Class Path", "Module Path", "C:\\App\\mods");
    RunLauncher(platform);
    ASSERT_GE(platform.messages.size(), 1u);
    EXPECT_EQ(platform.messages[0].text, "Could not find or resolve the main module com.missing.\n");
    // Creation runs on the launcher's thread: the splash owns the box.
    EXPECT_EQ(platform.messages[0].owner, platform.splashWindow);
    EXPECT_EQ(Events("vm option").back(), "vm option abort");
    EXPECT_LT(IndexOf("vm abort"), IndexOf("refused run ends -1"));
}

TEST_F(ProgramRun, TheStartupCachesHookStillRunsFirst)
{
    Configure("", false);
    ConfigureCache();
    platform.fileContents["C:\\jre\\release"] = "JAVA_VERSION=\"25.0.3\"\n";
    fakejvm::Settings settings;
    settings.mainExits = true;
    settings.exitStatus = 3;
    fakejvm::Reset(settings);
    EXPECT_EQ(RunLauncher(platform, nullptr, &processes), 0);
    // One hook, the launcher's, which has the cache start its builder and
    // lets the program's own exit through.
    EXPECT_EQ(Events("vm option exit").size(), 1u);
    ASSERT_FALSE(processes.started.empty());
    const std::ptrdiff_t started = IndexOf("start " + processes.started[0].value);
    EXPECT_LT(IndexOf("vm exit 3"), started);
    EXPECT_LT(started, IndexOf("process exit 3"));
    EXPECT_TRUE(Events("refused").empty());
    EXPECT_TRUE(platform.messages.empty());
}

}  // namespace
