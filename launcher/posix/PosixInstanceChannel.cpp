/*
 * Implements the instance channel on POSIX: the first start holds an exclusive flock on a lock
 * file and listens on a Unix socket beside it, and later starts connect to that socket. Open picks
 * a private folder and derives both paths from the name and the display. The first instance then
 * calls TakeName, Listen and Accept in that order; the others call Connect. Listen's pipe lets
 * Interrupt end Accept and every wait of the connections Accept returned. Threads, monitors and
 * non-blocking connections wrap pthreads, a mutex with a condition variable, and sockets, with
 * deadlines on the monotonic clock.
 */
#include "launcher/posix/PosixInstanceChannel.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "launcher/Chars.h"

bool IsPrivateFolder(const std::string& folder, std::string& why)
{
    struct stat info;
    // lstat, not stat: a symbolic link is reported as a link, not as the folder it points to, so
    // the link check below can see it.
    if (lstat(folder.c_str(), &info) != 0) {
        why = folder + " cannot be read (" + std::strerror(errno) + ")";
        return false;
    }
    if (S_ISLNK(info.st_mode)) {
        why = folder + " is a symbolic link";
        return false;
    }
    if (!S_ISDIR(info.st_mode)) {
        why = folder + " is not a folder";
        return false;
    }
    if (info.st_uid != geteuid()) {
        why = folder + " belongs to user " + std::to_string(info.st_uid) + ", not to user " +
              std::to_string(geteuid());
        return false;
    }
    // 077 masks the group and other bits: mode 0755 leaves 055 and is refused with "(mode 0755)",
    // built from three octal digits; only 0700 or stricter passes.
    if ((info.st_mode & 077) != 0) {
        why = folder + " is open to other users (mode 0" +
              std::to_string((info.st_mode >> 6) & 7) + std::to_string((info.st_mode >> 3) & 7) +
              std::to_string(info.st_mode & 7) + ")";
        return false;
    }
    return true;
}

namespace {

// Clock changes do not move CLOCK_MONOTONIC, so only differences between two values mean anything.
std::uint64_t Now()
{
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::uint64_t>(now.tv_sec) * 1000u +
           static_cast<std::uint64_t>(now.tv_nsec) / 1000000u;
}

// The X display without its screen number: ":0.1" and ":0" are one display.
std::string DisplayWithoutScreen(std::string display)
{
    // The dot is searched only after the last colon, so a dot in a host name stays:
    // "localhost:10.0" becomes "localhost:10".
    const std::string::size_type colon = display.rfind(':');
    if (colon != std::string::npos) {
        const std::string::size_type dot = display.find('.', colon);
        if (dot != std::string::npos)
            display.erase(dot);
    }
    return display;
}

// FNV-1a: short, stable names for any display text.
std::uint64_t TextHash(const std::string& text)
{
    std::uint64_t hash = 14695981039346656037ull;
    for (const char c : text) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ull;
    }
    return hash;
}

// The credentials are those of the process at the other end of fd; the size check refuses a short
// answer.
bool PeerCredentials(int fd, struct ucred& credentials)
{
    socklen_t size = sizeof credentials;
    return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) == 0 &&
           size == sizeof credentials;
}

class PosixConnection : public InstanceConnection {
public:
    // wake: a pipe whose read end ends every wait, or -1.
    PosixConnection(int fd, int wake) : fd_(fd), wake_(wake) {}
    ~PosixConnection() override { close(fd_); }

