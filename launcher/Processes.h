#pragma once
#include <memory>
#include <string>

// What the startup cache needs of the system's processes: it makes its
// archive outside the user's run, in the launcher itself started again in
// the background, and keeps one such builder per archive at a time.
class Processes {
public:
    virtual ~Processes() = default;

    // Held until destroyed, or until the process that holds it ends in
    // whatever way: a crashed holder never keeps it.
    class Lock {
    public:
        virtual ~Lock() = default;
    };

    // How a child run ended.
    struct ChildEnd {
        bool started = false;   // the process could be started
        bool finished = false;  // it ended by itself within the time given
        int exitCode = 0;       // its exit code, when it finished
    };

    // Starts executable again with the environment of this process plus
    // variable=value, detached: in a session of its own (no console, no
    // controlling terminal, no window), at low priority, its standard
    // input, output and error on the null device. It outlives this process.
    virtual bool StartBackground(const std::string& executable, const std::string& variable,
                                 const std::string& value) = 0;

    // Runs executable with variable=value added to the environment, its
    // standard handles on the null device; waits until it ends, at most
    // seconds, and kills it after that.
    virtual ChildEnd RunChild(const std::string& executable, const std::string& variable,
                              const std::string& value, unsigned seconds) = 0;

    // Waits until the process of that identifier has ended (or none such
    // runs), at most seconds; false when it still runs.
    virtual bool WaitForEnd(unsigned long processId, unsigned seconds) = 0;

    // Takes the lock that the file at path stands for (made when missing,
    // never through a link); null when another process holds it. Where the
    // file can neither be made nor opened (a read-only folder), no other
    // process can take it either, and a lock that holds nothing is given.
    virtual std::unique_ptr<Lock> TryLock(const std::string& path) = 0;
};
