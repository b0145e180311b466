#pragma once
// A test double of the platform: an in-memory file system, INI files,
// registry and message boxes, recording what the launcher asked for. Used
// where a run must be driven through every branch without a real system;
// the Win32 and POSIX layers have their own tests against the real thing.

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "FakeStandardStreams.h"
#include "launcher/ErrorReport.h"
#include "launcher/Messages.h"
#include "launcher/Platform.h"

class FakePlatform : public Platform {
public:
    struct Message {
        WindowHandle owner;
        std::string text;
        unsigned style;
    };

    class FakeSplash : public Splash {
    public:
        FakeSplash(FakePlatform& platform, WindowHandle window) : platform_(platform), window_(window) {}
        ~FakeSplash() override { platform_.events.push_back("splash closed"); }
        WindowHandle Window() const override { return window_; }

    private:
        FakePlatform& platform_;
        WindowHandle window_;
    };

    // What the fake system holds.
    bool comFails = false;
    int32_t comError = static_cast<int32_t>(0x80004005);
    StringList arguments;
    bool hasModulePath = true;
    long modulePathError = 5;
    std::string modulePath = "C:\\Apps\\Viewer\\viewer.exe";
    // INI files: path -> section -> key -> value (exact names).
    std::map<std::string, std::map<std::string, std::map<std::string, std::string>>> ini;
    std::set<std::string> files;
    // Files with contents (they exist too), and the environment.
    std::map<std::string, std::string> fileContents;
    std::map<std::string, std::string> environment;
    // Installed runtimes in listing order, as the platform registers them.
    std::vector<InstalledRuntime> installed;
    // The machine of the libraries the fake process loads (a 32-bit
    // Windows launcher unless a test says otherwise).
    ExecutableMachine machine = {ExecutableMachine::kPe, 0x14c, 0};
    // Library path -> exported symbol names; absent paths fail to load.
    std::map<std::string, std::map<std::string, void*>> libraries;
    std::string loadError = "126";
    std::string symbolError = "127";
    WindowHandle splashWindow = reinterpret_cast<WindowHandle>(0x5150);
    bool splashHasWindow = true;
    JreDialogResult dialogResult;
    // The cache's side of the file system: existing folders (without a
    // trailing separator), modification times of files, free space.
    std::string userCacheFolder = "C:\\Users\\user\\AppData\\Local\\";  // empty: none
    std::set<std::string> folders;
    bool foldersCanBeMade = true;
    bool filesCanBeMade = true;
    // Files another process holds open, which a rename cannot replace (as
    // on Windows).
    std::set<std::string> inUse;
    std::map<std::string, std::uint64_t> modifiedTimes;
    std::uint64_t freeBytes = std::uint64_t(100) << 30;
    unsigned long processId = 4242;
    // Paths the user does not own alone, with what is wrong with each.
    std::map<std::string, std::string> notPrivate;
    // Symbolic links planted in the file system: path -> target. A write
    // that follows a link lands in its target. With linksComeBack, whoever
    // planted them plants each again as soon as it is removed.
    std::map<std::string, std::string> links;
    bool linksComeBack = false;
    // The clock, in seconds since 1970.
    std::uint64_t now = 1800000000;

    // What the launcher did.
    std::vector<std::string> events;
    std::vector<Message> messages;
    std::vector<std::string> profileReads;  // "section/key"
    std::vector<std::string> probes;
    std::string libraryFolder;
    std::string openedSplashImage;
    bool openedSplashShadow = false;
    std::string dialogMessage;
    std::string dialogDownloadPage;
    int dialogShown = 0;
    std::map<std::string, std::string> appendedFiles;  // path -> everything appended
    std::string standardError;
    // The flavour and the redirections, over the same files.
    FakeStandardStreams streams;

    // A registration under the classic registry key, named after its version.
    InstalledRuntime& AddInstalled(const std::string& name, const std::string& home,
                                   const std::string& source = "")
    {
        InstalledRuntime runtime;
        runtime.source = source.empty()
                             ? "HKLM\\Software\\JavaSoft\\Java Runtime Environment\\" + name
                             : source;
        runtime.name = name;
        runtime.nameIsVersion = true;
        runtime.classicKey = source.empty();
        runtime.hasHome = true;
        runtime.home = home;
        installed.push_back(runtime);
        return installed.back();
    }

