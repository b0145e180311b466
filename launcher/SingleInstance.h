#pragma once
#include <jni.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "jvm/ForwardTo.h"
#include "launcher/InstanceChannel.h"
#include "launcher/InstanceMessage.h"

class Launcher;
class Trace;

// One instance per user: with [Single Instance] "Name" set, the first start
// of an application takes that name and listens; a later start of the same
// user (and logon session, or display) hands its arguments and working
// directory to it and ends, without a splash, a VM or a message. The first
// calls "Forward To" with each start once its main has been called, or,
// without it, brings its window to the front.

// At most this many letters, digits, '.', '_' and '-'.
constexpr std::size_t kInstanceNameLimit = 64;
// How long a second start waits for the first to take its start over; a
// first instance's wait for a message's bytes, likewise.
constexpr std::uint32_t kInstanceAnswerTimeout = 5000;

bool IsValidInstanceName(const std::string& name);

// How a start goes on after it looked for a first instance.
enum class InstanceRole {
    kAlone,       // runs as if single instance were off
    kFirst,       // holds the name and listens
    kHandedOver,  // the first instance took the start over
};

// Takes the name, or hands the start to the process that holds it, within
// kInstanceAnswerTimeout. Whatever cannot be settled in that time (no
// answer, a channel that is not the user's, a start too long for one
// message) falls back to running alone, never to dropping the start. Says
// which in the trace.
InstanceRole ClaimOrHandOver(InstanceChannel& channel, const ForwardedStart& start, Trace& trace);

// The first instance: listens on its own thread and delivers on another.
//
// A start is answered only when its delivery is certain: by the delivering
// thread once it is attached to the VM (as a thread the VM waits for) and
// has seen that the VM is not ending, or at once while it is so attached.
// Starts that come before main is called wait unanswered until then; a
// start that comes while the VM ends is never answered, so its sender
// tries again and becomes the next first instance. Without "Forward To" a
// start is answered at once and the window brought forward.
class FirstInstance {
public:
    FirstInstance(InstanceChannel& channel, Trace& trace, ForwardTarget target);
    // Stop must have returned true, or Start never been called.
    ~FirstInstance();
    FirstInstance(const FirstInstance&) = delete;
    FirstInstance& operator=(const FirstInstance&) = delete;

    // Starts both threads; false when they cannot be had.
    bool Start();
    // main is being called in this VM: starts are delivered from now on,
    // those that came earlier first.
    void MainStarting(JavaVM* vm);
    // After the VM has ended: stops listening, ends both threads and gives
    // the name up. False when the delivering thread came into the VM as it
    // ended and is held there for good: it is left to end with the process,
    // and this object must be left to it.
    bool Stop();

private:
    class Task : public InstanceTask {
    public:
        Task(FirstInstance& owner, void (FirstInstance::*work)()) : owner_(owner), work_(work) {}
        void Run() override { (owner_.*work_)(); }

    private:
        FirstInstance& owner_;
        void (FirstInstance::*work_)();
    };

    // A start taken from a connection; the connection is kept until the
    // start is answered.
    struct Arrival {
        unsigned long process = 0;
        ForwardedStart start;
        std::unique_ptr<InstanceConnection> connection;
    };

    void Listen();
    void Serve(std::unique_ptr<InstanceConnection> connection);
    void Deliver();
    // One stay in the VM; false when the VM is ending or gone.
    bool DeliverAttached(JavaVM* vm);
    bool Answer(Arrival& arrival, const char* answer);
    void TraceTaken(const Arrival& arrival);

    InstanceChannel& channel_;
    Trace& trace_;
    const ForwardTarget target_;
    std::unique_ptr<InstanceMonitor> monitor_;
    // Guarded by monitor_.
    std::vector<Arrival> arrivals_;
    JavaVM* vm_ = nullptr;
    bool stopping_ = false;
    bool inVm_ = false;     // the delivering thread is (about to be) attached
    bool pinned_ = false;   // ... and has seen the VM is not ending
    bool ending_ = false;   // the VM is ending: nothing more is taken
    int answering_ = 0;     // the listener answers a start while pinned

    Task listenTask_{*this, &FirstInstance::Listen};
    Task deliverTask_{*this, &FirstInstance::Deliver};
    std::unique_ptr<InstanceThread> listener_;
    std::unique_ptr<InstanceThread> deliverer_;
    bool started_ = false;
    bool stopped_ = false;
};

// The run sequence's step, before the splash: reads [Single Instance] and
// claims the name or hands the start over.
enum class SingleInstanceStep {
    kGoOn,        // no name configured, first instance, or running alone
    kHandedOver,  // end the run with 0
    kFailed,      // a bad value, shown; end the run with -1
};
SingleInstanceStep StartSingleInstance(Launcher& launcher);
