#pragma once
#include <string>

#include "launcher/StringList.h"

class Launcher;
class Platform;

// The configuration file beside the executable.
namespace Ini {
constexpr const char* kDisplay = "Display";
constexpr const char* kSplashScreen = "Splash Screen";
constexpr const char* kSplashScreenShadow = "Splash Screen Shadow";
constexpr const char* kClassPathSection = "Class Path";
constexpr const char* kClassPath = "Class Path";
constexpr const char* kJre = "Java Runtime Environment";
constexpr const char* kVmParameters = "Virtual Machine Parameters";
constexpr const char* kMainClass = "Main Class";
constexpr const char* kMinimumVersion = "Minimum Version";
constexpr const char* kMaximumVersion = "Maximum Version";
constexpr const char* kPreferredVersions = "Preferred versions";
constexpr const char* kJrePath = "JRE Path";
constexpr const char* kStartupCache = "Startup Cache";
constexpr const char* kOutputFile = "Output File";
constexpr const char* kSingleInstance = "Single Instance";
constexpr const char* kInstanceName = "Name";
constexpr const char* kForwardTo = "Forward To";
constexpr const char* kDownloadPage = "Download Page";
constexpr const char* kMainJar = "Main Jar";
constexpr const char* kMainModule = "Main Module";
constexpr const char* kModulePath = "Module Path";
}  // namespace Ini

// The variables the launcher sets in its own environment, for the
// configuration's paths and for the Java program.
constexpr const char* kExeDirVariable = "EXEDIR";    // its folder, no trailing separator
constexpr const char* kExeFileVariable = "EXEFILE";  // its full path

// Sets EXEDIR and EXEFILE, and traces the executable and its configuration
// file; nothing but that trace when the executable's path is unknown.
void SetExecutableVariables(Launcher& launcher);

// A configured path or option with %EXEDIR%, %EXEFILE% and environment
// variables replaced.
std::string ExpandConfigured(Launcher& launcher, const std::string& value);

// The executable's full path; shows "failed to get the module path" when
// the system gives none.
bool GetModulePath(Launcher& launcher, std::string& path);

// The configuration file's path: the executable's path up to its last '.',
// then "ini". False when it cannot be formed.
bool GetIniPath(Launcher& launcher, std::string& path);

// One value; a missing key or file reads as empty. No length limit.
std::string ReadIniString(Platform& platform, const std::string& iniPath,
                          const std::string& section, const std::string& key);

// Reads the splash keys and shows the splash. False only when the
// configuration file's path cannot be formed.
bool OpenSplashScreen(Launcher& launcher);

// Fills the VM options, main class, the kind of program, version range,
// preferred versions, the configured JRE folder, the startup cache switch,
// the output file and the download page.
// False after showing a message.
bool ReadConfiguration(Launcher& launcher);

// True for an address the shell may be given to open as a web page: one of
// the schemes http and https (in any case) and something after it, without
// blanks or control characters. The shell runs whatever else it is handed.
bool IsWebAddress(const std::string& address);

// Replaces the list's contents with the pieces of text between separators.
void SplitAtSeparator(StringList& list, const std::string& text, const std::string& separator);

// Stores the folder the user chose as "JRE Path". Nothing is written when
// the configuration file's path cannot be formed.
void WriteJrePath(Launcher& launcher, const std::string& folder);
