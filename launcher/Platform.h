#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "jre/ExecutableHeader.h"
#include "launcher/StandardStreams.h"
#include "launcher/StringList.h"

// An opaque window handle: an HWND on Windows; always null elsewhere.
using WindowHandle = void*;

// The splash window as the run sequence sees it. Destroying the object
// destroys the window.
class Splash {
public:
    virtual ~Splash() = default;
    // The window, or null when none could be made.
    virtual WindowHandle Window() const = 0;
};

// How the JRE-not-found dialog ended, and what the user chose.
struct JreDialogResult {
    int endCode = -1;       // 1 OK, 2 Cancel, -1 the dialog could not be made
    std::string jreFolder;  // the folder chosen last, ending in a separator
    std::string jvmPath;    // the VM library under it
};

// One installed runtime as the system registers it: a registry key on
// Windows, a folder on Linux. The search decides what it is worth.
struct InstalledRuntime {
    // Where it is registered, as the trace names it:
    // "HKLM\Software\JavaSoft\JDK\17.0.9", "/usr/lib/jvm/java-17-openjdk-amd64".
    std::string source;
    // The version subkey's or the folder's name.
    std::string name;
    // True when the name is a version (the JavaSoft and the vendors' MSI
    // keys); otherwise the version comes from the home's release file, else
    // from the number in the name.
    bool nameIsVersion = false;
    // Registered under the classic "Java Runtime Environment" key, whose
    // names without a digit stand for version 0.0.0.0 (such a runtime counts
    // only with an open minimum, and an empty preferred version matches it).
    bool classicKey = false;
    // False when no home could be read (no such value, or not a string
    // where the layout stores one).
    bool hasHome = false;
    // The home as stored, with or without a trailing separator.
    std::string home;
};

// Takes the bytes of a file piece by piece, as Platform::ReadFileInPieces
// hands them over; returns false when it wants no more.
class FilePieces {
public:
    virtual ~FilePieces() = default;
    virtual bool Take(const char* data, std::size_t size) = 0;
};

// Everything the launcher needs of the operating system. The run sequence,
// the configuration mapping, the JRE selection and the JNI call sequence
// use nothing else, so they can be tested with a fake platform and built
// for any system that implements this.
class Platform {
public:
    virtual ~Platform() = default;

    // Set in a process that must show nothing (the startup cache's
    // builder): every message is dropped.
    bool silent = false;

    // Module set-up for the run: thread locale, COM, common controls, the
    // window framework. Shows its own message (no owner) on failure.
    virtual bool InitializeModule() = 0;
    // Undoes InitializeModule; runs on every path, also after it failed.
    virtual void TerminateModule() = 0;

    // The arguments for the Java main method, the launcher's own path removed.
    virtual StringList ProgramArguments() = 0;

    // Full path of the executable. False with the system's error code.
    virtual bool ModulePath(std::string& path, long& error) = 0;

    // The configuration file's path for the executable's path; false when
    // none can be formed.
    virtual bool ConfigurationPath(const std::string& modulePath, std::string& iniPath);

    // Folder separator: '\\' on Windows.
    virtual char PathSeparator() const { return '\\'; }

    // Reads a value the way GetPrivateProfileStringA does with an empty
    // default: copies at most size - 1 bytes and a NUL into buffer and
    // returns the number of bytes copied (size - 1 when the value was cut).
    virtual std::size_t ReadProfileString(const std::string& section, const std::string& key,
                                          char* buffer, std::size_t size,
                                          const std::string& iniPath) = 0;
    // Writes one value; creates the file, the section or the key when missing.
    virtual bool WriteProfileString(const std::string& section, const std::string& key,
                                    const std::string& value, const std::string& iniPath) = 0;

    // True when a file or folder of that name exists.
    virtual bool FileExists(const std::string& path) = 0;
    // The first bytes of a file, at most limit of them; false when it is
    // no file that can be read (missing, a folder, no access). Read through
    // ReadFileInPieces.
    bool ReadFileBytes(const std::string& path, std::size_t limit, std::string& bytes);
    // Appends text to a file, creating it when missing; false when that
    // cannot be done.
    virtual bool AppendToFile(const std::string& path, const std::string& text) = 0;
    // Writes text to the process's standard error, if it has one.
    virtual void WriteStandardError(const std::string& text) = 0;
    // The process's standard streams.
    virtual StandardStreams& Streams() = 0;

    // A variable of the process environment; false when it is not set.
    virtual bool EnvironmentValue(const std::string& name, std::string& value) = 0;
    // Sets a variable in the launcher's own environment, which the VM and
    // the Java program see.
    virtual bool SetEnvironmentValue(const std::string& name, const std::string& value) = 0;

    // The installed runtimes in the order the search takes them (the
    // system's own registrations; JAVA_HOME is added by the search).
    virtual std::vector<InstalledRuntime> InstalledRuntimes() = 0;

