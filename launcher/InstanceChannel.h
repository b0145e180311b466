#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

// The system services behind "one instance per user": a name that marks the
// first start of an application in the user's scope, a channel on which
// that start listens and that only the same user can open, and the threads
// the first start listens and delivers on. Windows: a named mutex and a
// named pipe; POSIX: a lock file and a Unix socket in a private folder.
// The protocol and every decision are the platform-neutral SingleInstance's.

// How a read or a write on a connection ended.
enum class InstanceIo {
    kDone,
    kTimedOut,
    kBroken,  // closed by the other end, or interrupted
};

// One connection between two starts.
class InstanceConnection {
public:
    virtual ~InstanceConnection() = default;
    // Writes all of bytes within the time given (milliseconds).
    virtual InstanceIo Write(const std::string& bytes, std::uint32_t timeout) = 0;
    // Reads exactly size bytes within the time given (milliseconds).
    virtual InstanceIo Read(std::size_t size, std::string& bytes, std::uint32_t timeout) = 0;
    // The process at the other end; 0 when the system does not say.
    virtual unsigned long PeerProcessId() = 0;
    // True when the other end runs as this process's user.
    virtual bool PeerIsSameUser() = 0;
};

// Work for a thread of its own.
class InstanceTask {
public:
    virtual ~InstanceTask() = default;
    virtual void Run() = 0;
};

// A running thread; destroying the object waits for the thread's end.
class InstanceThread {
public:
    virtual ~InstanceThread() = default;
};

// A lock with a wake-up, for what two threads share.
class InstanceMonitor {
public:
    virtual ~InstanceMonitor() = default;
    virtual void Lock() = 0;
    virtual void Unlock() = 0;
    // Called locked: unlocks, waits until woken (or for no reason: callers
    // check their condition again), and locks again.
    virtual void Wait() = 0;
    virtual void WakeAll() = 0;
};

// Holds a monitor's lock for a scope.
class InstanceLock {
public:
    explicit InstanceLock(InstanceMonitor& monitor) : monitor_(monitor) { monitor_.Lock(); }
    ~InstanceLock() { monitor_.Unlock(); }
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

private:
    InstanceMonitor& monitor_;
};

class InstanceChannel {
public:
    enum class Connected {
        kYes,
        kNoListener,  // nobody listens (yet, or any more)
        kRefused,     // something listens that must not be given the start
    };

    virtual ~InstanceChannel() = default;

    // Chooses the name and the channel of an application (a valid name)
    // in this user's scope; false, with the reason, when no private channel
    // can be had (a folder that others could open, say).
    virtual bool Open(const std::string& name, std::string& why) = 0;
    // Where the channel is, for the trace: the pipe's or the socket's name.
    virtual std::string Address() const = 0;

    // Takes the name for this process: true when no other process held it.
    // A process that ends, however it ends, gives it up.
    virtual bool TakeName() = 0;
    // After TakeName: starts listening; false, with the reason, when not.
    virtual bool Listen(std::string& why) = 0;
    // Waits for the next connection; null once Interrupt was called or the
    // channel failed for good.
    virtual std::unique_ptr<InstanceConnection> Accept() = 0;
    // Ends the waits of Accept and of reads on accepted connections, on
    // whatever thread they are; the channel accepts nothing any more.
    virtual void Interrupt() = 0;
    // Stops listening and gives the name up. Called once no other thread
    // uses the channel.
    virtual void Close() = 0;

    // A second start's way to the first, within the time given.
    virtual Connected Connect(std::unique_ptr<InstanceConnection>& connection,
                              std::uint32_t timeout, std::string& why) = 0;

    // The process's working directory.
    virtual bool CurrentDirectory(std::string& folder) = 0;
    // Lets that process bring its window to the front (Windows lets only
    // the process in the foreground hand that right on).
    virtual void AllowForeground(unsigned long processId) = 0;
    // Brings this process's main window (visible, top-level, without an
    // owner) to the front; false when there is none, or no such thing here.
    virtual bool BringWindowToFront() = 0;

    // The first instance's threads; null when none can be started.
    virtual std::unique_ptr<InstanceThread> StartThread(InstanceTask& task) = 0;
    virtual std::unique_ptr<InstanceMonitor> NewMonitor() = 0;
    // A clock for deadlines, in milliseconds, and a pause.
    virtual std::uint64_t Milliseconds() = 0;
    virtual void Pause(std::uint32_t milliseconds) = 0;
};
