#include "launcher/win/WinStandardStreams.h"

#include <windows.h>

#include <fcntl.h>

#include <cstdint>
#include <cstdio>

#include "launcher/win/Handles.h"
#include "launcher/win/WriteWhole.h"

namespace {

// The subsystem field of the header as the loader mapped it: the one that
// "brand --subsystem" sets, and that made Windows give the process a
// console or not.
bool ExecutableIsConsoleProgram()
{
    const auto* base = reinterpret_cast<const BYTE*>(GetModuleHandleA(nullptr));
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    return nt->OptionalHeader.Subsystem == IMAGE_SUBSYSTEM_WINDOWS_CUI;
}

// What it takes to point a C library's standard descriptors and streams
// elsewhere, from its own exports.
struct CLibrary {
    int(__cdecl* openOsHandle)(std::intptr_t, int);
    int(__cdecl* dup2)(int, int);
    int(__cdecl* close)(int);
    int(__cdecl* fileNumber)(FILE*);
    FILE*(__cdecl* reopen)(const char*, const char*, FILE*);
    FILE* streams[3];  // stdin, stdout, stderr
};

template <typename Function>
bool Find(HMODULE module, const char* name, Function& function)
{
    function = reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name)));
    return function != nullptr;
}

bool Resolve(HMODULE module, CLibrary& library)
{
    if (!Find(module, "_open_osfhandle", library.openOsHandle) ||
        !Find(module, "_dup2", library.dup2) || !Find(module, "_close", library.close) ||
        !Find(module, "_fileno", library.fileNumber) || !Find(module, "freopen", library.reopen))
        return false;
    // The universal C runtime hands its streams out one by one; the older
    // ones export the array (whose element is the FILE this program is
    // compiled with: msvcrt's).
    FILE*(__cdecl * stream)(unsigned) = nullptr;
    if (Find(module, "__acrt_iob_func", stream)) {
        for (unsigned i = 0; i < 3; ++i)
            library.streams[i] = stream(i);
        return true;
    }
    FILE* array = reinterpret_cast<FILE*>(GetProcAddress(module, "_iob"));
    if (!array)
        return false;
    for (unsigned i = 0; i < 3; ++i)
        library.streams[i] = array + i;
    return true;
}

// Descriptors 1 and 2 of the library and its stdout and stderr to file.
void Repoint(const CLibrary& library, HANDLE file)
{
    HANDLE copy = nullptr;
    if (!DuplicateHandle(GetCurrentProcess(), file, GetCurrentProcess(), &copy, 0, FALSE,
                         DUPLICATE_SAME_ACCESS))
        return;
    // Text mode, as the library opens a redirected stream itself.
    const int fd = library.openOsHandle(reinterpret_cast<std::intptr_t>(copy), _O_WRONLY | _O_TEXT);
    if (fd < 0) {
        CloseHandle(copy);
        return;
    }
    for (int number : {1, 2}) {
        FILE* stream = library.streams[number];
        library.dup2(fd, number);
        // A library that started without this stream never opened it (its
        // descriptor reads -2): open it on something, then on the file.
        if (library.fileNumber(stream) != number && library.reopen("NUL", "w", stream))
            library.dup2(fd, library.fileNumber(stream));
    }
    library.close(fd);
}

}  // namespace

WinStandardStreams::WinStandardStreams() : console_(ExecutableIsConsoleProgram()) {}

bool WinStandardStreams::RedirectOutput(const std::string& path, const std::string& line)
{
    // Appending only: every write lands at the end of the file, also with
    // several instances writing at once, so the start line goes in whole.
    // Another instance may roll the file over while this one writes to it.
    // Inheritable, as a redirection by the shell: a program the Java
    // program starts with inherited streams writes there too.
    SECURITY_ATTRIBUTES inheritable = {sizeof(inheritable), nullptr, TRUE};
    UniqueFile file(CreateFileA(path.c_str(), FILE_APPEND_DATA,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                &inheritable, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file || !WriteWhole(file.Get(), line + "\r\n"))
        return false;

    // The C libraries that took the old handles close them as they are
    // pointed elsewhere, each its own copy of the same handle values: kept
    // open, a value can never be reused for a new handle and then closed by
    // a library that still held the old one.
    for (DWORD which : {STD_OUTPUT_HANDLE, STD_ERROR_HANDLE}) {
        const HANDLE old = GetStdHandle(which);
        if (old && old != INVALID_HANDLE_VALUE)
            SetHandleInformation(old, HANDLE_FLAG_PROTECT_FROM_CLOSE, HANDLE_FLAG_PROTECT_FROM_CLOSE);
    }
    // For the VM and every library loaded from now on (a Java 8 runtime's
    // msvcr100.dll, say): they take the handles when they start. The file
    // stays open for the life of the process.
    const HANDLE handle = file.Release();
    SetStdHandle(STD_OUTPUT_HANDLE, handle);
    SetStdHandle(STD_ERROR_HANDLE, handle);
    // The C libraries already in the process: the launcher's own (msvcrt),
    // and the universal C runtime, which the system's libraries bring in
    // before the VM and which runtimes from Java 9 on use.
    for (const char* name : {"msvcrt.dll", "ucrtbase.dll"}) {
        const HMODULE module = GetModuleHandleA(name);
        CLibrary library;
        if (module && Resolve(module, library))
            Repoint(library, handle);
    }
    return true;
}
