#pragma once
#include "launcher/StandardStreams.h"

// Standard output and error on a POSIX system: file descriptors 1 and 2,
// which the VM and the C library it shares with the launcher write to.
class PosixStandardStreams : public StandardStreams {
public:
    // Started from a terminal, a script or a desktop entry alike, the
    // program has its standard streams: it is a console program.
    bool IsConsoleProgram() const override { return true; }
    bool IsConsoleFlavour() const override { return false; }
    bool RedirectOutput(const std::string& path, const std::string& line) override;
};
