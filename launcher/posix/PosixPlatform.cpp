#include "launcher/posix/PosixPlatform.h"

#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "launcher/ErrorReport.h"
#include "launcher/posix/IniText.h"
#include "launcher/posix/WriteAll.h"

namespace {

// Replaces the file with text: a temporary file beside it, then a rename,
// so that a reader sees the old or the new file and never half of one.
bool ReplaceFile(const std::string& path, const std::string& text)
{
    // Through a symbolic link the file it points to is replaced, not the link.
    std::string target = path;
    if (char* resolved = realpath(path.c_str(), nullptr)) {
        target = resolved;
        std::free(resolved);
    }
    mode_t mode = 0644;
    struct stat existing;
    const bool exists = stat(target.c_str(), &existing) == 0;
    if (exists)
        mode = existing.st_mode & 07777;

    std::string temporary = target + ".XXXXXX";
    const int fd = mkstemp(&temporary[0]);
    if (fd < 0)
        return false;
    const bool ok = WriteAll(fd, text) && fchmod(fd, mode) == 0 && fsync(fd) == 0;
    if (close(fd) != 0 || !ok || rename(temporary.c_str(), target.c_str()) != 0) {
        unlink(temporary.c_str());
        return false;
    }
    return true;
}

}  // namespace

PosixPlatform::PosixPlatform(int argc, char** argv, std::vector<RuntimeRoot> runtimeRoots)
    : runtimeRoots_(std::move(runtimeRoots))
{
    // The arguments exactly as the system handed them over.
    for (int i = 1; i < argc; ++i)
        arguments_.push_back(argv[i]);
}

std::vector<RuntimeRoot> PosixPlatform::DefaultRuntimeRoots()
{
    std::vector<RuntimeRoot> roots;
    const char* root = std::getenv("LAUNCHER_JVM_ROOT");
    if (root && *root) {
        roots.push_back({root, {}});
    } else {
        roots.push_back({"/usr/lib/jvm", {}});
        roots.push_back({"/usr/java", {}});
        roots.push_back({"/opt", {"jdk", "java"}});
    }
    const char* home = std::getenv("HOME");
    if (home && *home == '/') {
        const std::string user = home;
        roots.push_back({user + "/.sdkman/candidates/java", {}});
        roots.push_back({user + "/.jdks", {}});
    }
    return roots;
}

bool PosixPlatform::InitializeModule()
{
    return true;
}

void PosixPlatform::TerminateModule() {}

StringList PosixPlatform::ProgramArguments()
{
    return arguments_;
}

bool PosixPlatform::ModulePath(std::string& path, long& error)
{
    // readlink gives no hint of a cut result but a full buffer: grow until
    // the link fits with room to spare.
    std::vector<char> buffer(PATH_MAX);
    for (;;) {
        const ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (length < 0) {
            error = errno;
            return false;
        }
        if (static_cast<std::size_t>(length) < buffer.size()) {
            path.assign(buffer.data(), static_cast<std::size_t>(length));
            return true;
        }
        buffer.resize(buffer.size() * 2);
    }
}

bool PosixPlatform::ConfigurationPath(const std::string& modulePath, std::string& iniPath)
{
    // Only a dot in the file name starts an extension: a dot in a folder
    // name would put the file beside another folder, and a leading dot
    // only marks a hidden file.
    const std::size_t slash = modulePath.rfind('/');
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const std::size_t dot = modulePath.rfind('.');
    if (nameStart >= modulePath.size())
        return false;
    if (dot != std::string::npos && dot > nameStart)
        iniPath = modulePath.substr(0, dot + 1) + "ini";
    else
        iniPath = modulePath + ".ini";
    return true;
}

std::size_t PosixPlatform::ReadProfileString(const std::string& section, const std::string& key,
                                             char* buffer, std::size_t size,
                                             const std::string& iniPath)
{
    if (size == 0)
        return 0;
    std::string text;
    std::string value;
    if (!ReadFileBytes(iniPath, std::string::npos, text) || !IniText::FindValue(text, section, key, value))
        value.clear();
    const std::size_t length = std::min(value.size(), size - 1);
    std::memcpy(buffer, value.data(), length);
    buffer[length] = '\0';
    return length;
}

