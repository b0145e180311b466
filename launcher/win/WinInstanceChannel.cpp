#include "launcher/win/WinInstanceChannel.h"

#include <sddl.h>

namespace {

// Pipe buffers: a start's message is mostly far smaller.
constexpr DWORD kPipeBuffer = 64 * 1024;

std::string ErrorText(DWORD error)
{
    return "error " + std::to_string(static_cast<unsigned long>(error));
}

std::uint64_t Now()
{
    return GetTickCount64();
}

DWORD Left(std::uint64_t deadline)
{
    const std::uint64_t now = Now();
    return now < deadline ? static_cast<DWORD>(deadline - now) : 0;
}

// Waits for an overlapped operation that was just started (started: what
// the call returned), for at most timeout milliseconds or until stop is set
// (when there is one). An operation given up is cancelled and waited for:
// its OVERLAPPED is the caller's.
InstanceIo FinishIo(HANDLE file, OVERLAPPED& overlapped, BOOL started, DWORD& transferred,
                    DWORD timeout, HANDLE stop)
{
    if (!started && GetLastError() != ERROR_IO_PENDING)
        return InstanceIo::kBroken;
    const HANDLE waits[2] = {overlapped.hEvent, stop};
    const DWORD waited = WaitForMultipleObjects(stop ? 2 : 1, waits, FALSE, timeout);
    if (waited == WAIT_OBJECT_0)
        return GetOverlappedResult(file, &overlapped, &transferred, FALSE) ? InstanceIo::kDone
                                                                           : InstanceIo::kBroken;
    CancelIoEx(file, &overlapped);
    GetOverlappedResult(file, &overlapped, &transferred, TRUE);
    return waited == WAIT_TIMEOUT ? InstanceIo::kTimedOut : InstanceIo::kBroken;
}

// Reads and writes on one end of a pipe opened for overlapped I/O.
class PipeConnection : public InstanceConnection {
public:
    // stop: an event that ends every wait, or null.
    PipeConnection(HANDLE pipe, HANDLE stop)
        : pipe_(pipe), stop_(stop), event_(CreateEventA(nullptr, TRUE, FALSE, nullptr))
    {
    }

    InstanceIo Write(const std::string& bytes, std::uint32_t timeout) override
    {
        const std::uint64_t deadline = Now() + timeout;
        std::size_t done = 0;
        while (done < bytes.size()) {
            OVERLAPPED overlapped = {};
            overlapped.hEvent = event_.Get();
            DWORD written = 0;
            const BOOL started = WriteFile(pipe_, bytes.data() + done,
                                           static_cast<DWORD>(bytes.size() - done), nullptr,
                                           &overlapped);
            const InstanceIo io =
                FinishIo(pipe_, overlapped, started, written, Left(deadline), stop_);
            if (io != InstanceIo::kDone)
                return io;
            if (written == 0)
                return InstanceIo::kBroken;
            done += written;
            wrote_ = true;
        }
        return InstanceIo::kDone;
    }

    InstanceIo Read(std::size_t size, std::string& bytes, std::uint32_t timeout) override
    {
        const std::uint64_t deadline = Now() + timeout;
        bytes.assign(size, '\0');
        std::size_t done = 0;
        while (done < size) {
            OVERLAPPED overlapped = {};
            overlapped.hEvent = event_.Get();
            DWORD read = 0;
            const BOOL started = ReadFile(pipe_, &bytes[done], static_cast<DWORD>(size - done),
                                          nullptr, &overlapped);
            const InstanceIo io = FinishIo(pipe_, overlapped, started, read, Left(deadline), stop_);
            if (io != InstanceIo::kDone)
                return io;
            if (read == 0)
                return InstanceIo::kBroken;
            done += read;
        }
        return InstanceIo::kDone;
    }

protected:
    // After a write: waits (at most the time given) until the other end
    // has closed, so that what was written has been read. Not ended by the
    // stop event: an answer given is an answer kept.
    void WaitForPeerClose(std::uint32_t timeout)
    {
        if (!wrote_)
            return;
        stop_ = nullptr;
        std::string rest;
        Read(1, rest, timeout);
    }

