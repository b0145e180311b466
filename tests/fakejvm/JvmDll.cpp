// A test-only jvm.dll for the Windows builds: the fake VM of FakeJvm.cpp
// behind the two exports a Java VM library has. No Windows Java runtime can
// be had on the build machine, and a real one cannot be made to fail at
// every step; end-to-end tests under Wine load this instead.
//
// Controlled by the environment (Wine passes the Unix environment on):
//   FAKEJVM_RECORD          file to which one line per event is appended,
//                           bytes written raw: "create version=0x00010002
//                           ignoreUnrecognized=0 nOptions=N", "option <text>",
//                           "findclass <name>", "method <name> <signature>",
//                           "main <class>", "arg <hex of the bytes>" (one per
//                           argument, in order), "describe", "detach",
//                           "destroy", then "leaks <n>" and "unreleased <n>";
//                           "misuse <what>" marks a call against the JNI rules
//                           and "defaults" a call of
//                           JNI_GetDefaultJavaVMInitArgs; "acp <n>" first of
//                           all, the process's ANSI code page (GetACP) when
//                           JNI_CreateJavaVM is called. A Windows path
//                           (Z:\tmp\r.txt) or a Unix one (/tmp/r.txt).
//   FAKEJVM_FAIL            one failure step, "step" or "step:N" (see
//                           FakeJvm.h and README.md).
//   FAKEJVM_MAIN_WAIT_FILE  while main runs, wait until this file exists
//                           (at most 30 s); a Windows or a Unix path.
//   FAKEJVM_ENV             names of environment variables, separated by
//                           commas: at creation each is recorded as
//                           "env NAME=value", or "env NAME unset", as the
//                           process environment holds it then (what a Java
//                           program's System.getenv would see).
//   FAKEJVM_EXIT            main calls System.exit with this status: the
//                           archive asked for is written, the launcher's
//                           exit hook called, then the process ends.
//   FAKEJVM_MAIN            the main every class has: static (the
//                           default), static-noargs, instance,
//                           instance-noargs.
//   FAKEJVM_HELPER          what sun/launcher/LauncherHelper can do: none,
//                           classic, maintype, fields (the default).
//   FAKEJVM_JAR_MAIN        the class checkAndLoadMain gives for a jar.
//   FAKEJVM_REFUSE          checkAndLoadMain refuses: this line to
//                           System.err, then System.exit(1).
//   FAKEJVM_PRINT           main writes "java stdout <text>" and "java
//                           stderr <text>" through the standard handles as
//                           they were at JNI_CreateJavaVM (where Java's
//                           System.out and System.err write), then through
//                           the runtime's C library (fakejvmio.dll) "runtime
//                           stdout <text>" and "runtime stderr <text>" to its
//                           streams and "runtime fd 1 <text>" and "runtime
//                           fd 2 <text>" to its descriptors, a line each.
//   FAKEJVM_STDIN           main reads standard input to its end through the
//                           runtime's C library and records "stdin <hex>".
//   FAKEJVM_PROCESS         when set, "process priority=<class>
//                           console=<0|1> stdout=<file type>" is recorded at
//                           creation: the kind of process the VM runs in.
// Like a real VM it loads its runtime's C library when it is loaded
// (fakejvmio.dll beside it, if there) and handles the console's Ctrl+C,
// Ctrl+Break and close events from JNI_CreateJavaVM on, unless -Xrs is
// among the options: "console event <n>" is recorded; Ctrl+C then runs the
// "shutdown hooks" (recorded) and ends the process with 130, a close with
// 143; Ctrl+Break writes a thread dump line and the program goes on.
//   FAKEJVM_MAIN_WINDOW     when main starts, it shows a visible top-level
//                           window with this title, on a thread of its own
//                           that runs its messages, as a Java program's
//                           frame on its event thread; recorded as
//                           "window <title>" once it is shown.
// Asked for an archive (-XX:ArchiveClassesAtExit=<path>) or a class list
// (-XX:DumpLoadedClassList=<path>), the DLL writes a small file at that path
// when a real VM would write one (an archive starts with a real archive's
// header). Asked for a static archive (-Xshare:dump), it writes one with a
// static archive's header at -XX:SharedArchiveFile, when the class list of
// -XX:SharedClassListFile exists, and ends the process with 0 in
// JNI_CreateJavaVM, as Java 17 does.
// Built without JNI_CreateJavaVM (FAKEJVM_NO_CREATE) or without
// JNI_GetDefaultJavaVMInitArgs (FAKEJVM_NO_DEFAULTS) it is a library that
// lacks one export; with FAKEJVM_NEEDS_RUNTIME it imports a function of
// fakejvmrt.dll, as a real VM library imports its runtime's DLLs.

