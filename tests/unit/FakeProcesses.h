#pragma once
// A test double of the process services: records what the launcher would
// start and plays the builder's child (the runtime writing the archive)
// through a function of the test's. The real ones are tested on Linux
// (PosixProcesses) and under Wine (WinProcesses).

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "launcher/Processes.h"

class FakeProcesses : public Processes {
public:
    struct Started {
        std::string executable;
        std::string variable;
        std::string value;
        bool background;
        unsigned seconds;
    };

    // Locks held by other processes (paths).
    std::set<std::string> heldElsewhere;
    // Locks this process holds now.
    std::set<std::string> held;
    bool startsWork = true;
    bool recorderEnds = true;
    // How the builder's child ends; child, when set, runs first (with the
    // variable's value), as the runtime writing the archive.
    ChildEnd childEnd = {true, true, 0};
    std::function<void(const std::string& value)> child;

    std::vector<Started> started;
    // Where "start <value>" goes as well, to be seen in order with other
    // events; null for nowhere.
    std::vector<std::string>* events = nullptr;

    bool StartBackground(const std::string& executable, const std::string& variable,
                         const std::string& value) override
    {
        started.push_back({executable, variable, value, true, 0});
        if (events)
            events->push_back("start " + value);
        return startsWork;
    }
    ChildEnd RunChild(const std::string& executable, const std::string& variable,
                      const std::string& value, unsigned seconds) override
    {
        started.push_back({executable, variable, value, false, seconds});
        if (child)
            child(value);
        return childEnd;
    }
    bool WaitForEnd(unsigned long, unsigned) override { return recorderEnds; }

    class FakeLock : public Lock {
    public:
        FakeLock(FakeProcesses& owner, const std::string& path) : owner_(owner), path_(path)
        {
            owner_.held.insert(path_);
        }
        ~FakeLock() override { owner_.held.erase(path_); }

    private:
        FakeProcesses& owner_;
        std::string path_;
    };
    std::unique_ptr<Lock> TryLock(const std::string& path) override
    {
        if (heldElsewhere.count(path) != 0 || held.count(path) != 0)
            return nullptr;
        return std::unique_ptr<Lock>(new FakeLock(*this, path));
    }
};
