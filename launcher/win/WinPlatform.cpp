#include "launcher/win/WinPlatform.h"

#include <commctrl.h>
#include <objbase.h>
#include <aclapi.h>
#include <shlobj.h>

#include <algorithm>
#include <vector>

#include "launcher/Chars.h"
#include "launcher/CommandLine.h"
#include "launcher/ErrorReport.h"
#include "launcher/Messages.h"
#include "launcher/win/Handles.h"
#include "launcher/win/RegisteredRuntimes.h"
#include "launcher/win/WriteWhole.h"

bool WinPlatform::InitializeModule()
{
    // Character classification of the command line uses the thread locale.
    SetThreadLocale(GetSystemDefaultLCID());

    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    if (FAILED(com)) {
        ReportErrorCode(*this, nullptr, Messages::kComError, Messages::kFailedToInitialize,
                        static_cast<long>(com));
        return false;
    }
    comInitialized_ = true;

    INITCOMMONCONTROLSEX controls = {sizeof(controls), ICC_BAR_CLASSES | ICC_COOL_CLASSES};
    InitCommonControlsEx(&controls);

    const HRESULT module = InitializeWindowModule();
    if (FAILED(module)) {
        ReportErrorCode(*this, nullptr, Messages::kComError, Messages::kFailedToInitializeModule,
                        static_cast<long>(module));
        return false;
    }
    windowModuleInitialized_ = true;
    return true;
}

void WinPlatform::TerminateModule()
{
    if (windowModuleInitialized_)
        TerminateWindowModule();
    windowModuleInitialized_ = false;
    // Balanced with a successful CoInitializeEx only: a failed one entered
    // no apartment to leave.
    if (comInitialized_)
        CoUninitialize();
    comInitialized_ = false;
}

StringList WinPlatform::ProgramArguments()
{
    StringList arguments;
    BuildArgumentList(GetCommandLineA(), arguments);
    return arguments;
}

bool WinPlatform::ModulePath(std::string& path, long& error)
{
    // A path that fills the buffer may have been cut: grow until it fits.
    std::vector<char> buffer(MAX_PATH);
    for (;;) {
        const DWORD length =
            GetModuleFileNameA(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0) {
            error = static_cast<long>(GetLastError());
            return false;
        }
        if (length < buffer.size()) {
            path.assign(buffer.data(), length);
            return true;
        }
        if (buffer.size() >= 32768 * 4) {
            error = ERROR_INSUFFICIENT_BUFFER;
            return false;
        }
        buffer.resize(buffer.size() * 2);
    }
}

std::size_t WinPlatform::ReadProfileString(const std::string& section, const std::string& key,
                                           char* buffer, std::size_t size,
                                           const std::string& iniPath)
{
    return GetPrivateProfileStringA(section.c_str(), key.c_str(), "", buffer,
                                    static_cast<DWORD>(size), iniPath.c_str());
}

bool WinPlatform::WriteProfileString(const std::string& section, const std::string& key,
                                     const std::string& value, const std::string& iniPath)
{
    return WritePrivateProfileStringA(section.c_str(), key.c_str(), value.c_str(),
                                      iniPath.c_str()) != FALSE;
}

bool WinPlatform::FileExists(const std::string& path)
{
    WIN32_FIND_DATAA data;
    UniqueFindHandle found(FindFirstFileA(path.c_str(), &data));
    return static_cast<bool>(found);
}

