#pragma once
#include <string>
#include <vector>

#include "brand/VersionResource.h"

// brand [options] INPUT OUTPUT, as scripts and build tools call it on
// Linux and on Windows alike.
struct CommandLine {
    bool help = false;
    std::string input;
    std::string output;
    std::string icon;
    VersionChanges version;
    std::string executionLevel;
    bool utf8 = false;
    std::string subsystem;
};

// The arguments after the program's name, as UTF-8. Refuses an unknown
// option, a missing or bad value, or other than two files; the message
// is one line.
CommandLine ParseCommandLine(const std::vector<std::string>& arguments);

// "A.B.C.D", four decimal numbers from 0 to 65535; refuses anything else.
VersionNumbers ParseVersionNumbers(const std::string& text, const std::string& option);

// What --help prints.
extern const char* const kUsage;
