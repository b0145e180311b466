/*
 * Windows file access for the tool. Paths cross between the tool's UTF-8 and the wide Win32 API. A
 * file is read in one pass after its size is known. Output goes to a uniquely named temporary file
 * beside the target, which is flushed, closed and moved over the target. Each failure becomes a
 * one-line Refusal built from the system's message.
 */
#include "brand/Files.h"

#include <windows.h>
#include <shellapi.h>

#include <algorithm>

#include "brand/Text.h"
#include "launcher/win/Handles.h"

namespace {

// CommandLineToArgvW returns memory that must be freed with LocalFree; these traits let
// UniqueHandle do that.
struct LocalTraits {
    static LPWSTR* Invalid() { return nullptr; }
    static void Close(LPWSTR* memory) { LocalFree(memory); }
};
using UniqueArgv = UniqueHandle<LPWSTR*, LocalTraits>;

std::wstring Wide(const std::string& text)
{
    const std::u16string utf16 = Utf16FromUtf8(text, "the file name " + text);
    // wchar_t is 16 bits on Windows, so the UTF-16 units are copied across unchanged.
    return std::wstring(utf16.begin(), utf16.end());
}

std::string Utf8(const wchar_t* text)
{
    return Utf8FromUtf16(std::u16string(text, text + wcslen(text)));
}

Refusal SystemError(const std::string& what, const std::string& path, DWORD error)
{
    wchar_t* message = nullptr;
    FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                       FORMAT_MESSAGE_IGNORE_INSERTS,
                   nullptr, error, 0, reinterpret_cast<wchar_t*>(&message), 0, nullptr);
    // If the system has no text for the code, the number itself is reported.
    std::string reason = message ? Utf8(message) : "error " + std::to_string(error);
    if (message)
        LocalFree(message);
    // The system's text ends with a period and a line break; stripping them keeps the Refusal on
    // one line.
    while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r' || reason.back() == '.'))
        reason.pop_back();
    return Refusal("cannot " + what + " " + path + ": " + reason);
}

}  // namespace

Bytes ReadWholeFile(const std::string& path)
{
    UniqueFile file(CreateFileW(Wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    LARGE_INTEGER size;
    if (!file || !GetFileSizeEx(file.Get(), &size))
        throw SystemError("read", path, GetLastError());
    // Files above 2 GiB minus one byte are refused, so each remaining count fits the DWORD that
    // ReadFile takes.
    if (size.QuadPart > 0x7fffffff)
        throw Refusal("cannot read " + path + ": too large");
    Bytes bytes(static_cast<size_t>(size.QuadPart));
    size_t got = 0;
    while (got < bytes.size()) {
        DWORD read = 0;
        if (!ReadFile(file.Get(), bytes.data() + got, static_cast<DWORD>(bytes.size() - got), &read,
                      nullptr))
            throw SystemError("read", path, GetLastError());
        // A zero-byte read before the expected size is reached means the file got shorter after
        // GetFileSizeEx.
        if (read == 0)
            throw Refusal("cannot read " + path + ": it shrank while being read");
        got += read;
    }
    return bytes;
}

void WriteFileAtomically(const std::string& path, const Bytes& bytes)
{
    const std::wstring target = Wide(path);
    // A name no other file has: one that a killed run left behind is
    // passed over.
    std::wstring temporary;
    UniqueFile file;
    // Tries names like target.PID-0.tmp up to PID-99.tmp. CREATE_NEW fails on an existing name,
    // which moves on to the next attempt. Any other error stops the loop, and GetLastError below
    // reports it.
    for (int attempt = 0; attempt < 100 && !file; ++attempt) {
        temporary = target + L"." + std::to_wstring(GetCurrentProcessId()) + L"-" +
                    std::to_wstring(attempt) + L".tmp";
        file.Reset(CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                               FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file && GetLastError() != ERROR_FILE_EXISTS)
            break;
    }
    if (!file)
        throw SystemError("create", path, GetLastError());
    const auto fail = [&](const char* what) {
        const DWORD error = GetLastError();
        file.Reset();
        DeleteFileW(temporary.c_str());
        return SystemError(what, path, error);
    };
    size_t written = 0;
    while (written < bytes.size()) {
        DWORD put = 0;
        // Writes at most 1 MiB per call, so the length always fits a DWORD.
        const DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size() - written, 1 << 20));
        if (!WriteFile(file.Get(), bytes.data() + written, chunk, &put, nullptr))
            throw fail("write");
        written += put;
    }
    if (!FlushFileBuffers(file.Get()))
        throw fail("write");
    // The file was opened without sharing, so the handle is closed before it is moved.
    file.Reset();
    if (!MoveFileExW(temporary.c_str(), target.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        const DWORD error = GetLastError();
        DeleteFileW(temporary.c_str());
        throw SystemError("write", path, error);
    }
}

// Ignores argc and argv, which hold text in the active code page. It re-reads the wide command
// line instead.
std::vector<std::string> ProgramArguments(int, char**)
{
    int count = 0;
    UniqueArgv argv(CommandLineToArgvW(GetCommandLineW(), &count));
    std::vector<std::string> arguments;
    // If CommandLineToArgvW fails, argv is null and the list is empty.
    for (int i = 1; argv && i < count; ++i)
        arguments.push_back(Utf8(argv.Get()[i]));
    return arguments;
}