bool PosixPlatform::WriteProfileString(const std::string& section, const std::string& key,
                                       const std::string& value, const std::string& iniPath)
{
    std::string text;
    if (!ReadFileBytes(iniPath, std::string::npos, text)) {
        struct stat existing;
        if (stat(iniPath.c_str(), &existing) == 0)
            return false;  // there but unreadable: never overwrite it blind
    }
    std::string updated;
    if (!IniText::SetValue(text, section, key, value, updated))
        return false;
    return ReplaceFile(iniPath, updated);
}

bool PosixPlatform::FileExists(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

bool PosixPlatform::AppendToFile(const std::string& path, const std::string& text)
{
    // O_APPEND: every write lands at the end, also with several writers.
    const int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    const bool ok = WriteAll(fd, text);
    return close(fd) == 0 && ok;
}

void PosixPlatform::WriteStandardError(const std::string& text)
{
    std::fflush(stderr);  // after what the launcher's messages put there
    WriteAll(STDERR_FILENO, text);
}

StandardStreams& PosixPlatform::Streams()
{
    return streams_;
}

bool PosixPlatform::EnvironmentValue(const std::string& name, std::string& value)
{
    const char* found = std::getenv(name.c_str());
    if (!found)
        return false;
    value = found;
    return true;
}

bool PosixPlatform::SetEnvironmentValue(const std::string& name, const std::string& value)
{
    return setenv(name.c_str(), value.c_str(), 1) == 0;
}

namespace {

bool StartsWithAny(const std::string& name, const StringList& prefixes)
{
    if (prefixes.empty())
        return true;
    for (const std::string& prefix : prefixes) {
        if (name.compare(0, prefix.size(), prefix) == 0)
            return true;
    }
    return false;
}

}  // namespace

std::vector<InstalledRuntime> PosixPlatform::InstalledRuntimes()
{
    std::vector<InstalledRuntime> runtimes;
    for (const RuntimeRoot& root : runtimeRoots_) {
        // readdir's order is the file system's; a fixed order makes the
        // tie-break between equal versions repeatable.
        StringList names = ListFolder(root.folder);
        std::sort(names.begin(), names.end());
        for (const std::string& name : names) {
            if (name[0] == '.' || !StartsWithAny(name, root.prefixes))
                continue;
            // Links count: a JDK unpacked elsewhere may be linked in, and
            // the tools link "current" or "latest" to one of their own. The
            // search counts a folder reached twice once.
            const std::string path = root.folder + "/" + name;
            struct stat info;
            if (stat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
                continue;
            InstalledRuntime runtime;
            runtime.source = path;
            runtime.name = name;
            runtime.hasHome = true;
            runtime.home = path + "/";
            runtimes.push_back(runtime);
        }
    }
    return runtimes;
}

namespace {

// The folder a Java 8 runtime keeps its libraries in under lib/: named after
// the processor, as that runtime names it; empty for one the build does not
// know.
const char* Java8ArchitectureFolder()
{
#if defined(__x86_64__) && defined(__LP64__)
    return "amd64";
#elif defined(__i386__)
    return "i386";
#elif defined(__aarch64__) && defined(__LP64__)
    return "aarch64";
#else
    return "";
#endif
}

}  // namespace

StringList PosixPlatform::VmLibraryLocations() const
{
    // A JDK 9 or later; then Java 8: a JRE of its own (lib/<arch>/), and the
    // JRE inside a JDK.
    StringList locations = {"lib/server/libjvm.so", "lib/client/libjvm.so"};
    const std::string arch = Java8ArchitectureFolder();
    if (!arch.empty()) {
        for (const char* base : {"lib/", "jre/lib/"}) {
            for (const char* vm : {"server", "client"})
                locations.push_back(base + arch + "/" + vm + "/libjvm.so");
        }
    }
    return locations;
}

std::string PosixPlatform::RuntimeLibraryMarker() const
{
    return "lib/libjava.so";
}

ExecutableMachine PosixPlatform::LibraryMachine() const
{
    ExecutableMachine machine;
#if defined(__x86_64__) && defined(__LP64__)
    machine = {ExecutableMachine::kElf, 62, 64};  // EM_X86_64
#elif defined(__i386__)
    machine = {ExecutableMachine::kElf, 3, 32};  // EM_386
#elif defined(__aarch64__) && defined(__LP64__)
    machine = {ExecutableMachine::kElf, 183, 64};  // EM_AARCH64
#endif
    return machine;
}

std::string PosixPlatform::FolderIdentity(const std::string& path)
{
    // Through links: Debian's java-1.17.0-openjdk-amd64 is its
    // java-17-openjdk-amd64, and SDKMAN's "current" one of its versions.
    std::string text = path;
    if (char* real = realpath(path.c_str(), nullptr)) {
        text = real;
        std::free(real);
    }
    while (text.size() > 1 && text.back() == '/')
        text.pop_back();
    return text;
}

bool PosixPlatform::IsAbsolutePath(const std::string& path) const
{
    return !path.empty() && path[0] == '/';
}

void PosixPlatform::UseLibraryFolder(const std::string&)
{
    // libjvm finds the libraries of its runtime through its own location.
}

void* PosixPlatform::OpenLibrary(const std::string& path, std::string& error)
{
    dlerror();
    // Never closed: the VM library stays with the process.
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_GLOBAL);
    if (!library) {
        const char* text = dlerror();
        error = text ? text : "unknown error";
    }
    return library;
}

void* PosixPlatform::FindSymbol(void* library, const char* name, std::string& error)
{
    dlerror();
    void* symbol = dlsym(library, name);
    if (!symbol) {
        const char* text = dlerror();
        error = text ? text : std::string("no symbol ") + name;
    }
    return symbol;
}

int PosixPlatform::ShowMessage(WindowHandle, const std::string& text, unsigned)
{
    // Not reached: a console program's messages go to standard error
    // before they come here.
    WriteStandardError(MessageLine(text));
    return 1;  // as if OK had been pressed
}

std::unique_ptr<Splash> PosixPlatform::OpenSplash(const std::string&, bool)
{
    return nullptr;
}

JreDialogResult PosixPlatform::ShowJreNotFound(const std::string& message,
                                               const std::string& downloadPage)
{
    // Not reached either (a console program shows no dialog): nothing to
    // choose from without a window, so the message and the download
    // address, then the run ends as if cancelled.
    WriteStandardError(JreNotFoundLines(message, downloadPage));
    JreDialogResult result;
    result.endCode = 2;
    return result;
}

bool PosixPlatform::UserCacheFolder(std::string& folder)
{
    // The XDG base directories: $XDG_CACHE_HOME, which must be absolute to
    // count, else ~/.cache.
    std::string base;
    if (EnvironmentValue("XDG_CACHE_HOME", base) && !base.empty() && base[0] == '/') {
        folder = base;
    } else if (EnvironmentValue("HOME", base) && !base.empty() && base[0] == '/') {
        folder = base;
        if (folder.back() != '/')
            folder += '/';
        folder += ".cache";
    } else {
        return false;
    }
    if (folder.back() != '/')
        folder += '/';
    return true;
}

bool PosixPlatform::CreateFolder(const std::string& path)
{
    // Parents first; each may exist already. New folders are the user's
    // alone, as the base directories are meant to be.
    for (std::size_t slash = path.find('/', 1); slash != std::string::npos;
         slash = path.find('/', slash + 1))
        mkdir(path.substr(0, slash).c_str(), 0700);
    mkdir(path.c_str(), 0700);
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool PosixPlatform::CreateNewFile(const std::string& path, const std::string& text)
{
    // O_EXCL fails on anything of that name, a link included (O_NOFOLLOW
    // says so twice): a planted link never redirects the write.
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    const bool ok = WriteAll(fd, text);
    if (close(fd) != 0 || !ok) {
        unlink(path.c_str());
        return false;
    }
    return true;
}

namespace {

std::string UserText(uid_t user)
{
    return "user " + std::to_string(static_cast<unsigned long>(user));
}

}  // namespace

bool PosixPlatform::IsPrivate(const std::string& path, std::string& doubt)
{
    const uid_t user = geteuid();
    std::string own = path;
    while (own.size() > 1 && own.back() == '/')
        own.pop_back();
    struct stat info;
    if (lstat(own.c_str(), &info) != 0)
        doubt = own + " cannot be examined";
    else if (S_ISLNK(info.st_mode))
        doubt = own + " is a symbolic link";
    else if (!S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode))
        doubt = own + " is neither a file nor a folder";
    else if (info.st_uid != user)
        doubt = own + " belongs to " + UserText(info.st_uid) + ", not to " + UserText(user);
    else if (info.st_mode & (S_IWGRP | S_IWOTH))
        doubt = own + " can be written by others";
    if (!doubt.empty())
        return false;

    // Whoever can rename the entries of a folder above it can put another
    // folder in its place: each must be the user's or the system's, and
    // writable by others only with the sticky bit (/tmp).
    const std::size_t slash = own.rfind('/');
    char* real = realpath(slash == 0 ? "/" : own.substr(0, slash).c_str(), nullptr);
    if (!real) {
        doubt = "the folder above " + own + " cannot be examined";
        return false;
    }
    std::string folder = real;
    std::free(real);
    for (;;) {
        if (stat(folder.c_str(), &info) != 0) {
            doubt = folder + " cannot be examined";
            return false;
        }
        if (info.st_uid != user && info.st_uid != 0) {
            doubt = folder + " belongs to " + UserText(info.st_uid) + ", not to " + UserText(user);
            return false;
        }
        if ((info.st_mode & (S_IWGRP | S_IWOTH)) && !(info.st_mode & S_ISVTX)) {
            doubt = folder + " can be written by others";
            return false;
        }
        if (folder == "/")
            return true;
        const std::size_t up = folder.rfind('/');
        folder = up == 0 ? "/" : folder.substr(0, up);
    }
}

bool PosixPlatform::ReadFileInPieces(const std::string& path, FilePieces& pieces)
{
    // O_NONBLOCK: a pipe of that name would otherwise hold the open until
    // something writes to it. Only a file is read.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat info;
    bool ok = fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    std::vector<char> buffer(256 * 1024);
    while (ok) {
        const ssize_t got = read(fd, buffer.data(), buffer.size());
        if (got < 0) {
            if (errno != EINTR)
                ok = false;
        } else if (got == 0 || !pieces.Take(buffer.data(), static_cast<std::size_t>(got))) {
            break;
        }
    }
    close(fd);
    return ok;
}

bool PosixPlatform::ReadFileRange(const std::string& path, std::uint64_t offset, std::size_t size,
                                  std::string& bytes)
{
    bytes.clear();
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat info;
    bool ok = fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
              offset <= static_cast<std::uint64_t>(info.st_size) &&
              size <= static_cast<std::uint64_t>(info.st_size) - offset;
    if (ok)
        bytes.resize(size);
    std::size_t done = 0;
    while (ok && done < size) {
        const ssize_t got = pread(fd, &bytes[done], size - done, static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            ok = false;
        else
            done += static_cast<std::size_t>(got);
    }
    close(fd);
    if (!ok)
        bytes.clear();
    return ok;
}

bool PosixPlatform::RenameFile(const std::string& from, const std::string& to)
{
    // The contents on disk before the name: after a crash the new name
    // never stands for a file whose blocks were not written yet.
    const int fd = open(from.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) {
        fsync(fd);
        close(fd);
    }
    return rename(from.c_str(), to.c_str()) == 0;
}

bool PosixPlatform::RemoveFile(const std::string& path)
{
    return unlink(path.c_str()) == 0;
}

StringList PosixPlatform::ListFolder(const std::string& folder)
{
    StringList names;
    if (DIR* dir = opendir(folder.c_str())) {
        while (dirent* entry = readdir(dir)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..")
                names.push_back(name);
        }
        closedir(dir);
    }
    return names;
}

bool PosixPlatform::FileStatus(const std::string& path, FileInfo& info)
{
    struct stat status;
    if (stat(path.c_str(), &status) != 0)
        return false;
    info.size = static_cast<std::uint64_t>(status.st_size);
    info.modified = static_cast<std::uint64_t>(status.st_mtim.tv_sec) * 1000000000u +
                    static_cast<std::uint64_t>(status.st_mtim.tv_nsec);
    info.folder = S_ISDIR(status.st_mode);
    return true;
}

bool PosixPlatform::FreeSpace(const std::string& folder, std::uint64_t& bytes)
{
    struct statvfs volume;
    if (statvfs(folder.c_str(), &volume) != 0)
        return false;
    // f_bavail: what an unprivileged user may still use.
    bytes = static_cast<std::uint64_t>(volume.f_bavail) * volume.f_frsize;
    return true;
}

unsigned long PosixPlatform::ProcessId()
{
    return static_cast<unsigned long>(getpid());
}

std::uint64_t PosixPlatform::CurrentTime()
{
    return static_cast<std::uint64_t>(time(nullptr));
}