    InstanceIo Write(const std::string& bytes, std::uint32_t timeout) override
    {
        // One absolute deadline for the whole loop, so several partial sends share a single
        // timeout. An empty text returns kDone without waiting, while timeout 0 with bytes to send
        // returns kTimedOut.
        const std::uint64_t deadline = Now() + timeout;
        std::size_t done = 0;
        while (done < bytes.size()) {
            const InstanceIo ready = WaitFor(POLLOUT, deadline);
            if (ready != InstanceIo::kDone)
                return ready;
            // No SIGPIPE for a reader that went away: a broken connection.
            const ssize_t sent =
                send(fd_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL | MSG_DONTWAIT);
            // EAGAIN can still follow POLLOUT; the loop waits again instead of failing.
            if (sent < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK))
                continue;
            if (sent <= 0)
                return InstanceIo::kBroken;
            done += static_cast<std::size_t>(sent);
        }
        return InstanceIo::kDone;
    }

    InstanceIo Read(std::size_t size, std::string& bytes, std::uint32_t timeout) override
    {
        const std::uint64_t deadline = Now() + timeout;
        // On timeout or break, bytes still holds size characters, and only the first ones received
        // are real.
        bytes.assign(size, '\0');
        std::size_t done = 0;
        while (done < size) {
            const InstanceIo ready = WaitFor(POLLIN, deadline);
            if (ready != InstanceIo::kDone)
                return ready;
            const ssize_t got = recv(fd_, &bytes[done], size - done, MSG_DONTWAIT);
            if (got < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK))
                continue;
            // got == 0 is the peer closing before size bytes arrived.
            if (got <= 0)
                return InstanceIo::kBroken;
            done += static_cast<std::size_t>(got);
        }
        return InstanceIo::kDone;
    }

    unsigned long PeerProcessId() override
    {
        struct ucred credentials;
        // 0 stands for a peer whose credentials cannot be read.
        return PeerCredentials(fd_, credentials) ? static_cast<unsigned long>(credentials.pid) : 0;
    }

    bool PeerIsSameUser() override
    {
        struct ucred credentials;
        return PeerCredentials(fd_, credentials) && credentials.uid == geteuid();
    }

private:
    InstanceIo WaitFor(short events, std::uint64_t deadline)
    {
        for (;;) {
            const std::uint64_t now = Now();
            if (now >= deadline)
                return InstanceIo::kTimedOut;
            struct pollfd fds[2] = {{fd_, events, 0}, {wake_, POLLIN, 0}};
            // The time left is the poll limit: deadline 1500 and now 1200 wait at most 300 ms.
            // With wake_ at -1 only fd_ is watched.
            const int ready = poll(fds, wake_ >= 0 ? 2 : 1, static_cast<int>(deadline - now));
            if (ready < 0 && errno == EINTR)
                continue;
            // Interrupt's byte is never read, so once it is written every later wait on this pipe
            // also ends at once as kBroken.
            if (ready < 0 || (wake_ >= 0 && fds[1].revents != 0))
                return InstanceIo::kBroken;
            // An error or a hang-up is seen by the call that follows.
            if (fds[0].revents != 0)
                return InstanceIo::kDone;
        }
    }

    int fd_;
    int wake_;
};

// pthreads directly: a thread that cannot be started is a null result
// here, not an exception.
class PosixThread : public InstanceThread {
public:
    explicit PosixThread(pthread_t thread) : thread_(thread) {}
    // Destroying the handle blocks until the task's Run has returned.
    ~PosixThread() override { pthread_join(thread_, nullptr); }

    // The task is reached through the address StartThread was given, so it must stay alive until
    // this thread is joined.
    static void* Run(void* task)
    {
        static_cast<InstanceTask*>(task)->Run();
        return nullptr;
    }

private:
    pthread_t thread_;
};

class PosixMonitor : public InstanceMonitor {
public:
    void Lock() override { mutex_.lock(); }
    void Unlock() override { mutex_.unlock(); }
    // The caller must hold the lock taken by Lock. adopt_lock lets the condition variable release
    // and retake that mutex, and release() keeps the unique_lock from unlocking it on return. As
    // with any condition variable, a wakeup may be spurious.
    void Wait() override
    {
        std::unique_lock<std::mutex> held(mutex_, std::adopt_lock);
        wake_.wait(held);
        held.release();
    }
    void WakeAll() override { wake_.notify_all(); }

private:
    std::mutex mutex_;
    std::condition_variable wake_;
};

bool FillAddress(const std::string& path, struct sockaddr_un& address)
{
    // Zeroing first leaves sun_path terminated; a path must fit together with its terminator, so a
    // path as long as sun_path is refused.
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

}  // namespace

