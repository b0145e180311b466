/*
 * Implements the launcher's Platform interface on Windows, each override mapping to Win32 calls,
 * with the splash window and the JRE-not-found dialog defined in WinPlatformUi.cpp. The instance
 * handle given at construction is the one the window framework receives when
 * InitializeWindowModule runs, and that function always reports S_OK. streams_ is built together
 * with the platform, so whether the process counts as a console program is read from the loaded
 * executable's header before any other call. Both initialization flags start out false.
 */
#pragma once
#include <windows.h>

#include "launcher/Platform.h"
#include "launcher/win/WinStandardStreams.h"

// The launcher's platform on Windows: the Win32 calls behind each seam.
class WinPlatform : public Platform {
public:
    // Only stores the instance handle; nothing is initialized until the window module is.
    explicit WinPlatform(HINSTANCE instance) : instance_(instance) {}

    bool InitializeModule() override;
    void TerminateModule() override;
    StringList ProgramArguments() override;
    bool ModulePath(std::string& path, long& error) override;
    std::size_t ReadProfileString(const std::string& section, const std::string& key,
                                  char* buffer, std::size_t size,
                                  const std::string& iniPath) override;
    bool WriteProfileString(const std::string& section, const std::string& key,
                            const std::string& value, const std::string& iniPath) override;
    bool FileExists(const std::string& path) override;
    bool AppendToFile(const std::string& path, const std::string& text) override;
    void WriteStandardError(const std::string& text) override;
    // Returns streams_, whose console flag comes from the subsystem field of the image the loader
    // mapped, not from whether a console is attached.
    StandardStreams& Streams() override;
    bool EnvironmentValue(const std::string& name, std::string& value) override;
    bool SetEnvironmentValue(const std::string& name, const std::string& value) override;
    std::vector<InstalledRuntime> InstalledRuntimes() override;
    StringList VmLibraryLocations() const override;
    std::string RuntimeLibraryMarker() const override;
    ExecutableMachine LibraryMachine() const override;
    std::string FolderIdentity(const std::string& path) override;
    void UseLibraryFolder(const std::string& folder) override;
    void* OpenLibrary(const std::string& path, std::string& error) override;
    void* FindSymbol(void* library, const char* name, std::string& error) override;
    int ShowMessage(WindowHandle owner, const std::string& text, unsigned style) override;

    // The window half (WinPlatformUi.cpp).
    std::unique_ptr<Splash> OpenSplash(const std::string& imagePath, bool shadow) override;
    // Runs the dialog modally over the active window, with this platform passed in, and returns
    // its end code with the JRE folder and VM path it gathered.
    JreDialogResult ShowJreNotFound(const std::string& message,
                                    const std::string& downloadPage) override;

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
    // The window framework's module object (WinPlatformUi.cpp).
    HRESULT InitializeWindowModule();
    // Calls the window framework's global terminate function, the pair of InitializeWindowModule.
    void TerminateWindowModule();

    HINSTANCE instance_;
    WinStandardStreams streams_;
    bool comInitialized_ = false;
    bool windowModuleInitialized_ = false;
};
