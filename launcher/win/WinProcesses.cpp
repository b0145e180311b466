#include "launcher/win/WinProcesses.h"

#include <windows.h>

#include <vector>

#include "launcher/win/Handles.h"

namespace {

// This process's environment with variable=value in place of any value it
// had: a block of NUL-terminated entries, ending with an empty one.
std::vector<char> EnvironmentWith(const std::string& variable, const std::string& value)
{
    std::vector<char> block;
    const std::string prefix = variable + "=";
    if (char* strings = GetEnvironmentStringsA()) {
        for (const char* entry = strings; *entry; entry += lstrlenA(entry) + 1) {
            if (CompareStringA(LOCALE_INVARIANT, NORM_IGNORECASE, entry,
                               static_cast<int>(prefix.size()), prefix.c_str(),
                               static_cast<int>(prefix.size())) != CSTR_EQUAL)
                block.insert(block.end(), entry, entry + lstrlenA(entry) + 1);
        }
        FreeEnvironmentStringsA(strings);
    }
    const std::string assignment = prefix + value;
    block.insert(block.end(), assignment.begin(), assignment.end());
    block.push_back('\0');
    block.push_back('\0');
    return block;
}

// The null device, for a child's standard handles: inheritable, so that
// the child gets it.
UniqueFile OpenNullDevice()
{
    SECURITY_ATTRIBUTES inheritable = {sizeof(inheritable), nullptr, TRUE};
    return UniqueFile(CreateFileA("NUL", GENERIC_READ | GENERIC_WRITE,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable, OPEN_EXISTING,
                                  0, nullptr));
}

// Starts the executable with the environment block, its standard handles
// on the null device and the priority class given; the process's handle,
// or none.
UniqueKernelObject Start(const std::string& executable, std::vector<char>& environment,
                         DWORD flags, DWORD priority)
{
    // Suspended until its priority is set: the creation flag alone is not
    // honoured everywhere (Wine).
    flags |= CREATE_SUSPENDED | priority;
    UniqueFile null = OpenNullDevice();
    STARTUPINFOA startup = {};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES | STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_HIDE;
    startup.hStdInput = null.Get();
    startup.hStdOutput = null.Get();
    startup.hStdError = null.Get();
    // The command line is the program's name alone; CreateProcessA may
    // write into its buffer.
    std::string commandLine = "\"" + executable + "\"";
    PROCESS_INFORMATION process = {};
    // Only the null device is inheritable of what this process opens itself
    // (the VM's own handles may be too: a builder holds none of them long).
    BOOL started = CreateProcessA(executable.c_str(), &commandLine[0], nullptr, nullptr,
                                  null ? TRUE : FALSE, flags | CREATE_BREAKAWAY_FROM_JOB,
                                  environment.data(), nullptr, &startup, &process);
    if (!started && GetLastError() == ERROR_ACCESS_DENIED) {
        // A job that lets no process break away: the builder stays in it.
        started = CreateProcessA(executable.c_str(), &commandLine[0], nullptr, nullptr,
                                 null ? TRUE : FALSE, flags, environment.data(), nullptr,
                                 &startup, &process);
    }
    if (!started)
        return UniqueKernelObject();
    SetPriorityClass(process.hProcess, priority);
    ResumeThread(process.hThread);
    CloseHandle(process.hThread);
    return UniqueKernelObject(process.hProcess);
}

class FileLock : public Processes::Lock {
public:
    explicit FileLock(UniqueFile file) : file_(std::move(file)) {}

private:
    // Opened without sharing: closing it, or the process's end, releases it.
    UniqueFile file_;
};

}  // namespace

bool WinProcesses::StartBackground(const std::string& executable, const std::string& variable,
                                   const std::string& value)
{
    std::vector<char> environment = EnvironmentWith(variable, value);
    // No console of its own and none of this process's; below normal
    // priority, which its children take over; it outlives this process.
    const UniqueKernelObject process =
        Start(executable, environment,
              DETACHED_PROCESS | CREATE_NO_WINDOW | CREATE_NEW_PROCESS_GROUP,
              BELOW_NORMAL_PRIORITY_CLASS);
    return static_cast<bool>(process);
}

Processes::ChildEnd WinProcesses::RunChild(const std::string& executable,
                                           const std::string& variable, const std::string& value,
                                           unsigned seconds)
{
    std::vector<char> environment = EnvironmentWith(variable, value);
    ChildEnd end;
    const UniqueKernelObject process =
        Start(executable, environment, CREATE_NO_WINDOW, GetPriorityClass(GetCurrentProcess()));
    if (!process)
        return end;
    end.started = true;
    if (WaitForSingleObject(process.Get(), seconds * 1000u) != WAIT_OBJECT_0) {
        TerminateProcess(process.Get(), 1);
        WaitForSingleObject(process.Get(), 30 * 1000u);
        return end;
    }
    DWORD code = 0;
    if (!GetExitCodeProcess(process.Get(), &code))
        return end;
    end.finished = true;
    end.exitCode = static_cast<int>(code);
    return end;
}

bool WinProcesses::WaitForEnd(unsigned long processId, unsigned seconds)
{
    const UniqueKernelObject process(OpenProcess(SYNCHRONIZE, FALSE, processId));
    if (!process)
        return true;  // gone already (or never ours to see)
    return WaitForSingleObject(process.Get(), seconds * 1000u) == WAIT_OBJECT_0;
}

std::unique_ptr<Processes::Lock> WinProcesses::TryLock(const std::string& path)
{
    UniqueFile file(CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT,
                                nullptr));
    if (!file && GetLastError() == ERROR_SHARING_VIOLATION)
        return nullptr;
    return std::unique_ptr<Lock>(new FileLock(std::move(file)));
}