PosixInstanceChannel::PosixInstanceChannel(std::string temporaryRoot)
    : temporaryRoot_(std::move(temporaryRoot))
{
}

PosixInstanceChannel::~PosixInstanceChannel()
{
    Close();
}

bool PosixInstanceChannel::Open(const std::string& name, std::string& why)
{
    std::string folder;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && *runtime) {
        folder = WithoutTrailingSeparator(runtime, '/');
    } else {
        // Made private from the start; a folder of that name that someone
        // else made first is refused by the check below.
        folder = WithoutTrailingSeparator(temporaryRoot_, '/') + "/java-launcher-" +
                 std::to_string(geteuid());
        // The result is ignored: an existing folder, or a failed mkdir, is judged by
        // IsPrivateFolder.
        mkdir(folder.c_str(), 0700);
    }
    if (!IsPrivateFolder(folder, why))
        return false;

    // One instance per display the user works on.
    std::string base = folder + "/" + name;
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    // ":0" and ":0.1" give the same scope and so one instance; with neither variable set, the base
    // name gets no hash.
    if ((display && *display) || (wayland && *wayland)) {
        const std::string scope = "DISPLAY=" + DisplayWithoutScreen(display ? display : "") +
                                  "\nWAYLAND_DISPLAY=" + (wayland ? wayland : "");
        // The name becomes "<name>.<16 hex digits>.socket" and ".lock".
        base += "." + HexText(TextHash(scope), 16);
    }
    socketPath_ = base + ".socket";
    lockPath_ = base + ".lock";
    struct sockaddr_un address;
    // A path that is too long is refused here, before any lock or socket exists.
    if (!FillAddress(socketPath_, address)) {
        why = "the socket path " + socketPath_ + " is too long";
        return false;
    }
    return true;
}

bool PosixInstanceChannel::TakeName()
{
    // Holding the lock already counts as success, so repeated calls are harmless.
    if (lockFd_ >= 0)
        return true;
    const int fd = open(lockPath_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return false;
    // LOCK_NB fails at once when another process holds the lock; the lock ends when fd is closed
    // or its process ends.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        close(fd);
        return false;
    }
    lockFd_ = fd;
    return true;
}

bool PosixInstanceChannel::Listen(std::string& why)
{
    struct sockaddr_un address;
    // Listen needs the lock that TakeName took.
    if (lockFd_ < 0 || !FillAddress(socketPath_, address)) {
        why = "the name is not held";
        return false;
    }
    int wake[2];
    // Without the pipe there would be no way to wake Accept; descriptors left open by a later
    // failure are closed by Close.
    if (pipe2(wake, O_CLOEXEC) != 0) {
        why = std::strerror(errno);
        return false;
    }
    wakeRead_ = wake[0];
    wakeWrite_ = wake[1];
    // Whoever holds the lock owns the socket's name: a file there is one
    // that a first instance left when it crashed.
    unlink(socketPath_.c_str());
    listenFd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listenFd_ < 0 ||
        bind(listenFd_, reinterpret_cast<struct sockaddr*>(&address), sizeof address) != 0 ||
        listen(listenFd_, SOMAXCONN) != 0) {
        why = std::strerror(errno);
        return false;
    }
    return true;
}

std::unique_ptr<InstanceConnection> PosixInstanceChannel::Accept()
{
    // interrupted_ makes an Accept called after Interrupt return null at once; poll with -1 has no
    // time limit.
    while (listenFd_ >= 0 && !interrupted_) {
        struct pollfd fds[2] = {{listenFd_, POLLIN, 0}, {wakeRead_, POLLIN, 0}};
        const int ready = poll(fds, 2, -1);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0 || fds[1].revents != 0)
            return nullptr;
        // SOCK_NONBLOCK: the connection's send and recv must never block after poll.
        const int fd = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd >= 0)
            return std::make_unique<PosixConnection>(fd, wakeRead_);
        // A shortage of descriptors or memory is retried after 100 ms; EINTR, EAGAIN and
        // ECONNABORTED are retried at once; any other error ends Accept.
        if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM)
            Pause(100);  // the process is short of something for now
        else if (errno != EINTR && errno != EAGAIN && errno != ECONNABORTED)
            return nullptr;
    }
    return nullptr;
}

