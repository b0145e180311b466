#pragma once
#include <string>
#include <vector>

#include "launcher/Platform.h"
#include "launcher/posix/PosixStandardStreams.h"

// A folder that holds installed runtimes, one per subfolder. With prefixes,
// only the subfolders whose names start with one of them count: /opt holds
// much else.
struct RuntimeRoot {
    std::string folder;
    StringList prefixes;
};

// The launcher's platform on Linux and other POSIX systems: the
// executable's path from /proc, an INI file handled by the launcher itself,
// the installed JDKs in the folders where packages, archives and tools put
// them in place of a registry, dlopen for the VM library, and standard
// error in place of every window.
class PosixPlatform : public Platform {
public:
    // runtimeRoots: where the installed runtimes are, in search order.
    PosixPlatform(int argc, char** argv, std::vector<RuntimeRoot> runtimeRoots);

    // The system's runtime folders /usr/lib/jvm (the distribution's
    // packages), /usr/java (Oracle's packages) and /opt (jdk*, java*:
    // unpacked archives), all three replaced by $LAUNCHER_JVM_ROOT when that
    // is set; then the user's ~/.sdkman/candidates/java and ~/.jdks (the
    // IDE's downloads), from $HOME.
    static std::vector<RuntimeRoot> DefaultRuntimeRoots();

    bool InitializeModule() override;
    void TerminateModule() override;
    StringList ProgramArguments() override;
    bool ModulePath(std::string& path, long& error) override;
    bool ConfigurationPath(const std::string& modulePath, std::string& iniPath) override;
    char PathSeparator() const override { return '/'; }
    std::size_t ReadProfileString(const std::string& section, const std::string& key,
                                  char* buffer, std::size_t size,
                                  const std::string& iniPath) override;
    bool WriteProfileString(const std::string& section, const std::string& key,
                            const std::string& value, const std::string& iniPath) override;
    bool FileExists(const std::string& path) override;
    bool AppendToFile(const std::string& path, const std::string& text) override;
    void WriteStandardError(const std::string& text) override;
    StandardStreams& Streams() override;
    bool EnvironmentValue(const std::string& name, std::string& value) override;
    bool SetEnvironmentValue(const std::string& name, const std::string& value) override;
    std::vector<InstalledRuntime> InstalledRuntimes() override;
    StringList VmLibraryLocations() const override;
    std::string RuntimeLibraryMarker() const override;
    std::string SplashLibraryName() const override { return "libsplashscreen.so"; }
    ExecutableMachine LibraryMachine() const override;
    std::string FolderIdentity(const std::string& path) override;
    bool IsAbsolutePath(const std::string& path) const override;
    void UseLibraryFolder(const std::string& folder) override;
    void* OpenLibrary(const std::string& path, std::string& error) override;
    void* FindSymbol(void* library, const char* name, std::string& error) override;
    int ShowMessage(WindowHandle owner, const std::string& text, unsigned style) override;
    std::unique_ptr<Splash> OpenSplash(const std::string& imagePath, bool shadow) override;
    JreDialogResult ShowJreNotFound(const std::string& message,
                                    const std::string& downloadPage) override;

    char PathListSeparator() const override { return ':'; }
    bool UserCacheFolder(std::string& folder) override;
    bool CreateFolder(const std::string& path) override;
    bool CreateNewFile(const std::string& path, const std::string& text) override;
    bool IsPrivate(const std::string& path, std::string& doubt) override;
    bool ReadFileInPieces(const std::string& path, FilePieces& pieces) override;
    bool ReadFileRange(const std::string& path, std::uint64_t offset, std::size_t size,
                       std::string& bytes) override;
    bool RenameFile(const std::string& from, const std::string& to) override;
    bool RemoveFile(const std::string& path) override;
    StringList ListFolder(const std::string& folder) override;
    bool FileStatus(const std::string& path, FileInfo& info) override;
    bool FreeSpace(const std::string& folder, std::uint64_t& bytes) override;
    unsigned long ProcessId() override;
    std::uint64_t CurrentTime() override;

private:
    StringList arguments_;
    std::vector<RuntimeRoot> runtimeRoots_;
    PosixStandardStreams streams_;
};