    HANDLE pipe_;
    HANDLE stop_;
    UniqueKernelObject event_;
    bool wrote_ = false;
};

// The first instance's end: one instance of the pipe, connected to one
// client, kept while its start waits for an answer.
class ServerConnection : public PipeConnection {
public:
    ServerConnection(UniqueFile pipe, HANDLE stop)
        : PipeConnection(pipe.Get(), stop), owned_(std::move(pipe))
    {
    }
    // Disconnecting drops what the client has not read yet: the answer is
    // left until the client has it (it closes then) or has given up.
    ~ServerConnection() override
    {
        WaitForPeerClose(5000);
        DisconnectNamedPipe(pipe_);
    }

    unsigned long PeerProcessId() override
    {
        ULONG process = 0;
        return GetNamedPipeClientProcessId(pipe_, &process) ? process : 0;
    }
    // The pipe's access list admits the user alone: the system checked it.
    bool PeerIsSameUser() override { return true; }

private:
    UniqueFile owned_;
};

// A second start's end: a handle of its own.
class ClientConnection : public PipeConnection {
public:
    explicit ClientConnection(UniqueFile pipe)
        : PipeConnection(pipe.Get(), nullptr), owned_(std::move(pipe))
    {
    }

    unsigned long PeerProcessId() override
    {
        ULONG process = 0;
        return GetNamedPipeServerProcessId(pipe_, &process) ? process : 0;
    }
    bool PeerIsSameUser() override { return true; }  // checked by Connect

private:
    UniqueFile owned_;
};

DWORD WINAPI RunTask(void* task)
{
    static_cast<InstanceTask*>(task)->Run();
    return 0;
}

class WinThread : public InstanceThread {
public:
    explicit WinThread(HANDLE thread) : thread_(thread) {}
    ~WinThread() override { WaitForSingleObject(thread_.Get(), INFINITE); }

private:
    UniqueKernelObject thread_;
};

class WinMonitor : public InstanceMonitor {
public:
    WinMonitor()
    {
        InitializeCriticalSection(&section_);
        InitializeConditionVariable(&condition_);
    }
    ~WinMonitor() override { DeleteCriticalSection(&section_); }
    WinMonitor(const WinMonitor&) = delete;
    WinMonitor& operator=(const WinMonitor&) = delete;

    void Lock() override { EnterCriticalSection(&section_); }
    void Unlock() override { LeaveCriticalSection(&section_); }
    void Wait() override { SleepConditionVariableCS(&condition_, &section_, INFINITE); }
    void WakeAll() override { WakeAllConditionVariable(&condition_); }

private:
    CRITICAL_SECTION section_;
    CONDITION_VARIABLE condition_;
};

BOOL CALLBACK FindMainWindow(HWND window, LPARAM found)
{
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    if (process != GetCurrentProcessId() || !IsWindowVisible(window) ||
        GetWindow(window, GW_OWNER))
        return TRUE;
    *reinterpret_cast<HWND*>(found) = window;
    return FALSE;  // the first in z-order: the one on top
}

}  // namespace

PrivateSecurity::PrivateSecurity(PSID sid, DWORD access)
{
    const DWORD aclSize =
        sizeof(ACL) + sizeof(ACCESS_ALLOWED_ACE) - sizeof(DWORD) + GetLengthSid(sid);
    acl_.assign((aclSize + sizeof(DWORD) - 1) / sizeof(DWORD), 0);
    PACL acl = reinterpret_cast<PACL>(acl_.data());
    valid_ = InitializeSecurityDescriptor(&descriptor_, SECURITY_DESCRIPTOR_REVISION) &&
             InitializeAcl(acl, aclSize, ACL_REVISION) &&
             AddAccessAllowedAce(acl, ACL_REVISION, access, sid) &&
             SetSecurityDescriptorDacl(&descriptor_, TRUE, acl, FALSE);
    attributes_.nLength = sizeof attributes_;
    attributes_.lpSecurityDescriptor = &descriptor_;
    attributes_.bInheritHandle = FALSE;
}

bool ProcessUserSid(HANDLE process, std::vector<BYTE>& sid)
{
    UniqueKernelObject token;
    if (!OpenProcessToken(process, TOKEN_QUERY, token.Put()))
        return false;
    DWORD size = 0;
    GetTokenInformation(token.Get(), TokenUser, nullptr, 0, &size);
    if (size == 0)
        return false;
    std::vector<BYTE> buffer(size);
    if (!GetTokenInformation(token.Get(), TokenUser, buffer.data(), size, &size))
        return false;
    const PSID user = reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid;
    if (!IsValidSid(user))
        return false;
    const BYTE* bytes = static_cast<const BYTE*>(user);
    sid.assign(bytes, bytes + GetLengthSid(user));
    return true;
}

