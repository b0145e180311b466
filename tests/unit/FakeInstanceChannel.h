#pragma once
// A test double of the channel between starts: a name that is free or
// held, scripted connections in both directions, a clock that moves only
// when the code waits, and real threads (std::thread) for the first
// instance's listener and delivery. Used to drive the single-instance
// protocol through races and faults that real processes cannot be made to
// hit on purpose; the Win32 and POSIX channels have their own tests against
// the real system.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "launcher/InstanceChannel.h"

class FakeInstanceChannel;

// What was written to a connection, read while another thread may write.
class Written {
public:
    void Append(const std::string& bytes)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        bytes_ += bytes;
    }
    std::string Text() const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return bytes_;
    }

private:
    mutable std::mutex mutex_;
    std::string bytes_;
};

// One scripted connection. What it reads is taken from input; once input
// is used up, a read ends with end. Writes are kept, or fail with
// writeResult.
class FakeConnection : public InstanceConnection {
public:
    std::string input;
    InstanceIo end = InstanceIo::kBroken;
    InstanceIo writeResult = InstanceIo::kDone;
    unsigned long peer = 0;
    bool sameUser = true;
    // What was written, shared with the test after the connection is gone.
    std::shared_ptr<Written> written = std::make_shared<Written>();
    // Where a read or write that times out moves the clock.
    std::uint64_t* clock = nullptr;

    InstanceIo Write(const std::string& bytes, std::uint32_t timeout) override
    {
        if (writeResult == InstanceIo::kTimedOut && clock)
            *clock += timeout;
        if (writeResult == InstanceIo::kDone)
            written->Append(bytes);
        return writeResult;
    }
    InstanceIo Read(std::size_t size, std::string& bytes, std::uint32_t timeout) override
    {
        if (input.size() - at_ < size) {
            if (end == InstanceIo::kTimedOut && clock)
                *clock += timeout;
            at_ = input.size();
            return end;
        }
        bytes = input.substr(at_, size);
        at_ += size;
        return InstanceIo::kDone;
    }
    unsigned long PeerProcessId() override { return peer; }
    bool PeerIsSameUser() override { return sameUser; }

private:
    std::size_t at_ = 0;
};

class FakeInstanceChannel : public InstanceChannel {
public:
    struct Attempt {
        Connected result = Connected::kNoListener;
        std::string why;
        std::unique_ptr<FakeConnection> connection;
    };

    // The system as scripted.
    bool opens = true;
    std::string openWhy = "a folder that others may open";
    // TakeName answers these in turn, then nameFree.
    std::deque<bool> takes;
    bool nameFree = true;
    bool listens = true;
    // Connect answers these in turn, then kNoListener.
    std::deque<Attempt> attempts;
    std::string directory = "C:\\Users\\user\\Documents";
    bool hasDirectory = true;
    bool hasWindow = true;
    bool threadsStart = true;
    std::uint64_t now = 1000;

