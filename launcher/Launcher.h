#pragma once
#include <jni.h>

#include <memory>
#include <string>

#include "jre/JavaVersion.h"
#include "jvm/StartupCache.h"
#include "launcher/InstanceChannel.h"
#include "launcher/Platform.h"
#include "launcher/Program.h"
#include "launcher/Processes.h"
#include "launcher/StringList.h"
#include "launcher/Trace.h"

class FirstInstance;

using CreateJavaVmFunction = jint(JNICALL*)(JavaVM**, void**, void*);
using GetDefaultJavaVmInitArgsFunction = jint(JNICALL*)(void*);
// The JNI invocation interface's abort hook (the "abort" option's extraInfo).
using VmAbortHook = void(JNICALL*)();

// The state of one run. One exists for the whole run; it owns every string
// and list of the run, the splash window and the VM handle.
class Launcher {
public:
    // channel: the system's way between starts of one application; none
    // where single instance is not available.
    explicit Launcher(Platform& platform, InstanceChannel* channel = nullptr);
    // The teardown: closes the splash, destroys the VM.
    ~Launcher();

    Launcher(const Launcher&) = delete;
    Launcher& operator=(const Launcher&) = delete;

    // Command line, splash, configuration and JRE lookup. True when jvmPath
    // names a VM library to load.
    bool Prepare();
    // Loads the VM, creates it and calls main: the exit code, 0 (1 for a
    // main that ended with an exception in a console program) or -1.
    int Run();

    // Whether the launcher's own splash bitmap is shown: never in a console
    // program, and not when the arguments hold "-nosplash" or "/nosplash".
    // (The runtime's splash screen: ChooseRuntimeSplash.)
    bool ShowsSplash() const;
    // "-nosplash" or "/nosplash" among the arguments.
    bool NoSplashSwitch() const;

    Platform& platform;
    // The executable's flavour, read once at start.
    const bool consoleProgram;
    // Off unless LAUNCHER_TRACE is set.
    Trace trace;

    std::string jvmPath;
    // The home of the runtime jvmPath lies in, ending with a separator.
    std::string jreHome;
    JavaVM* javaVm = nullptr;
    JNIEnv* jniEnv = nullptr;
    std::string mainClass;
    JavaVersion jreVersion;
    JavaVersion minVersion;
    JavaVersion maxVersion;
    StringList arguments;
    std::unique_ptr<Splash> splash;
    WindowHandle messageOwner = nullptr;
    StringList vmOptions;
    StringList preferredVersions;
    std::string jrePath;
    CreateJavaVmFunction createJavaVm = nullptr;
    GetDefaultJavaVmInitArgsFunction getDefaultJavaVmInitArgs = nullptr;

    // The page the JRE-not-found dialog links to.
    std::string downloadPage;

    // "Startup Cache" is exactly "true".
    bool startupCacheWanted = false;
    StartupCache startupCache;
    // What starts the cache's builder; null where none can be started.
    Processes* processes = nullptr;
    // A run in the background (the cache's builder): no splash screen, no
    // dialog.
    bool background = false;
    // Handed to the VM with the "exit" option when set.
    VmExitHook vmExitHook = nullptr;
    // Handed to the VM with the "abort" option when set.
    VmAbortHook vmAbortHook = nullptr;

    // The kind of program: a class, an executable jar or a main module.
    Program program;

    // "Output File", expanded; empty when not configured.
    std::string outputFile;
    // Set when main ended with an uncaught exception (it has been described).
    bool mainThrew = false;

    // [Single Instance]: the channel between starts, the first instance's
    // listener when this start holds the name, and whether this start was
    // handed over to another (the run then ends with 0).
    InstanceChannel* instanceChannel = nullptr;
    std::unique_ptr<FirstInstance> firstInstance;
    bool handedOver = false;

private:
    // The first release whose launcher helper may choose a main of another
    // form than static main(String[]).
    static constexpr int kFirstReleaseWithOtherMains = 21;

    bool RuntimeMayChooseMain();
    bool LookUpJre();
    bool UseHome(const char* source, const std::string& home);
    bool AskForJre();
};

// The whole run as the process entry performs it: module set-up, Prepare,
// Run, teardown. Returns the process exit code (see Run). With processes, the
// startup cache can start its builder, and a process started as one
// (kCacheBuildVariable set) builds instead.
int RunLauncher(Platform& platform, InstanceChannel* channel = nullptr,
                Processes* processes = nullptr);

// Closes the splash window, if any (first step of the teardown).
void CloseSplash(Launcher& launcher);
