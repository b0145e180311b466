#include "launcher/posix/PosixStandardStreams.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

#include "launcher/posix/WriteAll.h"

bool PosixStandardStreams::RedirectOutput(const std::string& path, const std::string& line)
{
    // O_APPEND: every write lands at the end, also with several instances
    // writing at once, so the start line goes in whole.
    const int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    if (!WriteAll(fd, line + "\n")) {
        close(fd);
        return false;
    }
    // What the C library holds for the old streams goes there first.
    std::fflush(stdout);
    std::fflush(stderr);
    // Descriptors 1 and 2 themselves: the VM, the C library and the
    // programs the Java program starts with inherited streams all use them.
    // Unlike fd, they stay open across exec.
    const bool redirected = dup2(fd, STDOUT_FILENO) >= 0 && dup2(fd, STDERR_FILENO) >= 0;
    close(fd);
    return redirected;
}