    // VM-library locations under a JRE home, relative, in probing order.
    virtual StringList VmLibraryLocations() const = 0;
    // The file that marks a folder as a JRE home, relative to it.
    virtual std::string RuntimeLibraryMarker() const = 0;
    // The machine of the libraries this process can load; kUnknown makes
    // every library count as loadable.
    virtual ExecutableMachine LibraryMachine() const = 0;
    // A text that is the same for two paths exactly when they name the same
    // folder: by default the path without one trailing separator. Worked
    // out once per path, so that many paths can be grouped by folder.
    virtual std::string FolderIdentity(const std::string& path);
    // True when two homes name the same folder.
    bool SameFolder(const std::string& a, const std::string& b);
    // True for a path that means the same folder whatever the current
    // directory and drive: by default "X:\..." or "\\server\...", with '/'
    // as well as '\'.
    virtual bool IsAbsolutePath(const std::string& path) const;

    // The file name of a runtime's splash-screen library, which lies in
    // the folder above its VM library's.
    virtual std::string SplashLibraryName() const { return "splashscreen.dll"; }
    // Lets the VM library find the runtime libraries of its JRE.
    virtual void UseLibraryFolder(const std::string& folder) = 0;
    // Loads a library; on failure returns null and error holds what the
    // message shows for "errno" (the system error code on Windows).
    virtual void* OpenLibrary(const std::string& path, std::string& error) = 0;
    // An exported function; null with error set as for OpenLibrary.
    virtual void* FindSymbol(void* library, const char* name, std::string& error) = 0;

    // A modal message box; returns what the system returned.
    virtual int ShowMessage(WindowHandle owner, const std::string& text, unsigned style) = 0;

    // Makes and shows the splash window for a bitmap file.
    virtual std::unique_ptr<Splash> OpenSplash(const std::string& imagePath, bool shadow) = 0;

    // The JRE-not-found dialog with its message and a link to the download
    // page, owned by the active window.
    virtual JreDialogResult ShowJreNotFound(const std::string& message,
                                            const std::string& downloadPage) = 0;

    // --- The file system as the startup cache keeps its files there ---

    // What a file or folder is, as far as the cache needs to know.
    struct FileInfo {
        std::uint64_t size = 0;
        // The last modification, in the system's own units: only ever
        // compared with another reading of the same file.
        std::uint64_t modified = 0;
        bool folder = false;
    };

    // Separator of the entries of a class path: ';' on Windows.
    virtual char PathListSeparator() const { return ';'; }
    // The user's own folder for caches (%LOCALAPPDATA% on Windows), ending
    // with a separator; false when the system names none.
    virtual bool UserCacheFolder(std::string& folder) = 0;
    // Creates a folder and any of its parents that are missing; true when
    // it is a folder afterwards.
    virtual bool CreateFolder(const std::string& path) = 0;
    // Creates a file with text as its contents; false when anything of that
    // name exists already (a link too, which is never followed) or none can
    // be made there.
    virtual bool CreateNewFile(const std::string& path, const std::string& text) = 0;
    // True when only this user (and the system's administrator) can change
    // the folder or file at path: not a link, owned by the user (on Windows
    // the user's account, or the Administrators group when the process runs
    // elevated), not writable by others. False with what is wrong, for the
    // trace.
    virtual bool IsPrivate(const std::string& path, std::string& doubt) = 0;
    // Reads a file in pieces, handing each to pieces in order, without
    // holding it in memory at once, until its end or until pieces wants no
    // more; false when it is no file that can be read (missing, a folder,
    // no access) or a read fails.
    virtual bool ReadFileInPieces(const std::string& path, FilePieces& pieces) = 0;
    // Exactly size bytes of a file from offset (a jar's directory at its
    // end, one of its entries); false when they cannot all be read. By
    // default through ReadFileInPieces, from the start of the file.
    virtual bool ReadFileRange(const std::string& path, std::uint64_t offset, std::size_t size,
                               std::string& bytes);
    // Gives a file a new name, replacing a file of that name in one step:
    // a reader sees the old file or the new one, never a part of either.
    virtual bool RenameFile(const std::string& from, const std::string& to) = 0;
    virtual bool RemoveFile(const std::string& path) = 0;
    // The names of the entries of a folder, in the system's order.
    virtual StringList ListFolder(const std::string& folder) = 0;
    // False when there is nothing of that name (or it cannot be seen).
    virtual bool FileStatus(const std::string& path, FileInfo& info) = 0;
    // The bytes the user may still write on the volume that holds a folder.
    virtual bool FreeSpace(const std::string& folder, std::uint64_t& bytes) = 0;
    // This process's identifier.
    virtual unsigned long ProcessId() = 0;
    // The time now, in seconds since 1970.
    virtual std::uint64_t CurrentTime() = 0;
};
