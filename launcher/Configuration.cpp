/*
 * Reads the launcher's settings from the configuration file beside the executable and stores them
 * on the Launcher: VM options, main class, version bounds, JRE folder, output file and download
 * page. Every function that reads or writes the file gets its path through GetIniPath first, and
 * ReadConfigurationValue traces each raw value it reads. SetExecutableVariables must run before
 * any expansion, because ExpandConfigured resolves names from the process environment, where
 * EXEDIR and EXEFILE are put. OpenSplashScreen may change launcher.messageOwner, so later messages
 * are owned by the splash window.
 */
#include "launcher/Configuration.h"

#include <vector>

#include "launcher/Chars.h"
#include "launcher/CommandLine.h"
#include "launcher/ErrorReport.h"
#include "launcher/Launcher.h"
#include "launcher/Messages.h"
#include "launcher/Program.h"
#include "launcher/Variables.h"

bool GetModulePath(Launcher& launcher, std::string& path)
{
    long error = 0;
    // On failure the user sees kNoModulePath with the platform's error code, so callers of
    // GetIniPath only return false.
    if (!launcher.platform.ModulePath(path, error)) {
        ReportErrorCode(launcher.platform, launcher.messageOwner, Messages::kWindowsException,
                        Messages::kNoModulePath, error);
        return false;
    }
    return true;
}

bool GetIniPath(Launcher& launcher, std::string& path)
{
    std::string modulePath;
    if (!GetModulePath(launcher, modulePath))
        return false;
    return launcher.platform.ConfigurationPath(modulePath, path);
}

std::string ReadIniString(Platform& platform, const std::string& iniPath,
                          const std::string& section, const std::string& key)
{
    // The profile API only says that a value may have been cut when it
    // fills the buffer: grow until it does not.
    std::size_t size = 256;
    for (;;) {
        std::vector<char> buffer(size, '\0');
        // size counts the terminator, and a result of size - 1 means the buffer was filled.
        // Example: a 300-character value reads 255 characters into 256 bytes, so the loop retries
        // with 512 and then returns all 300.
        const std::size_t length =
            platform.ReadProfileString(section, key, buffer.data(), size, iniPath);
        // The smaller of the two keeps the copy within the buffer if the platform reports a longer
        // length.
        if (length != size - 1)
            return std::string(buffer.data(), length < size ? length : size - 1);
        size *= 2;
    }
}

namespace {

// One value of the run's configuration, with what was read in the trace.
std::string ReadConfigurationValue(Launcher& launcher, const std::string& iniPath,
                                   const char* section, const char* key)
{
    const std::string value = ReadIniString(launcher.platform, iniPath, section, key);
    launcher.trace.Line(std::string("config: [") + section + "] " + key + "=" + value);
    return value;
}

}  // namespace

void SetExecutableVariables(Launcher& launcher)
{
    // Quietly: a missing module path is reported where the configuration
    // file is looked for.
    std::string path;
    long error = 0;
    Platform& platform = launcher.platform;
    if (!platform.ModulePath(path, error)) {
        launcher.trace.Line("config: executable unknown (error " + std::to_string(error) + ")");
        return;
    }
    const char separator = platform.PathSeparator();
    platform.SetEnvironmentValue(kExeFileVariable, path);
    // For C:\App\run.exe, EXEFILE is that path and EXEDIR is C:\App, without a trailing separator.
    platform.SetEnvironmentValue(kExeDirVariable,
                                 WithoutTrailingSeparator(FolderOf(path, separator), separator));
    launcher.trace.Line("config: executable " + path);
    std::string iniPath;
    if (platform.ConfigurationPath(path, iniPath))
        launcher.trace.Line("config: file " + iniPath);
    else
        launcher.trace.Line("config: file: none can be formed from this path");
}

namespace {

// Serves ExpandVariables with names from the process environment, and holds only a reference to
// the platform.
class EnvironmentLookup : public VariableLookup {
public:
    explicit EnvironmentLookup(Platform& platform) : platform_(platform) {}
    bool Find(const std::string& name, std::string& value) const override
    {
        return platform_.EnvironmentValue(name, value);
    }

private:
    Platform& platform_;
};

}  // namespace

std::string ExpandConfigured(Launcher& launcher, const std::string& value)
{
    const std::string expanded = ExpandVariables(value, EnvironmentLookup(launcher.platform));
    // Traced only when something was replaced; the raw value is already in its config: line.
    if (expanded != value)
        launcher.trace.Line("config: " + value + " means " + expanded);
    return expanded;
}

bool OpenSplashScreen(Launcher& launcher)
{
    std::string iniPath;
    if (!GetIniPath(launcher, iniPath))
        return false;
    Platform& platform = launcher.platform;
    const std::string image =
        ReadConfigurationValue(launcher, iniPath, Ini::kDisplay, Ini::kSplashScreen);
    const std::string shadow =
        ReadConfigurationValue(launcher, iniPath, Ini::kDisplay, Ini::kSplashScreenShadow);
    // Set even without an image, so a run with no configured splash has bitmapSplash false.
    launcher.program.bitmapSplash = !image.empty();
    if (!image.empty()) {
        // The shadow is on only for the exact text "true"; "True" turns it off.
        launcher.splash = platform.OpenSplash(ExpandConfigured(launcher, image), shadow == "true");
        // From here on, error boxes are owned by the splash window, or by none when the splash
        // could not be opened.
        launcher.messageOwner = launcher.splash ? launcher.splash->Window() : nullptr;
    }
    return true;
}