    // What was done, in order ("open NAME", "take", "listen", "connect",
    // "pause N", "allow N", "front", "interrupt", "close").
    std::vector<std::string> Events()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return events_;
    }
    bool Has(const std::string& event)
    {
        for (const std::string& e : Events())
            if (e == event)
                return true;
        return false;
    }

    // A connection for the first instance's listener to accept.
    void Incoming(std::unique_ptr<FakeConnection> connection)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        incoming_.push_back(std::move(connection));
        wake_.notify_all();
    }
    // Waits until the listener has taken every incoming connection and
    // served it (it asked for the next).
    void WaitUntilServed()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        wake_.wait(lock, [&] { return (incoming_.empty() && waiting_) || interrupted_; });
    }

    bool Open(const std::string& name, std::string& why) override
    {
        Note("open " + name);
        if (!opens)
            why = openWhy;
        return opens;
    }
    std::string Address() const override { return "fake-address"; }
    bool TakeName() override
    {
        Note("take");
        if (takes.empty())
            return nameFree;
        const bool taken = takes.front();
        takes.pop_front();
        return taken;
    }
    bool Listen(std::string& why) override
    {
        Note("listen");
        if (!listens)
            why = "no listening here";
        return listens;
    }
    std::unique_ptr<InstanceConnection> Accept() override
    {
        std::unique_lock<std::mutex> lock(mutex_);
        waiting_ = true;
        wake_.notify_all();
        wake_.wait(lock, [&] { return !incoming_.empty() || interrupted_; });
        waiting_ = false;
        if (interrupted_)
            return nullptr;
        std::unique_ptr<FakeConnection> next = std::move(incoming_.front());
        incoming_.pop_front();
        return next;
    }
    void Interrupt() override
    {
        Note("interrupt");
        std::lock_guard<std::mutex> lock(mutex_);
        interrupted_ = true;
        wake_.notify_all();
    }
    void Close() override { Note("close"); }
    Connected Connect(std::unique_ptr<InstanceConnection>& connection, std::uint32_t timeout,
                      std::string& why) override
    {
        Note("connect " + std::to_string(timeout));
        if (attempts.empty())
            return Connected::kNoListener;
        Attempt attempt = std::move(attempts.front());
        attempts.pop_front();
        why = attempt.why;
        if (attempt.connection) {
            attempt.connection->clock = &now;
            connection = std::move(attempt.connection);
        }
        return attempt.result;
    }
    bool CurrentDirectory(std::string& folder) override
    {
        folder = directory;
        return hasDirectory;
    }
    void AllowForeground(unsigned long process) override
    {
        Note("allow " + std::to_string(process));
    }
    bool BringWindowToFront() override
    {
        Note("front");
        return hasWindow;
    }
    std::unique_ptr<InstanceThread> StartThread(InstanceTask& task) override
    {
        if (!threadsStart)
            return nullptr;
        return std::make_unique<Thread>(task);
    }
    std::unique_ptr<InstanceMonitor> NewMonitor() override { return std::make_unique<Monitor>(); }
    std::uint64_t Milliseconds() override { return now; }
    void Pause(std::uint32_t milliseconds) override
    {
        Note("pause " + std::to_string(milliseconds));
        now += milliseconds;
    }

    // A server's side of a connection that sends message, from process peer.
    static std::unique_ptr<FakeConnection> Sending(const std::string& message, unsigned long peer)
    {
        auto connection = std::make_unique<FakeConnection>();
        connection->input = message;
        connection->peer = peer;
        return connection;
    }
    // A client's side of a connection to process peer that answers answer.
    static Attempt Answering(const std::string& answer, unsigned long peer,
                             InstanceIo end = InstanceIo::kBroken)
    {
        Attempt attempt;
        attempt.result = Connected::kYes;
        attempt.connection = std::make_unique<FakeConnection>();
        attempt.connection->input = answer;
        attempt.connection->end = end;
        attempt.connection->peer = peer;
        return attempt;
    }

private:
    class Thread : public InstanceThread {
    public:
        explicit Thread(InstanceTask& task) : thread_([&task] { task.Run(); }) {}
        ~Thread() override { thread_.join(); }

    private:
        std::thread thread_;
    };

    class Monitor : public InstanceMonitor {
    public:
        void Lock() override { mutex_.lock(); }
        void Unlock() override { mutex_.unlock(); }
        void Wait() override
        {
            std::unique_lock<std::mutex> held(mutex_, std::adopt_lock);
            wake_.wait(held);
            held.release();
        }
        void WakeAll() override { wake_.notify_all(); }

    private:
        std::mutex mutex_;
        std::condition_variable wake_;
    };

    void Note(const std::string& event)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        events_.push_back(event);
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::vector<std::string> events_;
    std::deque<std::unique_ptr<FakeConnection>> incoming_;
    bool waiting_ = false;
    bool interrupted_ = false;
};