    void SetIni(const std::string& section, const std::string& key, const std::string& value)
    {
        std::string path;
        ConfigurationPath(modulePath, path);
        ini[path][section][key] = value;
    }

    bool InitializeModule() override
    {
        events.push_back("initialize");
        if (comFails) {
            // As the Windows platform reports it.
            ReportErrorCode(*this, nullptr, Messages::kComError, Messages::kFailedToInitialize,
                            comError);
            return false;
        }
        return true;
    }
    void TerminateModule() override { events.push_back("terminate"); }
    StringList ProgramArguments() override { return arguments; }
    bool ModulePath(std::string& path, long& error) override
    {
        if (!hasModulePath) {
            error = modulePathError;
            return false;
        }
        path = modulePath;
        return true;
    }
    std::size_t ReadProfileString(const std::string& section, const std::string& key, char* buffer,
                                  std::size_t size, const std::string& iniPath) override
    {
        profileReads.push_back(section + "/" + key);
        std::string value;
        auto file = ini.find(iniPath);
        if (file != ini.end()) {
            auto s = file->second.find(section);
            if (s != file->second.end()) {
                auto k = s->second.find(key);
                if (k != s->second.end())
                    value = k->second;
            }
        }
        // As the profile API: cut to size - 1 bytes.
        const std::size_t length = value.size() < size - 1 ? value.size() : size - 1;
        value.copy(buffer, length);
        buffer[length] = '\0';
        return length;
    }
    bool WriteProfileString(const std::string& section, const std::string& key,
                            const std::string& value, const std::string& iniPath) override
    {
        events.push_back("write " + section + "/" + key + "=" + value);
        ini[iniPath][section][key] = value;
        return true;
    }
    bool FileExists(const std::string& path) override
    {
        probes.push_back(path);
        return files.count(path) != 0 || fileContents.count(path) != 0;
    }
    bool AppendToFile(const std::string& path, const std::string& text) override
    {
        auto link = links.find(path);
        const std::string& target = link == links.end() ? path : link->second;
        appendedFiles[target] += text;
        fileContents[target] += text;
        return true;
    }
    void WriteStandardError(const std::string& text) override { standardError += text; }
    StandardStreams& Streams() override
    {
        // This platform's, also in a copy of it.
        streams.files = &fileContents;
        streams.events = &events;
        return streams;
    }
    bool EnvironmentValue(const std::string& name, std::string& value) override
    {
        auto found = environment.find(name);
        if (found == environment.end())
            return false;
        value = found->second;
        return true;
    }
    bool SetEnvironmentValue(const std::string& name, const std::string& value) override
    {
        environment[name] = value;
        return true;
    }
    std::vector<InstalledRuntime> InstalledRuntimes() override { return installed; }
    StringList VmLibraryLocations() const override
    {
        return {"bin\\client\\jvm.dll",     "bin\\server\\jvm.dll",
                "bin\\classic\\jvm.dll",    "bin\\hotspot\\jvm.dll",
                "jre\\bin\\client\\jvm.dll", "jre\\bin\\server\\jvm.dll"};
    }
    std::string RuntimeLibraryMarker() const override { return "bin\\java.dll"; }
    ExecutableMachine LibraryMachine() const override { return machine; }
    std::string FolderIdentity(const std::string& path) override
    {
        // As Windows compares file names: letter case does not count.
        std::string folded = path;
        if (folded.size() > 1 && folded.back() == '\\')
            folded.pop_back();
        for (char& c : folded) {
            if (c >= 'a' && c <= 'z')
                c = static_cast<char>(c - 'a' + 'A');
        }
        return folded;
    }
    void UseLibraryFolder(const std::string& folder) override { libraryFolder = folder; }
    void* OpenLibrary(const std::string& path, std::string& error) override
    {
        events.push_back("load " + path);
        auto found = libraries.find(path);
        if (found == libraries.end()) {
            error = loadError;
            return nullptr;
        }
        return &found->second;
    }
    void* FindSymbol(void* library, const char* name, std::string& error) override
    {
        auto& symbols = *static_cast<std::map<std::string, void*>*>(library);
        auto found = symbols.find(name);
        if (found == symbols.end()) {
            error = symbolError;
            return nullptr;
        }
        return found->second;
    }
    int ShowMessage(WindowHandle owner, const std::string& text, unsigned style) override
    {
        events.push_back("message " + text);
        messages.push_back({owner, text, style});
        return 1;
    }
    std::unique_ptr<Splash> OpenSplash(const std::string& imagePath, bool shadow) override
    {
        events.push_back("splash " + imagePath);
        openedSplashImage = imagePath;
        openedSplashShadow = shadow;
        return std::make_unique<FakeSplash>(*this, splashHasWindow ? splashWindow : nullptr);
    }
    JreDialogResult ShowJreNotFound(const std::string& message,
                                    const std::string& downloadPage) override
    {
        events.push_back("dialog");
        ++dialogShown;
        dialogMessage = message;
        dialogDownloadPage = downloadPage;
        return dialogResult;
    }

