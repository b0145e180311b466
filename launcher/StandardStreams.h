#pragma once
#include <string>

// The process's standard streams, as far as the launcher has a say in them:
// whether this executable is a console program, and sending standard
// output and standard error to a file. Each platform layer implements it.
class StandardStreams {
public:
    virtual ~StandardStreams() = default;

    // True for a console program, whose messages go to standard error and
    // which shows no windows of its own. On Windows the subsystem field of
    // the executable's own header decides; elsewhere every program is one.
    virtual bool IsConsoleProgram() const = 0;

    // True for a console program where a program could as well have been a
    // windowed one (the console flavour on Windows): it shows no window at
    // all, not even the runtime's splash screen. Where every program is a
    // console program, one still shows the runtime's splash screen when
    // asked to, as java does there.
    virtual bool IsConsoleFlavour() const { return IsConsoleProgram(); }

    // Opens the file for appending (creating it, not its folder), appends
    // line with the system's line end in one write, then makes the file the
    // process's standard output and standard error: for this process, for
    // the C libraries in it and for every library loaded later. False, with
    // the streams unchanged, when the file cannot be opened or written.
    virtual bool RedirectOutput(const std::string& path, const std::string& line) = 0;
};