bool WinPlatform::AppendToFile(const std::string& path, const std::string& text)
{
    // FILE_APPEND_DATA alone: every write lands at the end, also when
    // another process appends to the same file.
    UniqueFile file(CreateFileA(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    return file && WriteWhole(file.Get(), text);
}

void WinPlatform::WriteStandardError(const std::string& text)
{
    // A GUI process has a standard error only when its starter handed one
    // over (a redirection or a pipe); the handle is not ours to close.
    const HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
    if (error && error != INVALID_HANDLE_VALUE)
        WriteWhole(error, text);
}

StandardStreams& WinPlatform::Streams()
{
    return streams_;
}

bool WinPlatform::EnvironmentValue(const std::string& name, std::string& value)
{
    // The process environment itself, not the C runtime's copy of it:
    // SetEnvironmentVariableA changes only the former.
    std::vector<char> buffer(256);
    for (;;) {
        SetLastError(ERROR_SUCCESS);
        const DWORD length =
            GetEnvironmentVariableA(name.c_str(), buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0) {
            if (GetLastError() == ERROR_ENVVAR_NOT_FOUND)
                return false;
            value.clear();  // set, but empty
            return true;
        }
        if (length < buffer.size()) {
            value.assign(buffer.data(), length);
            return true;
        }
        buffer.resize(length);  // the size needed, its NUL included
    }
}

bool WinPlatform::SetEnvironmentValue(const std::string& name, const std::string& value)
{
    return SetEnvironmentVariableA(name.c_str(), value.c_str()) != FALSE;
}

std::vector<InstalledRuntime> WinPlatform::InstalledRuntimes()
{
    return ListRegisteredRuntimes();
}

StringList WinPlatform::VmLibraryLocations() const
{
    // The last two: a JDK 8 keeps its VM in the JRE inside it.
    return {"bin\\client\\jvm.dll",     "bin\\server\\jvm.dll",
            "bin\\classic\\jvm.dll",    "bin\\hotspot\\jvm.dll",
            "jre\\bin\\client\\jvm.dll", "jre\\bin\\server\\jvm.dll"};
}

std::string WinPlatform::RuntimeLibraryMarker() const
{
    return "bin\\java.dll";
}

ExecutableMachine WinPlatform::LibraryMachine() const
{
    ExecutableMachine machine;
#if defined(__x86_64__) || defined(_M_X64)
    machine.format = ExecutableMachine::kPe;
    machine.machine = 0x8664;  // IMAGE_FILE_MACHINE_AMD64
#elif defined(__i386__) || defined(_M_IX86)
    machine.format = ExecutableMachine::kPe;
    machine.machine = 0x14c;  // IMAGE_FILE_MACHINE_I386
#elif defined(__aarch64__) || defined(_M_ARM64)
    machine.format = ExecutableMachine::kPe;
    machine.machine = 0xAA64;  // IMAGE_FILE_MACHINE_ARM64
#endif
    return machine;
}

namespace {

std::wstring Wide(const std::string& text)
{
    const int length = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()),
                                           nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length > 0 ? length : 0), L'\0');
    if (length > 0)
        MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), &wide[0],
                            length);
    return wide;
}

}  // namespace

std::string WinPlatform::FolderIdentity(const std::string& path)
{
    // As the file system compares names: '/' for '\\', one trailing
    // separator ignored, and letter case ignored character by character (no
    // linguistic equivalences), by the system's invariant upper case.
    std::wstring wide = Wide(WithoutTrailingSeparator(ReplaceChar(path, '/', '\\'), '\\'));
    if (!wide.empty())
        LCMapStringW(LOCALE_INVARIANT, LCMAP_UPPERCASE, wide.data(), static_cast<int>(wide.size()),
                     &wide[0], static_cast<int>(wide.size()));
    return std::string(reinterpret_cast<const char*>(wide.data()), wide.size() * sizeof(wchar_t));
}

void WinPlatform::UseLibraryFolder(const std::string& folder)
{
    SetDllDirectoryA(folder.c_str());
}

void* WinPlatform::OpenLibrary(const std::string& path, std::string& error)
{
    HMODULE library = LoadLibraryA(path.c_str());
    if (!library)
        error = std::to_string(static_cast<long>(GetLastError()));
    // Never freed: the VM library stays with the process.
    return reinterpret_cast<void*>(library);
}

void* WinPlatform::FindSymbol(void* library, const char* name, std::string& error)
{
    FARPROC function = GetProcAddress(static_cast<HMODULE>(library), name);
    if (!function)
        error = std::to_string(static_cast<long>(GetLastError()));
    return reinterpret_cast<void*>(function);
}

