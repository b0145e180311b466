#include "launcher/posix/PosixProcesses.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

extern char** environ;

namespace {

// The niceness of a background builder: it yields to everything the user
// runs.
constexpr int kBackgroundNice = 10;

// The program's argument and environment vectors, made before the fork:
// between fork and exec a child of a process with threads (the VM's) may
// call nothing that allocates.
class Command {
public:
    Command(const std::string& executable, const std::string& variable, const std::string& value)
        : executable_(executable), assignment_(variable + "=" + value)
    {
        const std::string prefix = variable + "=";
        for (char** entry = environ; *entry; ++entry) {
            if (std::strncmp(*entry, prefix.c_str(), prefix.size()) != 0)
                environment_.push_back(*entry);
        }
        environment_.push_back(const_cast<char*>(assignment_.c_str()));
        environment_.push_back(nullptr);
        arguments_[0] = const_cast<char*>(executable_.c_str());
        arguments_[1] = nullptr;
    }

    // In the child: standard handles on the null device, every other
    // descriptor closed, then the program. Never returns.
    [[noreturn]] void Exec()
    {
        // The VM's threads block and ignore signals that the program must
        // get as usual; an exec keeps both.
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        struct sigaction standard = {};
        standard.sa_handler = SIG_DFL;
        for (int signal : {SIGHUP, SIGINT, SIGQUIT, SIGPIPE, SIGTERM, SIGCHLD})
            sigaction(signal, &standard, nullptr);
        const int null = open("/dev/null", O_RDWR);
        if (null >= 0) {
            dup2(null, STDIN_FILENO);
            dup2(null, STDOUT_FILENO);
            dup2(null, STDERR_FILENO);
        }
        // The VM's files and sockets are not the child's.
        const long limit = sysconf(_SC_OPEN_MAX);
        for (int fd = STDERR_FILENO + 1; fd < (limit > 0 && limit < 65536 ? limit : 65536); ++fd)
            close(fd);
        execve(arguments_[0], arguments_, environment_.data());
        _exit(127);
    }

private:
    std::string executable_;
    std::string assignment_;
    std::vector<char*> environment_;
    char* arguments_[2];
};

class FileLock : public Processes::Lock {
public:
    explicit FileLock(int fd) : fd_(fd) {}
    // Closing the descriptor releases the lock; so does the process's end.
    ~FileLock() override
    {
        if (fd_ >= 0)
            close(fd_);
    }

private:
    int fd_;
};

// True when the process has ended: gone, or a zombie whose parent has not
// looked at its end yet (Linux's /proc).
bool HasEnded(pid_t process)
{
    if (kill(process, 0) != 0)
        return errno == ESRCH;
    const std::string stat = "/proc/" + std::to_string(static_cast<long>(process)) + "/stat";
    const int fd = open(stat.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    char text[512];
    const ssize_t got = read(fd, text, sizeof text - 1);
    close(fd);
    if (got <= 0)
        return false;
    text[got] = '\0';
    // "pid (name) S ...": the state follows the last parenthesis.
    const char* paren = std::strrchr(text, ')');
    return paren && paren[1] == ' ' && paren[2] == 'Z';
}

void Pause()
{
    const timespec pause = {0, 100 * 1000 * 1000};
    nanosleep(&pause, nullptr);
}

}  // namespace

bool PosixProcesses::StartBackground(const std::string& executable, const std::string& variable,
                                     const std::string& value)
{
    Command command(executable, variable, value);
    // Twice forked: the builder is no child of this process (none waits for
    // it or is told of its end) and, in a session of its own, has no
    // controlling terminal whose hang-up or Ctrl+C would reach it.
    const pid_t middle = fork();
    if (middle < 0)
        return false;
    if (middle == 0) {
        setsid();
        const pid_t builder = fork();
        if (builder == 0) {
            setpriority(PRIO_PROCESS, 0, kBackgroundNice);
            command.Exec();
        }
        _exit(builder < 0 ? 1 : 0);
    }
    int status = 0;
    while (waitpid(middle, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

Processes::ChildEnd PosixProcesses::RunChild(const std::string& executable,
                                             const std::string& variable, const std::string& value,
                                             unsigned seconds)
{
    Command command(executable, variable, value);
    ChildEnd end;
    const pid_t child = fork();
    if (child < 0)
        return end;
    if (child == 0)
        command.Exec();
    end.started = true;
    const time_t deadline = time(nullptr) + static_cast<time_t>(seconds);
    int status = 0;
    for (;;) {
        const pid_t done = waitpid(child, &status, WNOHANG);
        if (done == child)
            break;
        if (done < 0 && errno != EINTR)
            return end;
        if (time(nullptr) >= deadline) {
            kill(child, SIGKILL);
            while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
            }
            return end;
        }
        Pause();
    }
    end.finished = true;
    end.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return end;
}

bool PosixProcesses::WaitForEnd(unsigned long processId, unsigned seconds)
{
    const time_t deadline = time(nullptr) + static_cast<time_t>(seconds);
    for (;;) {
        if (HasEnded(static_cast<pid_t>(processId)))
            return true;
        if (time(nullptr) >= deadline)
            return false;
        Pause();
    }
}

std::unique_ptr<Processes::Lock> PosixProcesses::TryLock(const std::string& path)
{
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    // A read-only folder or file system: flock needs no write access.
    if (fd < 0 && (errno == EROFS || errno == EACCES))
        fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const bool held = errno == EWOULDBLOCK;
        close(fd);
        if (held)
            return nullptr;
        fd = -1;
    }
    return std::unique_ptr<Lock>(new FileLock(fd));
}