bool ReadConfiguration(Launcher& launcher)
{
    std::string iniPath;
    if (!GetIniPath(launcher, iniPath))
        return false;
    Platform& platform = launcher.platform;

    const std::string classPath =
        ReadConfigurationValue(launcher, iniPath, Ini::kClassPathSection, Ini::kClassPath);
    // A jar or a module is a program without a class path of its own.
    ReadProgramKeys(launcher, iniPath);
    // A class path, a jar or a module is enough; the run ends with kNoClassPath only when all
    // three are empty.
    if (classPath.empty() && launcher.program.jar.empty() && launcher.program.module.empty()) {
        ReportError(platform, Messages::kNoClassPath, launcher.messageOwner);
        return false;
    }
    launcher.vmOptions.push_back("-Djava.class.path=" + ProgramClassPath(launcher, classPath));
    // Expanded after the split: a folder with blanks stays one option.
    StringList parameters;
    SplitParameters(ReadConfigurationValue(launcher, iniPath, Ini::kJre, Ini::kVmParameters),
                    parameters);
    for (const std::string& parameter : parameters)
        launcher.vmOptions.push_back(ExpandConfigured(launcher, parameter));
    TakeSplashOption(launcher);

    // Dots become slashes: "com.example.Main" is stored as "com/example/Main".
    launcher.mainClass = ReplaceChar(
        ReadConfigurationValue(launcher, iniPath, Ini::kJre, Ini::kMainClass), '.', '/');
    if (!ChooseProgram(launcher))
        return false;

    launcher.minVersion = BoundFromText(
        ReadConfigurationValue(launcher, iniPath, Ini::kJre, Ini::kMinimumVersion), false);
    launcher.maxVersion = BoundFromText(
        ReadConfigurationValue(launcher, iniPath, Ini::kJre, Ini::kMaximumVersion), true);
    // "17;1.8" gives {"17", "1.8"}; an empty value gives one empty entry.
    SplitAtSeparator(
        launcher.preferredVersions,
        ReadConfigurationValue(launcher, iniPath, Ini::kJre, Ini::kPreferredVersions), ";");
    launcher.jrePath = ExpandConfigured(
        launcher, ReadConfigurationValue(launcher, iniPath, Ini::kJre, Ini::kJrePath));
    launcher.startupCacheWanted =
        ReadConfigurationValue(launcher, iniPath, Ini::kJre, Ini::kStartupCache) == "true";
    launcher.outputFile = ExpandConfigured(
        launcher, ReadConfigurationValue(launcher, iniPath, Ini::kJre, Ini::kOutputFile));

    const std::string downloadPage =
        ReadConfigurationValue(launcher, iniPath, Ini::kJre, Ini::kDownloadPage);
    // An empty value falls back to the built-in address. Any other text must pass IsWebAddress, or
    // the run ends with kBadDownloadPage.
    if (downloadPage.empty()) {
        launcher.downloadPage = Messages::kJreDownloadAddress;
    } else if (IsWebAddress(downloadPage)) {
        launcher.downloadPage = downloadPage;
    } else {
        ReportErrorText(platform, launcher.messageOwner, Messages::kBadDownloadPage, downloadPage);
        return false;
    }
    return true;
}

bool IsWebAddress(const std::string& address)
{
    const std::string::size_type schemeEnd = address.find("://");
    if (schemeEnd == std::string::npos || schemeEnd + 3 == address.size())
        return false;
    std::string scheme = address.substr(0, schemeEnd);
    // Lower-cased byte by byte, ASCII only, so "HTTPS" and "Http" also match.
    for (char& c : scheme) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    if (scheme != "http" && scheme != "https")
        return false;
    // The whole address is checked, scheme included: a space, a control byte or DEL refuses it,
    // while bytes of 0x80 and above pass.
    for (const char c : address) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte == 0x7F)
            return false;
    }
    return true;
}

void SplitAtSeparator(StringList& list, const std::string& text, const std::string& separator)
{
    list.clear();
    std::string::size_type start = 0;
    // An empty separator would match at every position, so the whole text becomes one element
    // instead.
    if (!separator.empty()) {
        for (std::string::size_type found = text.find(separator, start);
             found != std::string::npos; found = text.find(separator, start)) {
            list.push_back(text.substr(start, found - start));
            start = found + separator.size();
        }
    }
    // The piece after the last separator is always added: "a;;b" gives {"a", "", "b"}, "a;" gives
    // {"a", ""}, and empty text gives one empty element.
    list.push_back(text.substr(start));
}

void WriteJrePath(Launcher& launcher, const std::string& folder)
{
    std::string iniPath;
    if (!GetIniPath(launcher, iniPath))
        return;
    // Written under the key that ReadConfiguration reads into jrePath, which LookUpJre tries first
    // on the next run.
    launcher.platform.WriteProfileString(Ini::kJre, Ini::kJrePath, folder, iniPath);
    launcher.trace.Line(std::string("config: wrote [") + Ini::kJre + "] " + Ini::kJrePath + "=" +
                        folder);
}