int WinPlatform::ShowMessage(WindowHandle owner, const std::string& text, unsigned style)
{
    return MessageBoxA(static_cast<HWND>(owner), text.c_str(), nullptr, style);
}

bool WinPlatform::UserCacheFolder(std::string& folder)
{
    // The variable first, as the user and a test can set it; the shell's
    // known folder when it is missing (a service's environment, say).
    if (!EnvironmentValue("LOCALAPPDATA", folder) || folder.empty()) {
        char path[MAX_PATH];
        if (FAILED(SHGetFolderPathA(nullptr, CSIDL_LOCAL_APPDATA, nullptr, SHGFP_TYPE_CURRENT,
                                    path)))
            return false;
        folder = path;
    }
    if (!EndsWithSeparator(folder, '\\'))
        folder += '\\';
    return true;
}

namespace {

bool IsFolder(const std::string& path)
{
    const DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// A file the runtime wrote may be read-only, which would stop a delete or
// a rename over it.
void MakeWritable(const std::string& path)
{
    const DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
        SetFileAttributesA(path.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
}

}  // namespace

bool WinPlatform::CreateFolder(const std::string& path)
{
    // Each parent in turn (the drive and existing folders simply fail),
    // stepping by characters: a trail byte may be a backslash.
    for (std::string::size_type separator = FindChar(path, '\\', 0);
         separator != std::string::npos; separator = FindChar(path, '\\', separator + 1)) {
        if (separator > 0)
            CreateDirectoryA(path.substr(0, separator).c_str(), nullptr);
    }
    CreateDirectoryA(path.c_str(), nullptr);
    return IsFolder(path);
}

bool WinPlatform::CreateNewFile(const std::string& path, const std::string& text)
{
    // CREATE_NEW fails on anything of that name, a reparse point included:
    // a planted link never redirects the write.
    bool ok;
    {
        UniqueFile file(CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
        if (!file)
            return false;
        ok = WriteWhole(file.Get(), text);
    }
    if (!ok)
        DeleteFileA(path.c_str());
    return ok;
}

namespace {

// The token's information of one class, in a buffer of the size it needs.
std::vector<char> TokenInformation(HANDLE token, TOKEN_INFORMATION_CLASS kind)
{
    DWORD size = 0;
    GetTokenInformation(token, kind, nullptr, 0, &size);
    std::vector<char> buffer(size);
    if (size == 0 || !GetTokenInformation(token, kind, buffer.data(), size, &size))
        buffer.clear();
    return buffer;
}

}  // namespace

bool WinPlatform::IsPrivate(const std::string& path, std::string& doubt)
{
    std::string own = path;
    while (own.size() > 3 && EndsWithSeparator(own, '\\'))
        own.pop_back();
    const DWORD attributes = GetFileAttributesA(own.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        doubt = own + " cannot be examined";
        return false;
    }
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
        doubt = own + " is a link (a reparse point)";
        return false;
    }
    PSID owner = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetNamedSecurityInfoA(own.c_str(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner,
                              nullptr, nullptr, nullptr, &descriptor) != ERROR_SUCCESS) {
        doubt = "the owner of " + own + " cannot be read";
        return false;
    }
    bool mine = false;
    UniqueKernelObject token;
    if (owner && OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, token.Put())) {
        const std::vector<char> user = TokenInformation(token.Get(), TokenUser);
        mine = !user.empty() &&
               EqualSid(owner, reinterpret_cast<const TOKEN_USER*>(user.data())->User.Sid);
        // An elevated administrator's new files belong to the Administrators
        // group, not to the account.
        if (!mine && IsWellKnownSid(owner, WinBuiltinAdministratorsSid)) {
            const std::vector<char> elevation = TokenInformation(token.Get(), TokenElevation);
            mine = !elevation.empty() &&
                   reinterpret_cast<const TOKEN_ELEVATION*>(elevation.data())->TokenIsElevated;
        }
    }
    LocalFree(descriptor);
    if (!mine)
        doubt = own + " belongs to another account";
    return mine;
}

bool WinPlatform::ReadFileInPieces(const std::string& path, FilePieces& pieces)
{
    UniqueFile file(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!file)
        return false;  // a folder cannot be opened this way either
    // Only a file on disk: a pipe or a device would hold the read.
    if (GetFileType(file.Get()) != FILE_TYPE_DISK)
        return false;
    std::vector<char> buffer(256 * 1024);
    for (;;) {
        DWORD read = 0;
        if (!ReadFile(file.Get(), buffer.data(), static_cast<DWORD>(buffer.size()), &read, nullptr))
            return false;
        if (read == 0 || !pieces.Take(buffer.data(), read))
            return true;
    }
}

bool WinPlatform::ReadFileRange(const std::string& path, std::uint64_t offset, std::size_t size,
                                std::string& bytes)
{
    bytes.clear();
    UniqueFile file(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    LARGE_INTEGER fileSize;
    if (!file || !GetFileSizeEx(file.Get(), &fileSize))
        return false;
    const std::uint64_t total = static_cast<std::uint64_t>(fileSize.QuadPart);
    if (offset > total || size > total - offset)
        return false;
    LARGE_INTEGER position;
    position.QuadPart = static_cast<LONGLONG>(offset);
    if (!SetFilePointerEx(file.Get(), position, nullptr, FILE_BEGIN))
        return false;
    bytes.resize(size);
    std::size_t done = 0;
    while (done < size) {
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(size - done, 1u << 20));
        DWORD read = 0;
        if (!ReadFile(file.Get(), &bytes[done], chunk, &read, nullptr) || read == 0) {
            bytes.clear();
            return false;
        }
        done += read;
    }
    return true;
}

bool WinPlatform::RenameFile(const std::string& from, const std::string& to)
{
    MakeWritable(to);
    // The contents on disk before the name: after a crash the new name
    // never stands for a file whose data was not written yet.
    MakeWritable(from);
    {
        UniqueFile file(CreateFileA(from.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
        if (file)
            FlushFileBuffers(file.Get());
    }
    return MoveFileExA(from.c_str(), to.c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != FALSE;
}

bool WinPlatform::RemoveFile(const std::string& path)
{
    MakeWritable(path);
    return DeleteFileA(path.c_str()) != FALSE;
}

StringList WinPlatform::ListFolder(const std::string& folder)
{
    StringList names;
    std::string pattern = folder;
    if (!EndsWithSeparator(pattern, '\\'))
        pattern += '\\';
    pattern += '*';
    WIN32_FIND_DATAA data;
    UniqueFindHandle found(FindFirstFileA(pattern.c_str(), &data));
    if (!found)
        return names;
    do {
        const std::string name = data.cFileName;
        if (name != "." && name != "..")
            names.push_back(name);
    } while (FindNextFileA(found.Get(), &data));
    return names;
}

bool WinPlatform::FileStatus(const std::string& path, FileInfo& info)
{
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data))
        return false;
    info.size = (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    info.modified = (static_cast<std::uint64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) |
                    data.ftLastWriteTime.dwLowDateTime;
    info.folder = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    return true;
}

bool WinPlatform::FreeSpace(const std::string& folder, std::uint64_t& bytes)
{
    // The caller's share: disk quotas count.
    ULARGE_INTEGER available;
    if (!GetDiskFreeSpaceExA(folder.c_str(), &available, nullptr, nullptr))
        return false;
    bytes = available.QuadPart;
    return true;
}

unsigned long WinPlatform::ProcessId()
{
    return GetCurrentProcessId();
}

std::uint64_t WinPlatform::CurrentTime()
{
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    const std::uint64_t ticks =
        (static_cast<std::uint64_t>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
    // 100-nanosecond ticks since 1601.
    return (ticks - 116444736000000000ull) / 10000000u;
}