void PosixInstanceChannel::Interrupt()
{
    interrupted_ = true;
    // Before Listen there is no pipe, and only the flag is set.
    if (wakeWrite_ >= 0) {
        const char byte = 'x';
        (void)!write(wakeWrite_, &byte, 1);
    }
}

void PosixInstanceChannel::Close()
{
    // The socket file exists only if this process listened, so only then is it removed.
    if (listenFd_ >= 0) {
        // Removed while the lock is still held: the file is this process's.
        unlink(socketPath_.c_str());
        close(listenFd_);
        listenFd_ = -1;
    }
    for (int* fd : {&wakeRead_, &wakeWrite_}) {
        if (*fd >= 0)
            close(*fd);
        *fd = -1;
    }
    // Closing the lock descriptor releases the flock last, after the socket file is gone, so
    // another start may then become the first instance.
    if (lockFd_ >= 0)
        close(lockFd_);
    lockFd_ = -1;
}

// The timeout is unused: the connect below answers at once.
InstanceChannel::Connected PosixInstanceChannel::Connect(
    std::unique_ptr<InstanceConnection>& connection, std::uint32_t, std::string& why)
{
    struct sockaddr_un address;
    if (!FillAddress(socketPath_, address))
        return Connected::kNoListener;
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        why = std::string("no socket (") + std::strerror(errno) + ")";
        return Connected::kRefused;
    }
    // A Unix socket connects at once or not at all: no one there (a file a
    // crashed instance left), or a backlog that is full for now.
    if (connect(fd, reinterpret_cast<struct sockaddr*>(&address), sizeof address) != 0) {
        const int error = errno;
        close(fd);
        // These errors mean no first instance is serving, so the caller can try to take the name;
        // any other error is kRefused with a reason.
        if (error == ENOENT || error == ECONNREFUSED || error == EAGAIN || error == EINTR)
            return Connected::kNoListener;
        why = socketPath_ + " cannot be connected to (" + std::strerror(error) + ")";
        return Connected::kRefused;
    }
    // Wake is -1: a client connection is ended only by its timeouts or by the peer.
    auto opened = std::make_unique<PosixConnection>(fd, -1);
    // On refusal, opened is destroyed and its socket closed.
    if (!opened->PeerIsSameUser()) {
        why = socketPath_ + " is served by another user";
        return Connected::kRefused;
    }
    connection = std::move(opened);
    return Connected::kYes;
}

bool PosixInstanceChannel::CurrentDirectory(std::string& folder)
{
    std::vector<char> buffer(4096);
    // The buffer doubles from 4096 until getcwd fits; after 1 MiB fails, the last size tried is 2
    // MiB, and failing that gives false.
    while (!getcwd(buffer.data(), buffer.size())) {
        if (errno != ERANGE || buffer.size() > (1u << 20))
            return false;
        buffer.resize(buffer.size() * 2);
    }
    folder = buffer.data();
    return true;
}

std::unique_ptr<InstanceThread> PosixInstanceChannel::StartThread(InstanceTask& task)
{
    pthread_t thread;
    // The task's address goes to the new thread; it must outlive the returned handle.
    if (pthread_create(&thread, nullptr, &PosixThread::Run, &task) != 0)
        return nullptr;
    return std::make_unique<PosixThread>(thread);
}

std::unique_ptr<InstanceMonitor> PosixInstanceChannel::NewMonitor()
{
    return std::make_unique<PosixMonitor>();
}

// Same monotonic clock as the connection deadlines, so the values can be compared with them.
std::uint64_t PosixInstanceChannel::Milliseconds()
{
    return Now();
}

void PosixInstanceChannel::Pause(std::uint32_t milliseconds)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}
