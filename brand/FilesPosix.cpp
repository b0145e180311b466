/*
 * POSIX file access for the tool. Files are read in full through a descriptor owned by UniqueFd.
 * Output is written to a mkstemp file beside the target, made non-private, synced, closed and then
 * renamed over the target, so a failure leaves the target as it was. Every failure is reported as
 * a Refusal carrying strerror's text.
 */
#include "brand/Files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

// Owns one descriptor and closes it on destruction; it can be neither copied nor moved.
class UniqueFd {
public:
    explicit UniqueFd(int fd) : fd_(fd) {}
    ~UniqueFd() { Reset(); }
    UniqueFd(UniqueFd&&) = delete;
    UniqueFd& operator=(UniqueFd&&) = delete;
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;

    int Get() const { return fd_; }
    // Closes now; false when closing reported an error (a write lost).
    bool Reset()
    {
        // A negative descriptor counts as already closed, so Reset can run twice without closing
        // anything twice.
        const bool ok = fd_ < 0 || close(fd_) == 0;
        fd_ = -1;
        return ok;
    }

private:
    int fd_;
};

Refusal SystemError(const std::string& what, const std::string& path)
{
    return Refusal("cannot " + what + " " + path + ": " + std::strerror(errno));
}

}  // namespace

Bytes ReadWholeFile(const std::string& path)
{
    UniqueFd fd(open(path.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat info;
    if (fd.Get() < 0 || fstat(fd.Get(), &info) != 0)
        throw SystemError("read", path);
    // Refuses directories, devices and pipes, which open and fstat can accept.
    if (!S_ISREG(info.st_mode))
        throw Refusal("cannot read " + path + ": not a file");
    Bytes bytes;
    uint8_t buffer[65536];
    // Reads to end of file rather than trusting st_size, and retries reads that a signal
    // interrupted.
    for (;;) {
        const ssize_t got = read(fd.Get(), buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            throw SystemError("read", path);
        }
        if (got == 0)
            break;
        bytes.insert(bytes.end(), buffer, buffer + got);
    }
    return bytes;
}

void WriteFileAtomically(const std::string& path, const Bytes& bytes)
{
    // mkstemp overwrites the XXXXXX in place. The file sits in the target's directory, so the
    // rename stays within one filesystem.
    std::string temporary = path + ".XXXXXX";
    UniqueFd fd(mkstemp(temporary.data()));
    if (fd.Get() < 0)
        throw SystemError("create", path);
    // Saves errno first, because close and unlink may change it before SystemError formats the
    // message.
    const auto fail = [&](const char* what) {
        const int error = errno;
        fd.Reset();
        unlink(temporary.c_str());
        errno = error;
        return SystemError(what, path);
    };
    // mkstemp makes the file private; an executable gets the usual mode.
    const mode_t mask = umask(0);
    umask(mask);
    if (fchmod(fd.Get(), 0777 & ~mask) != 0)
        throw fail("write");
    size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t put = write(fd.Get(), bytes.data() + written, bytes.size() - written);
        if (put < 0) {
            if (errno == EINTR)
                continue;
            throw fail("write");
        }
        written += static_cast<size_t>(put);
    }
    // Synced and closed before the rename, so the renamed file holds all the bytes. A failed close
    // counts as a lost write.
    if (fsync(fd.Get()) != 0 || !fd.Reset())
        throw fail("write");
    if (rename(temporary.c_str(), path.c_str()) != 0)
        throw fail("write");
}

std::vector<std::string> ProgramArguments(int argc, char** argv)
{
    // Skips argv[0] when present; a zero argc gives an empty list.
    return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}
