#include "launcher/Launcher.h"

#include "jre/JreSearch.h"
#include "jre/ReleaseFile.h"
#include "jvm/CacheBuilder.h"
#include "jvm/RuntimeRefusal.h"
#include "jvm/RuntimeSplash.h"
#include "jvm/VmHost.h"
#include "launcher/Chars.h"
#include "launcher/CommandLine.h"
#include "launcher/Configuration.h"
#include "launcher/ErrorReport.h"
#include "launcher/Messages.h"
#include "launcher/OutputFile.h"
#include "launcher/SingleInstance.h"

Launcher::Launcher(Platform& platform, InstanceChannel* channel)
    : platform(platform),
      consoleProgram(platform.Streams().IsConsoleProgram()),
      trace(platform),
      instanceChannel(channel)
{
}

Launcher::~Launcher()
{
    CloseSplash(*this);
    DestroyVm(*this);
    // The runtime has written whatever it was to write by now.
    startupCache.Commit();
    // Nothing can be delivered once the VM has ended: a later start is the
    // next first instance. A delivering thread that the ended VM holds is
    // left to end with the process, and what it uses with it.
    if (firstInstance && !firstInstance->Stop())
        (void)firstInstance.release();
    firstInstance.reset();
}

void CloseSplash(Launcher& launcher)
{
    launcher.splash.reset();
}

bool Launcher::Prepare()
{
    arguments = platform.ProgramArguments();
    SetExecutableVariables(*this);

    // Before the splash: a start that is handed over shows nothing. The
    // cache's builder takes no part in single instance.
    switch (background ? SingleInstanceStep::kGoOn : StartSingleInstance(*this)) {
    case SingleInstanceStep::kFailed:
        return false;
    case SingleInstanceStep::kHandedOver:
        handedOver = true;
        return false;
    case SingleInstanceStep::kGoOn:
        break;
    }

    // Neither the launcher's splash nor the runtime's (which a console
    // program on Linux shows, as java does there).
    program.noSplash = background || NoSplashSwitch() || platform.Streams().IsConsoleFlavour();
    if (!background && ShowsSplash() && !OpenSplashScreen(*this))
        return false;

    if (!ReadConfiguration(*this))
        return false;
    // As early as the file is known: everything written to standard output
    // and error from here on goes there, from the VM's start on. Not what
    // the cache's builder prints: that goes nowhere.
    if (!background)
        UseOutputFile(*this);

    if (LookUpJre())
        return true;
    return !background && AskForJre();
}

bool Launcher::ShowsSplash() const
{
    if (consoleProgram)
        return false;
    return !NoSplashSwitch();
}

bool Launcher::NoSplashSwitch() const
{
    return FindInList(arguments, "-nosplash") >= 0 || FindInList(arguments, "/nosplash") >= 0;
}

// Tries the configured folder, the JRE beside the launcher and the installed
// JREs, in this order; the first VM library found ends the lookup.
bool Launcher::LookUpJre()
{
    const char separator = platform.PathSeparator();

    if (jrePath.empty()) {
        trace.Line("source: JRE Path: not set");
    } else {
        std::string folder = jrePath;
        if (!EndsWithSeparator(folder, separator))
            folder += separator;
        if (UseHome("JRE Path", folder))
            return true;
    }

    // Without a JRE beside the launcher this source yields nothing: probing
    // an empty home would load a library from the current directory.
    std::string localHome;
    if (FindLocalJre(*this, localHome) && !localHome.empty()) {
        if (UseHome("beside the launcher", localHome))
            return true;
    } else {
        trace.Line("source: beside the launcher: no " + platform.RuntimeLibraryMarker() +
                   " in the launcher's folder or its jre" + separator);
    }

    std::string registryHome;
    return FindRegistryJre(*this, registryHome, jreVersion) &&
           UseHome("installed runtimes", registryHome);
}

