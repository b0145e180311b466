#pragma once
// A test double of the standard streams: the flavour is whatever the test
// says, and a redirection appends its line (with "\n") to a file of the fake
// platform's file system unless the test made that file unusable.

#include <map>
#include <set>
#include <string>
#include <vector>

#include "launcher/StandardStreams.h"

class FakeStandardStreams : public StandardStreams {
public:
    bool console = false;
    // A console program where every program is one (as on Linux), which
    // still shows the runtime's splash screen.
    bool consoleEverywhere = false;
    // Paths that cannot be opened for appending (no access, a folder).
    std::set<std::string> unusable;
    // Where standard output and error went, in order.
    std::vector<std::string> redirections;
    // The file system the redirections write to and the event list they
    // show in ("redirect <path>"): the fake platform's.
    std::map<std::string, std::string>* files = nullptr;
    std::vector<std::string>* events = nullptr;

    bool IsConsoleProgram() const override { return console || consoleEverywhere; }
    bool IsConsoleFlavour() const override { return console; }
    bool RedirectOutput(const std::string& path, const std::string& line) override
    {
        if (unusable.count(path) != 0)
            return false;
        (*files)[path] += line + "\n";
        events->push_back("redirect " + path);
        redirections.push_back(path);
        return true;
    }
};