InstanceObjectNames MakeInstanceObjectNames(const std::string& name, const std::string& sid,
                                            unsigned long session)
{
    InstanceObjectNames names;
    names.mutex = "Local\\" + name + "." + sid;
    names.pipe = "\\\\.\\pipe\\" + name + "." + sid + "." + std::to_string(session);
    return names;
}

bool WinInstanceChannel::Open(const std::string& name, std::string& why)
{
    char* sidText = nullptr;
    if (!ProcessUserSid(GetCurrentProcess(), sid_) ||
        !ConvertSidToStringSidA(sid_.data(), &sidText)) {
        why = "the user's identity cannot be read (" + ErrorText(GetLastError()) + ")";
        return false;
    }
    const std::string sid = sidText;
    LocalFree(sidText);
    DWORD session = 0;
    if (!ProcessIdToSessionId(GetCurrentProcessId(), &session)) {
        why = "the logon session cannot be told (" + ErrorText(GetLastError()) + ")";
        return false;
    }
    names_ = MakeInstanceObjectNames(name, sid, session);
    mutexSecurity_ = std::make_unique<PrivateSecurity>(sid_.data(), MUTEX_ALL_ACCESS);
    pipeSecurity_ = std::make_unique<PrivateSecurity>(sid_.data(), FILE_ALL_ACCESS);
    stop_.Reset(CreateEventA(nullptr, TRUE, FALSE, nullptr));
    if (!mutexSecurity_->Valid() || !pipeSecurity_->Valid() || !stop_) {
        why = "no private security descriptor (" + ErrorText(GetLastError()) + ")";
        return false;
    }
    return true;
}

bool WinInstanceChannel::TakeName()
{
    if (mutex_)
        return true;
    // Not owned, only named: the name lives as long as a handle to it.
    UniqueKernelObject mutex(
        CreateMutexA(mutexSecurity_->Attributes(), FALSE, names_.mutex.c_str()));
    if (!mutex || GetLastError() == ERROR_ALREADY_EXISTS)
        return false;
    mutex_ = std::move(mutex);
    return true;
}

UniqueFile WinInstanceChannel::NewPipeInstance(bool first)
{
    return UniqueFile(CreateNamedPipeA(
        names_.pipe.c_str(),
        PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED | (first ? FILE_FLAG_FIRST_PIPE_INSTANCE : 0),
        PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS,
        PIPE_UNLIMITED_INSTANCES, kPipeBuffer, kPipeBuffer, 0, pipeSecurity_->Attributes()));
}

bool WinInstanceChannel::Listen(std::string& why)
{
    // A first instance that has just ended may close its pipe a moment
    // after its name: its pipe's name is waited for, briefly.
    const std::uint64_t deadline = Now() + 1000;
    for (;;) {
        pipe_ = NewPipeInstance(true);
        if (pipe_)
            return true;
        const DWORD error = GetLastError();
        if (error != ERROR_ACCESS_DENIED || Left(deadline) == 0) {
            why = error == ERROR_ACCESS_DENIED ? "the pipe's name is in use by another process"
                                               : ErrorText(error);
            return false;
        }
        Sleep(50);
    }
}

std::unique_ptr<InstanceConnection> WinInstanceChannel::Accept()
{
    UniqueKernelObject connected(CreateEventA(nullptr, TRUE, FALSE, nullptr));
    while (pipe_ && connected && WaitForSingleObject(stop_.Get(), 0) == WAIT_TIMEOUT) {
        OVERLAPPED overlapped = {};
        overlapped.hEvent = connected.Get();
        DWORD unused = 0;
        const BOOL done = ConnectNamedPipe(pipe_.Get(), &overlapped);
        const DWORD error = done ? ERROR_SUCCESS : GetLastError();
        InstanceIo io = InstanceIo::kDone;
        if (error == ERROR_IO_PENDING) {
            io = FinishIo(pipe_.Get(), overlapped, FALSE, unused, INFINITE, stop_.Get());
            if (io == InstanceIo::kBroken && WaitForSingleObject(stop_.Get(), 0) == WAIT_OBJECT_0)
                return nullptr;
        } else if (error != ERROR_SUCCESS && error != ERROR_PIPE_CONNECTED) {
            io = InstanceIo::kBroken;  // a client that came and went (ERROR_NO_DATA)
        }
        if (io != InstanceIo::kDone) {
            DisconnectNamedPipe(pipe_.Get());
            continue;
        }
        // The connected instance goes with its connection; the next client
        // finds a new one, made before the name could go away.
        UniqueFile next = NewPipeInstance(false);
        if (!next)
            return nullptr;
        UniqueFile connectedPipe = std::move(pipe_);
        pipe_ = std::move(next);
        return std::make_unique<ServerConnection>(std::move(connectedPipe), stop_.Get());
    }
    return nullptr;
}

