#pragma once
#include <jni.h>

#include <string>

class Launcher;
class LauncherHelper;

// When the runtime refuses to start the program.
//
// The runtime's launcher helper does not throw when it refuses a program (a
// jar whose main class is missing, a class that is not in the main module,
// a main method the release does not allow): it prints why to System.err
// and ends the process with System.exit(1). A main module that cannot be
// found or resolved ends the creation of the VM the same way, through the
// VM's abort. A GUI launcher has no console for either. So the launcher
// keeps what the helper prints in a file while it chooses, and its exit
// hook (or abort hook) shows a message that names the program, followed by
// the runtime's own words, then ends the process with -1 as every failure
// does.
//
// The hooks run on whatever thread the VM ends the process from (its own
// thread, for System.exit): their message box has no owner, since a window
// of the launcher's blocked main thread cannot own one.

// How a refused run ends the process: std::_Exit unless a test replaces it.
using ProcessEnd = void (*)(int code);
void SetProcessEnd(ProcessEnd end);

// Sets the VM's exit hook, calling the one set before it (the startup
// cache's) first; in module mode the abort hook too. Before the VM is
// created, in a launch whose runtime may be asked to choose the main.
void InstallRefusalHooks(Launcher& launcher);

// While it exists (around the creation of the VM in module mode), an
// abort of the VM ends the run with "Could not find or resolve the main
// module ...".
class CreationWatch {
public:
    explicit CreationWatch(Launcher& launcher);
    ~CreationWatch();
    CreationWatch(const CreationWatch&) = delete;
    CreationWatch& operator=(const CreationWatch&) = delete;
};

// While it exists (around the helper's choice of the main class), a
// System.exit ends the run as a refusal: the message format with what is
// named (the jar, the module, the class), then what the runtime printed to
// System.err meanwhile. Without the hooks installed, it changes nothing.
class RefusalWatch {
public:
    RefusalWatch(Launcher& launcher, LauncherHelper& helper, const char* format,
                 const std::string& what);
    // Gives System.err back; an exception pending stays pending.
    ~RefusalWatch();
    RefusalWatch(const RefusalWatch&) = delete;
    RefusalWatch& operator=(const RefusalWatch&) = delete;

private:
    void Capture(LauncherHelper& helper);

    Launcher& launcher_;
    JNIEnv* env_;
    jclass system_ = nullptr;
    jmethodID setErr_ = nullptr;
    jmethodID close_ = nullptr;
    jobject originalErr_ = nullptr;
    jobject capture_ = nullptr;
    std::string capturePath_;
};