#define _JNI_IMPLEMENTATION_
#include <jni.h>

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "FakeJvm.h"
#include "HexBytes.h"

#ifdef FAKEJVM_NEEDS_RUNTIME
extern "C" __declspec(dllimport) int FakeJvmRuntimeVersion(void);
#endif

namespace {

// Wine maps the Unix root to drive Z:, so a Unix path is made a Windows one.
std::string WindowsPath(const char* path)
{
    std::string result = path;
    if (!result.empty() && result[0] == '/') {
        for (char& c : result) {
            if (c == '/')
                c = '\\';
        }
        result = "Z:" + result;
    }
    return result;
}

std::string g_recordPath;

// Stands in for the files a real VM writes: only an archive's header is
// real.
void WriteWholeFile(const std::string& path, const std::string& bytes)
{
    if (std::FILE* file = std::fopen(path.c_str(), "wb")) {
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
    }
}

bool StartsWith(const std::string& line, const std::string& prefix)
{
    return line.compare(0, prefix.size(), prefix) == 0;
}

void AppendToRecord(const std::string& line)
{
    if (StartsWith(line, "archive "))
        WriteWholeFile(line.substr(8), "\xa8\xab\x0b\xf0 written by the test jvm.dll\n");
    if (StartsWith(line, "classlist "))
        WriteWholeFile(line.substr(10), "java/lang/Object id: 0\ncom/example/App id: 1\n");
    if (StartsWith(line, "dump ")) {
        // "dump <archive> from <list>": a static archive, for a list that exists.
        const std::string rest = line.substr(5);
        const std::string::size_type from = rest.rfind(" from ");
        if (from != std::string::npos) {
            if (std::FILE* list = std::fopen(rest.substr(from + 6).c_str(), "rb")) {
                std::fclose(list);
                WriteWholeFile(rest.substr(0, from), "\xa2\xab\x0b\xf0 written by the test jvm.dll\n");
            }
        }
    }
    if (g_recordPath.empty())
        return;
    // Opened per line so that every event is on disk even if the process
    // is killed or crashes afterwards.
    if (std::FILE* file = std::fopen(g_recordPath.c_str(), "ab")) {
        std::fwrite(line.data(), 1, line.size(), file);
        std::fputc('\n', file);
        std::fclose(file);
    }
}

// Where Java's System.out and System.err write: the standard handles as
// the VM found them when it was created.
HANDLE g_javaOutput = nullptr;
HANDLE g_javaError = nullptr;

// The runtime's C library (fakejvmio.dll), as loaded with this library.
using IoWrite = void (*)(int stream, int descriptor, const char* text);
using IoRead = int (*)(char* buffer, int size);
IoWrite g_ioWrite = nullptr;
IoRead g_ioRead = nullptr;

void LoadRuntimeIo(HINSTANCE self)
{
    char path[MAX_PATH];
    const DWORD length = GetModuleFileNameA(self, path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        return;
    std::string io(path, length);
    io = io.substr(0, io.find_last_of('\\') + 1) + "fakejvmio.dll";
    if (HMODULE library = LoadLibraryA(io.c_str())) {
        g_ioWrite = reinterpret_cast<IoWrite>(
            reinterpret_cast<void*>(GetProcAddress(library, "FakeJvmIoWrite")));
        g_ioRead = reinterpret_cast<IoRead>(
            reinterpret_cast<void*>(GetProcAddress(library, "FakeJvmIoRead")));
    }
}

void WriteToHandle(HANDLE handle, const std::string& text)
{
    DWORD written = 0;
    if (handle && handle != INVALID_HANDLE_VALUE)
        WriteFile(handle, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

// What main writes and reads, as FAKEJVM_PRINT and FAKEJVM_STDIN ask.
void MainStreams()
{
    if (const char* text = std::getenv("FAKEJVM_PRINT")) {
        WriteToHandle(g_javaOutput, std::string("java stdout ") + text + "\n");
        WriteToHandle(g_javaError, std::string("java stderr ") + text + "\n");
        if (g_ioWrite) {
            g_ioWrite(1, 0, (std::string("runtime stdout ") + text + "\n").c_str());
            g_ioWrite(2, 0, (std::string("runtime stderr ") + text + "\n").c_str());
            g_ioWrite(1, 1, (std::string("runtime fd 1 ") + text + "\n").c_str());
            g_ioWrite(2, 1, (std::string("runtime fd 2 ") + text + "\n").c_str());
        } else {
            AppendToRecord("misuse FAKEJVM_PRINT without fakejvmio.dll beside jvm.dll");
        }
    }
    if (std::getenv("FAKEJVM_STDIN")) {
        if (!g_ioRead) {
            AppendToRecord("misuse FAKEJVM_STDIN without fakejvmio.dll beside jvm.dll");
            return;
        }
        std::string input;
        char buffer[4096];
        for (int got; (got = g_ioRead(buffer, sizeof buffer)) > 0;)
            input.append(buffer, static_cast<std::size_t>(got));
        AppendToRecord("stdin " + testsupport::HexBytes(input));
    }
}

// The VM's console handler: Ctrl+C and a closed console end the program
// as signals do, after its shutdown hooks; Ctrl+Break prints a thread dump.
[[maybe_unused]] BOOL WINAPI ConsoleEvent(DWORD event)
{
    AppendToRecord("console event " + std::to_string(event));
    if (event == CTRL_BREAK_EVENT) {
        if (g_ioWrite)
            g_ioWrite(1, 0, "Full thread dump (fake VM)\n");
        return TRUE;
    }
    AppendToRecord("shutdown hooks");
    ExitProcess(event == CTRL_C_EVENT ? 130 : 143);
    return TRUE;
}

[[maybe_unused]] bool HasOption(const void* args, const char* wanted)
{
    const JavaVMInitArgs* initArgs = static_cast<const JavaVMInitArgs*>(args);
    for (jint i = 0; initArgs && initArgs->options && i < initArgs->nOptions; ++i) {
        const char* option = initArgs->options[i].optionString;
        if (option && std::strcmp(option, wanted) == 0)
            return true;
    }
    return false;
}

std::string g_windowTitle;

LRESULT CALLBACK MainWindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcA(window, message, wParam, lParam);
}

DWORD WINAPI RunMainWindow(void* shown)
{
    const HINSTANCE instance = GetModuleHandleA(nullptr);
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = MainWindowProcedure;
    windowClass.hInstance = instance;
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    windowClass.lpszClassName = "FakeJvmMainWindow";
    RegisterClassA(&windowClass);
    CreateWindowExA(0, windowClass.lpszClassName, g_windowTitle.c_str(),
                    WS_OVERLAPPEDWINDOW | WS_VISIBLE, 120, 120, 480, 320, nullptr, nullptr,
                    instance, nullptr);
    AppendToRecord("window " + g_windowTitle);
    SetEvent(static_cast<HANDLE>(shown));
    MSG message;
    while (GetMessageA(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    return 0;
}

// The main hook: returns once the window is up.
void OpenMainWindow()
{
    const HANDLE shown = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    const HANDLE thread = CreateThread(nullptr, 0, RunMainWindow, shown, 0, nullptr);
    if (thread) {
        WaitForSingleObject(shown, 30000);
        CloseHandle(thread);
    }
    CloseHandle(shown);
}

void Configure()
{
    static bool configured = false;
    if (configured)
        return;
    configured = true;

    if (const char* record = std::getenv("FAKEJVM_RECORD"))
        g_recordPath = WindowsPath(record);
    fakejvm::SetEventSink(&AppendToRecord);
    fakejvm::SetMainAction(&MainStreams);

    fakejvm::Settings settings;
    if (const char* fail = std::getenv("FAKEJVM_FAIL")) {
        if (*fail && !fakejvm::ParseFailure(fail, settings))
            AppendToRecord(std::string("misuse unknown FAKEJVM_FAIL ") + fail);
    }
    if (const char* wait = std::getenv("FAKEJVM_MAIN_WAIT_FILE"))
        settings.mainWaitFile = WindowsPath(wait);
    if (const char* exit = std::getenv("FAKEJVM_EXIT")) {
        settings.mainExits = true;
        settings.exitStatus = std::atoi(exit);
    }
    if (const char* main = std::getenv("FAKEJVM_MAIN"))
        settings.mainKind = main;
    if (const char* helper = std::getenv("FAKEJVM_HELPER"))
        settings.helper = helper;
    if (const char* jarMain = std::getenv("FAKEJVM_JAR_MAIN"))
        settings.jarMain = jarMain;
    if (const char* refusal = std::getenv("FAKEJVM_REFUSE"))
        settings.refusal = refusal;
    if (const char* title = std::getenv("FAKEJVM_MAIN_WINDOW")) {
        g_windowTitle = title;
        fakejvm::SetMainHook(&OpenMainWindow);
    }
    fakejvm::Reset(settings);
}

// What kind of process the VM runs in: its priority class, whether it has
// a console, and what its standard output is (FILE_TYPE_CHAR for the null
// device or a console, FILE_TYPE_PIPE, FILE_TYPE_DISK, 0 for none).
[[maybe_unused]] void RecordProcess()
{
    if (!std::getenv("FAKEJVM_PROCESS"))
        return;
    const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
    const DWORD type = output && output != INVALID_HANDLE_VALUE ? GetFileType(output) : 0;
    AppendToRecord("process priority=" + std::to_string(GetPriorityClass(GetCurrentProcess())) +
                   " console=" + (GetConsoleWindow() ? "1" : "0") +
                   " stdout=" + std::to_string(type));
}

[[maybe_unused]] void RecordEnvironment()
{
    const char* names = std::getenv("FAKEJVM_ENV");
    if (!names)
        return;
    const std::string list = names;
    std::string::size_type start = 0;
    while (start <= list.size()) {
        std::string::size_type comma = list.find(',', start);
        if (comma == std::string::npos)
            comma = list.size();
        const std::string name = list.substr(start, comma - start);
        start = comma + 1;
        if (name.empty())
            continue;
        // The process environment itself: the C runtime's copy is made at
        // start-up and misses what the launcher set since.
        std::vector<char> value(32768);
        SetLastError(ERROR_SUCCESS);
        const DWORD length = GetEnvironmentVariableA(name.c_str(), value.data(),
                                                     static_cast<DWORD>(value.size()));
        if (length == 0 && GetLastError() == ERROR_ENVVAR_NOT_FOUND)
            AppendToRecord("env " + name + " unset");
        else
            AppendToRecord("env " + name + "=" + std::string(value.data(), length));
    }
}

}  // namespace

extern "C" {

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID)
{
    if (reason == DLL_PROCESS_ATTACH)
        LoadRuntimeIo(instance);
    return TRUE;
}

#ifndef FAKEJVM_NO_CREATE
JNIEXPORT jint JNICALL JNI_CreateJavaVM(JavaVM** vm, void** env, void* args)
{
#ifdef FAKEJVM_NEEDS_RUNTIME
    if (FakeJvmRuntimeVersion() != 1)
        return JNI_ERR;
#endif
    Configure();
    // The code page the launcher's strings (and a real VM's default
    // charset) are in: the manifest can make it UTF-8.
    AppendToRecord("acp " + std::to_string(GetACP()));
    RecordProcess();
    RecordEnvironment();
    g_javaOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    g_javaError = GetStdHandle(STD_ERROR_HANDLE);
    if (!HasOption(args, "-Xrs"))
        SetConsoleCtrlHandler(&ConsoleEvent, TRUE);
    return fakejvm::CreateJavaVM(vm, env, args);
}
#endif

#ifndef FAKEJVM_NO_DEFAULTS
JNIEXPORT jint JNICALL JNI_GetDefaultJavaVMInitArgs(void* args)
{
    Configure();
    return fakejvm::GetDefaultJavaVMInitArgs(args);
}
#endif

}  // extern "C"
