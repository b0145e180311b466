/* fakejvmio.dll: stands for the part of a Java runtime that writes the VM's
 * own messages and reads its input through the runtime's C library. Built
 * against one of Windows' C runtimes, without the compiler's start-up code,
 * so that its stdin, stdout and stderr are that library's own: ucrtbase.dll
 * as in runtimes from Java 9 on (a library the system's own DLLs have
 * loaded into the process long before any VM), or msvcr100.dll as in
 * Java 8 (loaded with the VM library). Each takes the process's standard
 * handles once, when it starts; the test jvm.dll loads this library beside
 * itself when it is loaded, as a VM library's imports are. */
#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <stdio.h>
#include <string.h>

/* Writes text to the stream stdout (1) or stderr (2), as a VM's logging
 * does, or straight to the descriptor 1 or 2, as its own terminal output
 * does (HotSpot's -Xlog and its tty). */
__declspec(dllexport) void FakeJvmIoWrite(int stream, int descriptor, const char* text)
{
    if (descriptor) {
        _write(stream, text, (unsigned)strlen(text));
        return;
    }
    FILE* file = stream == 2 ? stderr : stdout;
    fputs(text, file);
    fflush(file);
}

/* Reads up to size bytes of standard input, as they are; 0 at its end. */
__declspec(dllexport) int FakeJvmIoRead(char* buffer, int size)
{
    _setmode(_fileno(stdin), _O_BINARY);
    return (int)fread(buffer, 1, (size_t)size, stdin);
}

BOOL WINAPI FakeJvmIoEntry(HINSTANCE instance, DWORD reason, LPVOID reserved)
{
    (void)instance;
    (void)reason;
    (void)reserved;
    return TRUE;
}