    static std::string WithoutSeparator(std::string path)
    {
        if (!path.empty() && path.back() == '\\')
            path.pop_back();
        return path;
    }
    bool UserCacheFolder(std::string& folder) override
    {
        folder = userCacheFolder;
        return !folder.empty();
    }
    bool CreateFolder(const std::string& path) override
    {
        events.push_back("mkdir " + path);
        if (foldersCanBeMade)
            folders.insert(WithoutSeparator(path));
        return folders.count(WithoutSeparator(path)) != 0;
    }
    bool CreateNewFile(const std::string& path, const std::string& text) override
    {
        events.push_back("newfile " + path);
        if (!filesCanBeMade || fileContents.count(path) != 0 || links.count(path) != 0)
            return false;
        fileContents[path] = text;
        modifiedTimes.erase(path);
        return true;
    }
    bool IsPrivate(const std::string& path, std::string& doubt) override
    {
        auto found = notPrivate.find(WithoutSeparator(path));
        if (found != notPrivate.end())
            doubt = found->second;
        return found == notPrivate.end();
    }
    bool ReadFileInPieces(const std::string& path, FilePieces& pieces) override
    {
        auto found = fileContents.find(path);
        if (found == fileContents.end())
            return false;
        // Pieces of an odd size, so that nothing relies on where they end.
        const std::string& bytes = found->second;
        for (std::size_t at = 0; at < bytes.size(); at += 5) {
            if (!pieces.Take(bytes.data() + at, std::min<std::size_t>(5, bytes.size() - at)))
                break;
        }
        return true;
    }
    bool RenameFile(const std::string& from, const std::string& to) override
    {
        events.push_back("rename " + from + " " + to);
        auto found = fileContents.find(from);
        if (inUse.count(to) != 0 || found == fileContents.end())
            return false;
        fileContents[to] = found->second;
        fileContents.erase(from);
        // A rename keeps the file's time; a link of the new name is replaced.
        auto time = modifiedTimes.find(from);
        if (time != modifiedTimes.end())
            modifiedTimes[to] = time->second;
        else
            modifiedTimes.erase(to);
        modifiedTimes.erase(from);
        links.erase(to);
        return true;
    }
    bool RemoveFile(const std::string& path) override
    {
        events.push_back("remove " + path);
        if (links.count(path) != 0)
            return linksComeBack || links.erase(path) != 0;
        return fileContents.erase(path) != 0;
    }
    StringList ListFolder(const std::string& folder) override
    {
        const std::string prefix = WithoutSeparator(folder) + "\\";
        StringList names;
        for (const auto& file : fileContents) {
            if (file.first.rfind(prefix, 0) == 0 &&
                file.first.find('\\', prefix.size()) == std::string::npos)
                names.push_back(file.first.substr(prefix.size()));
        }
        return names;
    }
    bool FileStatus(const std::string& path, FileInfo& info) override
    {
        info = FileInfo();
        auto time = modifiedTimes.find(path);
        info.modified = time == modifiedTimes.end() ? 0 : time->second;
        auto contents = fileContents.find(path);
        if (contents != fileContents.end()) {
            info.size = contents->second.size();
            return true;
        }
        info.folder = folders.count(WithoutSeparator(path)) != 0;
        return info.folder || files.count(path) != 0;
    }
    bool FreeSpace(const std::string&, std::uint64_t& bytes) override
    {
        bytes = freeBytes;
        return true;
    }
    unsigned long ProcessId() override { return processId; }
    std::uint64_t CurrentTime() override { return now; }
};
