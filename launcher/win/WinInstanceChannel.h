#pragma once
#include <windows.h>

#include <string>
#include <vector>

#include "launcher/InstanceChannel.h"
#include "launcher/win/Handles.h"

// A security descriptor whose access list admits one user only, with the
// attributes that hand it to an object's creation.
class PrivateSecurity {
public:
    // sid: the user; access: what that user may do with the object.
    PrivateSecurity(PSID sid, DWORD access);
    PrivateSecurity(const PrivateSecurity&) = delete;
    PrivateSecurity& operator=(const PrivateSecurity&) = delete;

    bool Valid() const { return valid_; }
    SECURITY_ATTRIBUTES* Attributes() { return valid_ ? &attributes_ : nullptr; }

private:
    SECURITY_DESCRIPTOR descriptor_;
    std::vector<DWORD> acl_;  // the ACL's bytes, DWORD-aligned as it must be
    SECURITY_ATTRIBUTES attributes_;
    bool valid_ = false;
};

// The user this process runs as: its SID, as bytes.
bool ProcessUserSid(HANDLE process, std::vector<BYTE>& sid);

// The names of one application's objects in a user's logon session:
//   a mutex  Local\<name>.<user's SID>  (Local: the session's namespace)
//   a pipe   \\.\pipe\<name>.<user's SID>.<session id>  (pipes are machine-wide)
struct InstanceObjectNames {
    std::string mutex;
    std::string pipe;
};
InstanceObjectNames MakeInstanceObjectNames(const std::string& name, const std::string& sid,
                                            unsigned long session);

// The channel between starts on Windows: a named mutex that marks the first
// instance, and a named pipe it listens on that only the user can open.
class WinInstanceChannel : public InstanceChannel {
public:
    WinInstanceChannel() = default;
    ~WinInstanceChannel() override { Close(); }
    WinInstanceChannel(const WinInstanceChannel&) = delete;
    WinInstanceChannel& operator=(const WinInstanceChannel&) = delete;

    bool Open(const std::string& name, std::string& why) override;
    std::string Address() const override { return names_.pipe; }
    bool TakeName() override;
    bool Listen(std::string& why) override;
    std::unique_ptr<InstanceConnection> Accept() override;
    void Interrupt() override;
    void Close() override;
    Connected Connect(std::unique_ptr<InstanceConnection>& connection, std::uint32_t timeout,
                      std::string& why) override;
    bool CurrentDirectory(std::string& folder) override;
    void AllowForeground(unsigned long processId) override;
    bool BringWindowToFront() override;
    std::unique_ptr<InstanceThread> StartThread(InstanceTask& task) override;
    std::unique_ptr<InstanceMonitor> NewMonitor() override;
    std::uint64_t Milliseconds() override;
    void Pause(std::uint32_t milliseconds) override;

private:
    // An instance of the pipe; first: the one that claims the pipe's name,
    // which fails when the name is another process's.
    UniqueFile NewPipeInstance(bool first);

    std::vector<BYTE> sid_;
    InstanceObjectNames names_;
    std::unique_ptr<PrivateSecurity> mutexSecurity_;
    std::unique_ptr<PrivateSecurity> pipeSecurity_;
    UniqueKernelObject mutex_;
    // The instance that waits for the next client.
    UniqueFile pipe_;
    // Set by Interrupt; every wait of the listening side watches it.
    UniqueKernelObject stop_;
};
