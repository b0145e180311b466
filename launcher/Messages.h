#pragma once

// Every text the launcher shows the user. "\n" at the end is part of the text.
namespace Messages {

constexpr const char* kComError = "COM error: %s (errno = %d).\n";
constexpr const char* kFailedToInitialize = "failed to initialize";
constexpr const char* kFailedToInitializeModule = "failed to initialize module";

constexpr const char* kWindowsException = "Windows exception: %s (errno = %d).\n";
constexpr const char* kNoModulePath = "failed to get the module path";
constexpr const char* kNoCreateJavaVm = "cannot find CreateJavaVM JNI";

constexpr const char* kNoClassPath = "Java Class Path was not specified in INI file.";
constexpr const char* kNoMainClass = "Main class was not specified in INI file.";
constexpr const char* kBadDownloadPage =
    "The Download Page in the INI file is not an http:// or https:// address: %s";

constexpr const char* kVmLibraryLoad = "Failed to load Java VM library: %s (errno = %d).\n";
constexpr const char* kJniException = "JNI exception: %s.\n";
constexpr const char* kVmCreation = "failed to create the Java VM";

constexpr const char* kMainClassLoad = "Failed to load Main Class: %s.\n";
constexpr const char* kMainClassNotFound = "Could not find the main class %s.\n";
constexpr const char* kNoMainMethod = "No main method found in specified class.\n";

// A program started from a jar ("Main Jar") or a module ("Main Module").
constexpr const char* kMainJarMissing = "Could not find the main jar %s.\n";
constexpr const char* kMainJarNotAJar = "The main jar %s is not a jar file that can be read.\n";
constexpr const char* kMainJarBadManifest = "The manifest of the main jar %s cannot be read.\n";
constexpr const char* kMainModuleName = "The main module %s is not a valid module name.\n";
constexpr const char* kMainModuleNotResolved = "Could not find or resolve the main module %s.\n";
// When the runtime refuses the program's main: what it said follows.
constexpr const char* kMainJarNotStarted = "Could not start the main jar %s.\n";
constexpr const char* kMainModuleNotStarted = "Could not start the main module %s.\n";
constexpr const char* kMainClassNotStarted = "Could not start the main class %s.\n";

constexpr const char* kJreNotFound =
    "The Java Runtime Environment (JRE) was not found. "
    "Please download and install a JRE (%s) from:";
// [Single Instance] values that cannot be used.
constexpr const char* kBadInstanceName =
    "Invalid single instance name: %s (1 to 64 letters, digits, '.', '_' or '-').\n";
constexpr const char* kBadForwardTo =
    "Invalid Forward To method: %s (a class and its static method, such as "
    "com.example.Main.open).\n";

// Where the JRE-not-found message sends the user unless the configuration
// names another page: the download of a current runtime for the visitor's
// system. Short enough to show whole in the dialog's link at 96 DPI.
constexpr const char* kJreDownloadAddress = "https://adoptium.net";

}  // namespace Messages
