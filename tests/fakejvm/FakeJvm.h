#pragma once
// A test double of a Java VM: just enough of the JNI invocation interface and
// of the JNIEnv function table for the launcher's VM host, recording what it
// was given and failing on purpose at any one step.
//
// It exists for what the real JVM cannot be made to do (GetStringUTFChars
// returning null, DetachCurrentThread failing, a library without one of its
// exports) and for the Windows builds, for which no Java runtime can be had
// on the build machine. The real JVM is tested separately on Linux.
//
// One fake VM per process, as with a real one; Reset() starts a new one for
// the next test.

#include <jni.h>

#include <string>
#include <vector>

namespace fakejvm {

// Where the fake fails, one step at a time. The names are also the values
// of FAKEJVM_FAIL for the test jvm.dll (see README.md).
struct Settings {
    // Empty: nothing fails. Otherwise one of: create, stringclass,
    // stringinit, newbytearray, newobject, newobject_exception, utfchars,
    // findclass, nomain, nomain_exception, newobjectarray, argstring,
    // throw, detach, attach, noforward, forwardthrow, abort (the creation
    // ends through the abort hook, as when a main module cannot be
    // resolved).
    std::string failStep;
    // 0: the step fails every time. N > 0: only its N-th occurrence fails
    // (for argstring: the string of the N-th program argument).
    int failAt = 0;
    // While main runs, wait until this file exists (at most 30 s).
    std::string mainWaitFile;
    // main ends the process as System.exit(exitStatus) does: the archive
    // asked for is written, the "exit" hook called, then the exit function.
    bool mainExits = false;
    int exitStatus = 0;

    // The main method every class has (FAKEJVM_MAIN): "static" main(String[]),
    // "static-noargs" static main(), "instance" main(String[]) or
    // "instance-noargs" main() on an instance made with the constructor
    // without arguments.
    std::string mainKind = "static";
    // What the runtime's launcher helper (sun/launcher/LauncherHelper) can
    // do (FAKEJVM_HELPER): "none" (no helper), "classic" (checkAndLoadMain
    // and makePlatformString, as Java 8 to 20), "maintype" (and
    // getMainType(), as Java 21) or "fields" (and the static fields
    // isStaticMain and noArgMain, as Java 22 and later).
    std::string helper = "fields";
    // The class checkAndLoadMain gives for a jar (FAKEJVM_JAR_MAIN).
    std::string jarMain = "fake/JarMain";
    // When set (FAKEJVM_REFUSE), checkAndLoadMain refuses the program as
    // the real helper does: it prints this line to System.err and calls
    // System.exit(1).
    std::string refusal;
};

// Parses "step" or "step:N" into settings; false for an unknown step.
bool ParseFailure(const std::string& text, Settings& settings);

// Discards the current fake VM and everything it recorded.
void Reset(const Settings& settings = Settings());

// Receives every recorded event line as it happens (the DLL writes them to
// its record file). Null: none.
using EventSink = void (*)(const std::string& line);
void SetEventSink(EventSink sink);

// What main does besides recording its call, before it waits, exits or
// throws as the settings say (the DLL writes to the standard streams and
// reads standard input there). Null: nothing.
using MainAction = void (*)();
void SetMainAction(MainAction action);

// Called on main's thread when main starts, without the fake's lock held,
// so that other threads may call the VM meanwhile (as while a real main
// runs). Null: none.
using MainHook = void (*)();
void SetMainHook(MainHook hook);

// What ends the process when main calls System.exit, after the VM's exit
// hook: std::exit unless set otherwise.
using ExitFunction = void (*)(int status);
void SetExitFunction(ExitFunction function);

// Where the text printed to a PrintStream on a file goes (the runtime
// helper's refusal, when System.err was set to one): appended to the file
// with the C library unless set otherwise.
using FileWriter = void (*)(const std::string& path, const std::string& text);
void SetFileWriter(FileWriter writer);

// What the fake was given, in order: "create version=0x00010002
// ignoreUnrecognized=0 nOptions=N", "option <text>", "findclass <name>",
// "method <name> <signature>", "field <name> <signature>", "new <class>"
// (an instance for its main), "printstream <file> <encoding>", "seterr
// <file>" ("stderr" for the process's own), "close <file>", "helper
// checkAndLoadMain <mode> <what>", "refuse <text>", "abort", "main <class>"
// (then its kind unless static main(String[])), "arg <hex>", "describe",
// "detach", "destroy", "leaks <n>", "unreleased <n>", and "misuse <what>"
// for a call that breaks the JNI rules. Where the options ask for an archive
// (-XX:ArchiveClassesAtExit=<path>) or a class list
// (-XX:DumpLoadedClassList=<path>), "archive <path>" or "classlist <path>"
// marks the moment a real VM has written it: in DestroyJavaVM, or before
// "exit <status>" when main calls System.exit. Asked for a static archive
// (-Xshare:dump with -XX:SharedArchiveFile=<path> and
// -XX:SharedClassListFile=<list>), it records "dump <path> from <list>"
// while it is created and ends the process with 0 through the exit
// function, as Java 17 does. A thread attached later: "attach <name>" (or
// "attachdaemon <name>"); a call of a static method of the signature
// ([Ljava/lang/String;Ljava/lang/String;)V, which every class has, is
// "forward <class> <method>", "forwardarg <hex>" per element, "forwardcwd
// <hex>". The fake may be called from several threads (one lock for all);
// DestroyJavaVM waits while another thread is attached, not as a daemon.
std::vector<std::string> Events();

// Counts of the current fake VM.
struct Counts {
    int localRefsCreated = 0;
    int localRefsDeleted = 0;
    // Live local references to byte arrays and to strings stored in an
    // array: the ones a caller must delete as soon as it has used them.
    int leaked = 0;
    int utfChars = 0;          // GetStringUTFChars results handed out
    int utfCharsReleased = 0;  // ... and given back
    int describes = 0;
    int attaches = 0;  // threads attached after creation
    int detaches = 0;
    int destroys = 0;
    bool exceptionPending = false;
};
Counts CurrentCounts();

// The invocation entry points, as the VM library exports them.
jint JNICALL CreateJavaVM(JavaVM** vm, void** env, void* args);
jint JNICALL GetDefaultJavaVMInitArgs(void* args);

}  // namespace fakejvm
