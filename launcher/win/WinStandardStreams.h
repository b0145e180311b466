#pragma once
#include "launcher/StandardStreams.h"

// The standard streams of a Windows process: the handles the system keeps
// for it (GetStdHandle), and the descriptors and streams of each C library
// in the process, which took those handles once, when the library started.
class WinStandardStreams : public StandardStreams {
public:
    // Reads the flavour from the executable's own header.
    WinStandardStreams();

    bool IsConsoleProgram() const override { return console_; }
    bool RedirectOutput(const std::string& path, const std::string& line) override;

private:
    bool console_;
};
