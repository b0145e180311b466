#pragma once
#include <atomic>
#include <string>

#include "launcher/InstanceChannel.h"

// True when folder is a folder (not a link to one) that belongs to this
// process's user and that no one else may enter: the only kind that may
// hold the channel. Otherwise false, with the reason.
bool IsPrivateFolder(const std::string& folder, std::string& why);

// The channel between starts on POSIX systems: a Unix socket and a lock
// file beside it, both named after the application and the display, in a
// folder only the user can enter: $XDG_RUNTIME_DIR, else a folder of the
// user's own under /tmp, made on first use. Whoever holds the lock file's
// lock (flock, which dies with its process) is the first instance; it
// replaces a socket file a crashed first instance left behind.
class PosixInstanceChannel : public InstanceChannel {
public:
    // temporaryRoot: where the user's own folder is made when
    // XDG_RUNTIME_DIR is not set.
    explicit PosixInstanceChannel(std::string temporaryRoot = "/tmp");
    ~PosixInstanceChannel() override;
    PosixInstanceChannel(const PosixInstanceChannel&) = delete;
    PosixInstanceChannel& operator=(const PosixInstanceChannel&) = delete;

    bool Open(const std::string& name, std::string& why) override;
    std::string Address() const override { return socketPath_; }
    bool TakeName() override;
    bool Listen(std::string& why) override;
    std::unique_ptr<InstanceConnection> Accept() override;
    void Interrupt() override;
    void Close() override;
    Connected Connect(std::unique_ptr<InstanceConnection>& connection, std::uint32_t timeout,
                      std::string& why) override;
    bool CurrentDirectory(std::string& folder) override;
    void AllowForeground(unsigned long) override {}
    bool BringWindowToFront() override { return false; }
    std::unique_ptr<InstanceThread> StartThread(InstanceTask& task) override;
    std::unique_ptr<InstanceMonitor> NewMonitor() override;
    std::uint64_t Milliseconds() override;
    void Pause(std::uint32_t milliseconds) override;

private:
    std::string temporaryRoot_;
    std::string socketPath_;
    std::string lockPath_;
    int lockFd_ = -1;
    int listenFd_ = -1;
    // Interrupt writes to it; every wait of the listening side watches it.
    int wakeRead_ = -1;
    int wakeWrite_ = -1;
    std::atomic<bool> interrupted_{false};
};
