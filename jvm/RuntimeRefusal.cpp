#include "jvm/RuntimeRefusal.h"

#include <atomic>
#include <cstdlib>

#include "jvm/LauncherHelper.h"
#include "jvm/VmHost.h"
#include "launcher/ErrorReport.h"
#include "launcher/Launcher.h"
#include "launcher/Messages.h"

namespace {

// More than any refusal the helper prints; what is beyond is not shown.
constexpr std::size_t kRefusalTextLimit = 16 * 1024;

enum Phase { kNone, kCreating, kChoosing };

// What the hooks need; written before the phase is set, read after.
struct Refusal {
    Launcher* launcher = nullptr;
    std::string message;
    std::string capturePath;
    VmExitHook chainedExit = nullptr;
};

Refusal g_refusal;
std::atomic<int> g_phase{kNone};

void EndProcess(int code)
{
    std::_Exit(code);
}
ProcessEnd g_processEnd = &EndProcess;

// The end of a refused run: as the teardown would trace it, then gone.
void EndRefusedRun(Launcher& launcher, const char* step)
{
    launcher.trace.Line(step);
    launcher.trace.Line("exit: -1");
    g_processEnd(-1);
}

void JNICALL ExitWhileChoosing(jint code)
{
    // The startup cache commits what the runtime wrote, whatever ends.
    if (g_refusal.chainedExit)
        g_refusal.chainedExit(code);
    if (g_phase.load() != kChoosing)
        return;
    Launcher& launcher = *g_refusal.launcher;
    Platform& platform = launcher.platform;
    std::string said;
    if (!g_refusal.capturePath.empty()) {
        platform.ReadFileBytes(g_refusal.capturePath, kRefusalTextLimit, said);
        platform.RemoveFile(g_refusal.capturePath);
    }
    while (!said.empty() && (said.back() == '\n' || said.back() == '\r' || said.back() == ' '))
        said.pop_back();
    std::string text = g_refusal.message;
    if (!said.empty())
        text += said + "\n";
    launcher.trace.Line("launch: the runtime refused the program (System.exit(" +
                        std::to_string(code) + "))");
    ShowMessage(platform, nullptr, text, kErrorBoxStyle);
    EndRefusedRun(launcher, "run: main not run");
}

void JNICALL AbortWhileCreating()
{
    if (g_phase.load() != kCreating)
        return;
    // VM creation runs on the launcher's own thread: the box has its owner.
    Launcher& launcher = *g_refusal.launcher;
    ShowMessage(launcher.platform, launcher.messageOwner, g_refusal.message, kErrorBoxStyle);
    EndRefusedRun(launcher, "run: VM not created");
}

}  // namespace

void SetProcessEnd(ProcessEnd end)
{
    g_processEnd = end ? end : &EndProcess;
}

void InstallRefusalHooks(Launcher& launcher)
{
    g_refusal.launcher = &launcher;
    g_refusal.chainedExit = launcher.vmExitHook;
    launcher.vmExitHook = &ExitWhileChoosing;
    if (launcher.program.mode == LaunchMode::Module)
        launcher.vmAbortHook = &AbortWhileCreating;
}

CreationWatch::CreationWatch(Launcher& launcher)
{
    if (launcher.vmAbortHook != &AbortWhileCreating)
        return;
    g_refusal.message = FormatMessageText(Messages::kMainModuleNotResolved,
                                          {launcher.program.ModuleName()});
    g_phase.store(kCreating);
}

CreationWatch::~CreationWatch()
{
    int creating = kCreating;
    g_phase.compare_exchange_strong(creating, kNone);
}

RefusalWatch::RefusalWatch(Launcher& launcher, LauncherHelper& helper, const char* format,
                           const std::string& what)
    : launcher_(launcher), env_(launcher.jniEnv)
{
    // Without the hook, the runtime's own words go where it prints them.
    if (launcher.vmExitHook != &ExitWhileChoosing)
        return;
    Capture(helper);
    g_refusal.message = FormatMessageText(format, {what});
    g_refusal.capturePath = capturePath_;
    g_phase.store(kChoosing);
}

void RefusalWatch::Capture(LauncherHelper& helper)
{
    Platform& platform = launcher_.platform;
    std::string folder;
    if (!platform.UserCacheFolder(folder) || !platform.CreateFolder(folder))
        return;
    // The runtime opens the file by name and follows what it finds there:
    // only in a folder nobody else can change, and only a file made anew.
    std::string doubt;
    if (!platform.IsPrivate(folder, doubt)) {
        launcher_.trace.Line("launch: the runtime's refusal is not kept: " + doubt);
        return;
    }
    const std::string path =
        folder + "java-launcher-" + std::to_string(platform.ProcessId()) + ".txt";
    platform.RemoveFile(path);
    if (!platform.CreateNewFile(path, "")) {
        launcher_.trace.Line("launch: the runtime's refusal is not kept: " + path +
                             " cannot be made anew");
        return;
    }

    // System.setErr(new PrintStream(path, <the encoding of file names>)),
    // keeping the stream it replaces. Any step that fails: no capture.
    JNIEnv* env = env_;
    jclass printStream = nullptr;
    jmethodID create = nullptr;
    jfieldID errField = nullptr;
    jmethodID getProperty = nullptr;
    jstring encoding = nullptr;
    jstring pathString = nullptr;
    system_ = env->FindClass("java/lang/System");
    if (system_)
        errField = env->GetStaticFieldID(system_, "err", "Ljava/io/PrintStream;");
    if (errField)
        originalErr_ = env->GetStaticObjectField(system_, errField);
    if (originalErr_)
        setErr_ = env->GetStaticMethodID(system_, "setErr", "(Ljava/io/PrintStream;)V");
    if (setErr_)
        getProperty = env->GetStaticMethodID(system_, "getProperty",
                                             "(Ljava/lang/String;)Ljava/lang/String;");
    if (getProperty) {
        jstring name = RuntimeString(launcher_, helper, "sun.jnu.encoding");
        if (name)
            encoding = static_cast<jstring>(env->CallStaticObjectMethod(system_, getProperty, name));
    }
    if (encoding)
        printStream = env->FindClass("java/io/PrintStream");
    if (printStream)
        create = env->GetMethodID(printStream, "<init>", "(Ljava/lang/String;Ljava/lang/String;)V");
    if (create)
        close_ = env->GetMethodID(printStream, "close", "()V");
    if (close_)
        pathString = RuntimeString(launcher_, helper, path);
    if (pathString)
        capture_ = env->NewObject(printStream, create, pathString, encoding);
    if (capture_)
        env->CallStaticVoidMethod(system_, setErr_, capture_);
    if (env->ExceptionCheck() || !capture_) {
        env->ExceptionClear();
        capture_ = nullptr;
        platform.RemoveFile(path);
        return;
    }
    capturePath_ = path;
}

RefusalWatch::~RefusalWatch()
{
    int choosing = kChoosing;
    g_phase.compare_exchange_strong(choosing, kNone);
    if (!capture_)
        return;
    // Put back as it was, whatever the helper left pending.
    JNIEnv* env = env_;
    jthrowable pending = env->ExceptionOccurred();
    if (pending)
        env->ExceptionClear();
    env->CallStaticVoidMethod(system_, setErr_, originalErr_);
    if (!env->ExceptionCheck())
        env->CallVoidMethod(capture_, close_);
    if (env->ExceptionCheck())
        env->ExceptionClear();
    launcher_.platform.RemoveFile(capturePath_);
    if (pending)
        env->Throw(pending);
}
