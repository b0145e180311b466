#pragma once
#include <string>

#include "launcher/StringList.h"

class Launcher;

// How the program's main class is found, numbered as the Java runtime's
// launcher helper (sun.launcher.LauncherHelper) numbers its modes.
enum class LaunchMode {
    Class = 1,   // "Main Class" on the class path: java -cp ... Main
    Jar = 2,     // the jar's manifest names it: java -jar app.jar
    Module = 3,  // the main module: java -p mods -m module[/class]
};

// The kind of program the configuration starts, beyond the class and the
// class path.
struct Program {
    LaunchMode mode = LaunchMode::Class;
    // "Main Jar", expanded; empty when not set.
    std::string jar;
    // "Main Module": module or module/class.
    std::string module;
    // "Module Path", expanded.
    std::string modulePath;
    // The Main Jar's SplashScreen-Image, an entry of the jar.
    std::string jarSplash;
    // FILE of the last -splash:FILE among the VM parameters (which the VM
    // itself does not know, so it is taken out of them).
    std::string splashOption;
    // No splash of either kind in this run: "-nosplash" or "/nosplash" on
    // the command line, the console flavour, the cache's builder.
    bool noSplash = false;
    // [Display] "Splash Screen" names a bitmap.
    bool bitmapSplash = false;

    // What the runtime's helper is asked for: the class, the jar, or
    // module[/class].
    std::string What(const std::string& mainClass) const;
    // The module part of "Main Module".
    std::string ModuleName() const;
};

const char* LaunchModeName(LaunchMode mode);

// Reads "Main Jar", "Main Module" and "Module Path"; each is traced only
// when it is set, so that a configuration without them traces as before.
void ReadProgramKeys(Launcher& launcher, const std::string& iniPath);

// The class path option's value: the Main Jar first (outside module mode),
// then "Class Path" with its wildcards expanded.
std::string ProgramClassPath(Launcher& launcher, const std::string& configuredClassPath);

// Takes every -splash:FILE out of the VM options; the last one counts.
void TakeSplashOption(Launcher& launcher);

// Decides the launch mode once "Main Class" has been read: checks the Main
// Jar and the Main Module, takes the jar's main class when none is
// configured, and adds the module options. False after showing a message
// ("Main class was not specified ..." for a program that names no main
// class anywhere).
bool ChooseProgram(Launcher& launcher);

// The mode, what the runtime is asked to start, the class path and the
// module path, in the trace.
void TraceProgram(Launcher& launcher);