// The VM-library probe of one source's home, with what it found in the
// trace: true, with jvmPath and jreHome set, when it holds a VM library.
bool Launcher::UseHome(const char* source, const std::string& home)
{
    const JvmLibraryProbe probe = ProbeJvmLibrary(platform, home);
    if (trace.Enabled()) {
        for (const ForeignLibrary& foreign : probe.foreign)
            trace.Line("vm: passed over " + foreign.path + ": " +
                       ForeignMachineText(platform, foreign));
        trace.Line(std::string("source: ") + source + " " + home + ": " +
                   (probe.path.empty() ? "no VM library" : probe.path));
    }
    jvmPath = probe.path;
    if (jvmPath.empty())
        return false;
    jreHome = home;
    return true;
}

// The JRE-not-found dialog; a folder chosen there is used and remembered.
bool Launcher::AskForJre()
{
    const std::string message = FormatMessageText(
        Messages::kJreNotFound, {VersionRequirementText(minVersion, maxVersion)});
    if (consoleProgram) {
        // Nobody may be there to choose a folder: the message and where to
        // download a runtime, and the run ends as if cancelled.
        platform.WriteStandardError(JreNotFoundLines(message, downloadPage));
        trace.Line("source: dialog: none in a console program");
        return false;
    }
    const JreDialogResult result = platform.ShowJreNotFound(message, downloadPage);
    if (result.endCode != 1) {
        trace.Line("source: dialog: ended with " + std::to_string(result.endCode));
        return false;
    }
    jvmPath = result.jvmPath;
    jreHome = result.jreFolder;
    trace.Line("source: dialog " + result.jreFolder + ": " + result.jvmPath);
    WriteJrePath(*this, result.jreFolder);
    return true;
}

int Launcher::Run()
{
    trace.Line("vm: library " + jvmPath);
    if (!LoadVmLibrary(*this)) {
        trace.Line("run: VM library not loaded");
        return -1;
    }
    trace.Line("run: VM library loaded");
    // As java shows it: before the VM is created.
    ShowRuntimeSplash(*this, ChooseRuntimeSplash(*this));
    startupCache.Prepare(*this);
    TraceProgram(*this);
    if (RuntimeMayChooseMain())
        InstallRefusalHooks(*this);
    bool created = false;
    {
        CreationWatch watch(*this);
        created = CreateVm(*this);
    }
    if (!created) {
        trace.Line("run: VM not created");
        return -1;
    }
    trace.Line("run: VM created");
    if (firstInstance)
        firstInstance->MainStarting(javaVm);
    if (!InvokeMainClass(*this)) {
        trace.Line("run: main not run");
        return -1;
    }
    trace.Line(mainThrew ? "run: main ended with an uncaught exception" : "run: main returned");
    // As java does; a windowed program has nobody to read the code and keeps 0.
    return mainThrew && consoleProgram ? 1 : 0;
}

// A jar or a module always has its main chosen by the runtime's launcher
// helper; a class only when it has no static main(String[]) and the
// runtime runs other forms of main, which Java 21 and later may do.
bool Launcher::RuntimeMayChooseMain()
{
    if (program.mode != LaunchMode::Class)
        return true;
    std::string javaVersion;
    return !jreHome.empty() && ReadReleaseVersion(platform, jreHome, javaVersion) &&
           JavaFeatureVersion(javaVersion) >= kFirstReleaseWithOtherMains;
}

int RunLauncher(Platform& platform, InstanceChannel* channel, Processes* processes)
{
    std::string role;
    if (processes && platform.EnvironmentValue(kCacheBuildVariable, role))
        return RunCacheBuilder(platform, *processes, role);
    int exitCode = -1;
    {
        Launcher launcher(platform, channel);
        launcher.processes = processes;
        if (platform.InitializeModule() && launcher.Prepare())
            exitCode = launcher.Run();
        else if (launcher.handedOver)
            exitCode = 0;
    }
    platform.TerminateModule();
    // After the teardown, which waits for the Java program's last threads.
    Trace(platform).Line("exit: " + std::to_string(exitCode));
    return exitCode;
}