void WinInstanceChannel::Interrupt()
{
    if (stop_)
        SetEvent(stop_.Get());
}

void WinInstanceChannel::Close()
{
    pipe_.Reset();
    mutex_.Reset();
}

InstanceChannel::Connected WinInstanceChannel::Connect(
    std::unique_ptr<InstanceConnection>& connection, std::uint32_t timeout, std::string& why)
{
    const std::uint64_t deadline = Now() + timeout;
    UniqueFile pipe;
    for (;;) {
        // Identification only: the first instance may learn who connects,
        // never act as this user.
        const DWORD flags =
            FILE_FLAG_OVERLAPPED | SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION;
        pipe.Reset(CreateFileA(names_.pipe.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                               OPEN_EXISTING, flags, nullptr));
        if (pipe)
            break;
        const DWORD error = GetLastError();
        if (error == ERROR_PIPE_BUSY && Left(deadline) > 0) {
            WaitNamedPipeA(names_.pipe.c_str(), Left(deadline));
            continue;
        }
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PIPE_BUSY)
            return Connected::kNoListener;
        why = names_.pipe + " cannot be opened (" +
              (error == ERROR_ACCESS_DENIED ? std::string("another user's") : ErrorText(error)) +
              ")";
        return Connected::kRefused;
    }

    // Only a process seen to run as this user is given the start: not a
    // pipe of the same name that someone else made first, nor one whose
    // user this process may not read.
    ULONG server = 0;
    std::vector<BYTE> serverSid;
    if (!GetNamedPipeServerProcessId(pipe.Get(), &server)) {
        why = names_.pipe + ": its server cannot be told (" + ErrorText(GetLastError()) + ")";
        return Connected::kRefused;
    }
    UniqueKernelObject process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, server));
    if (!process || !ProcessUserSid(process.Get(), serverSid) ||
        !EqualSid(serverSid.data(), sid_.data())) {
        why = names_.pipe + " is served by process " + std::to_string(server) +
              ", which cannot be seen to run as this user";
        return Connected::kRefused;
    }
    connection = std::make_unique<ClientConnection>(std::move(pipe));
    return Connected::kYes;
}

bool WinInstanceChannel::CurrentDirectory(std::string& folder)
{
    std::vector<char> buffer(MAX_PATH);
    for (;;) {
        const DWORD length = GetCurrentDirectoryA(static_cast<DWORD>(buffer.size()), buffer.data());
        if (length == 0)
            return false;
        if (length < buffer.size()) {
            folder.assign(buffer.data(), length);
            return true;
        }
        buffer.resize(length);  // the size needed, its NUL included
    }
}

void WinInstanceChannel::AllowForeground(unsigned long processId)
{
    if (processId)
        AllowSetForegroundWindow(processId);
}

bool WinInstanceChannel::BringWindowToFront()
{
    HWND window = nullptr;
    EnumWindows(FindMainWindow, reinterpret_cast<LPARAM>(&window));
    if (!window)
        return false;
    if (IsIconic(window))
        ShowWindow(window, SW_RESTORE);
    SetForegroundWindow(window);
    return true;
}

std::unique_ptr<InstanceThread> WinInstanceChannel::StartThread(InstanceTask& task)
{
    const HANDLE thread = CreateThread(nullptr, 0, RunTask, &task, 0, nullptr);
    if (!thread)
        return nullptr;
    return std::make_unique<WinThread>(thread);
}

std::unique_ptr<InstanceMonitor> WinInstanceChannel::NewMonitor()
{
    return std::make_unique<WinMonitor>();
}

std::uint64_t WinInstanceChannel::Milliseconds()
{
    return Now();
}

void WinInstanceChannel::Pause(std::uint32_t milliseconds)
{
    Sleep(milliseconds);
}
