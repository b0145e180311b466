// Preloaded (LD_PRELOAD) into a launcher by the startup cache tests: holds
// the runtime back in the middle of writing an archive, so that a test can
// kill the process while the file is half written. The second write to a
// file whose name ends in ".jsa.tmp" waits 30 s; a runtime writes the
// archive's contents first and its header last.
#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstring>

extern "C" ssize_t write(int fd, const void* buffer, size_t count)
{
    using Write = ssize_t (*)(int, const void*, size_t);
    static const Write real = reinterpret_cast<Write>(dlsym(RTLD_NEXT, "write"));
    static int archiveWrites = 0;

    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char target[PATH_MAX];
    const ssize_t length = readlink(link, target, sizeof target - 1);
    const char suffix[] = ".jsa.tmp";
    const size_t suffixLength = sizeof suffix - 1;
    if (length > static_cast<ssize_t>(suffixLength) &&
        std::memcmp(target + length - suffixLength, suffix, suffixLength) == 0 &&
        ++archiveWrites == 2)
        sleep(30);
    return real(fd, buffer, count);
}
