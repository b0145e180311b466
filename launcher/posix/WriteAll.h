#pragma once
#include <unistd.h>

#include <cerrno>
#include <string>

// Writes all of text to a file descriptor, through short writes and
// interruptions; false when a write fails.
inline bool WriteAll(int fd, const std::string& text)
{
    const char* p = text.data();
    std::size_t left = text.size();
    while (left > 0) {
        const ssize_t written = write(fd, p, left);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        p += written;
        left -= static_cast<std::size_t>(written);
    }
    return true;
}
