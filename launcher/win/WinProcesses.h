#pragma once
#include "launcher/Processes.h"

// Processes on Windows: CreateProcess for the builder (detached, no
// window, below normal priority) and its child, a file opened without
// sharing for a lock.
class WinProcesses : public Processes {
public:
    bool StartBackground(const std::string& executable, const std::string& variable,
                         const std::string& value) override;
    ChildEnd RunChild(const std::string& executable, const std::string& variable,
                      const std::string& value, unsigned seconds) override;
    bool WaitForEnd(unsigned long processId, unsigned seconds) override;
    std::unique_ptr<Lock> TryLock(const std::string& path) override;
};
