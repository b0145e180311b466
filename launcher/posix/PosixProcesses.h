#pragma once
#include "launcher/Processes.h"

// Processes on Linux and other POSIX systems: fork and exec, a background
// process in a session of its own at nice 10, locks with flock.
class PosixProcesses : public Processes {
public:
    bool StartBackground(const std::string& executable, const std::string& variable,
                         const std::string& value) override;
    ChildEnd RunChild(const std::string& executable, const std::string& variable,
                      const std::string& value, unsigned seconds) override;
    bool WaitForEnd(unsigned long processId, unsigned seconds) override;
    std::unique_ptr<Lock> TryLock(const std::string& path) override;
};
