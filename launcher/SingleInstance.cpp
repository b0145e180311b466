/*
 * Implements one instance per name: StartSingleInstance reads [Single Instance], opens the channel
 * and calls ClaimOrHandOver, which either takes the name or sends the encoded start to its holder
 * and waits for an acknowledgement, all against one deadline. A start that takes the name gets a
 * FirstInstance, whose Listen thread accepts connections and passes each to Serve, and whose
 * Deliver thread waits for MainStarting to hand it the VM, then attaches and calls the forward
 * method. The two threads share arrivals_, vm_ and the flags stopping_, inVm_, pinned_, ending_
 * and answering_ under monitor_. Stop joins both threads and closes the channel.
 */
#include "launcher/SingleInstance.h"

#include <utility>

#include "launcher/Configuration.h"
#include "launcher/ErrorReport.h"
#include "launcher/Launcher.h"
#include "launcher/Messages.h"
#include "launcher/Trace.h"

// Accepts 1 to kInstanceNameLimit characters from a fixed ASCII set; for example "my.app-1"
// passes, "my app" fails on the space, and a 65-character name fails on its length.
bool IsValidInstanceName(const std::string& name)
{
    if (name.empty() || name.size() > kInstanceNameLimit)
        return false;
    for (const char c : name) {
        // Plain ranges accept only ASCII; a byte above 0x7f, negative as a signed char, falls
        // outside every range and is rejected.
        const bool letterOrDigit =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (!letterOrDigit && c != '.' && c != '_' && c != '-')
            return false;
    }
    return true;
}

namespace {

// Between attempts while a first instance is starting or ending.
constexpr std::uint32_t kRetryPause = 20;

// Texts of the trace.
constexpr const char* kTimeoutText = "5 s";
constexpr const char* kLimitText = "1048576";
// Ties the trace texts to the constants: changing either limit without its text stops the build.
static_assert(kInstanceAnswerTimeout == 5000 && kInstanceMessageLimit == 1048576,
              "the trace's texts follow the limits");

// A process id of 0 is traced as "the first instance" instead of a number.
std::string ProcessText(unsigned long process)
{
    return process ? "process " + std::to_string(process) : std::string("the first instance");
}

}  // namespace

// The message is encoded once, before the loop. A start too long for one message may still take a
// free name, and falls back only when it would have to be sent. One deadline bounds every connect,
// write and read across all retries.
InstanceRole ClaimOrHandOver(InstanceChannel& channel, const ForwardedStart& start, Trace& trace)
{
    std::string message;
    const bool fits = EncodeInstanceMessage(start, message);
    // For example, a clock at 1000 ms gives a deadline of 6000 ms, shared by every pass of the
    // loop.
    const std::uint64_t deadline = channel.Milliseconds() + kInstanceAnswerTimeout;
    for (;;) {
        // Tried first on every pass, so when the holder ends while this start waits, this start
        // takes the name on a later pass.
        if (channel.TakeName()) {
            std::string why;
            if (!channel.Listen(why)) {
                // Closing gives the name up again, so another start can still take it.
                channel.Close();
                trace.Line({"instance: fell back: the name was free but ", channel.Address(),
                            " cannot be listened on (", why, "); running alone"});
                return InstanceRole::kAlone;
            }
            trace.Line({"instance: first instance, listening on ", channel.Address()});
            return InstanceRole::kFirst;
        }
        if (!fits) {
            trace.Line({"instance: fell back: the arguments do not fit in a message of ",
                        kLimitText, " bytes; running alone"});
            return InstanceRole::kAlone;
        }
        const std::uint64_t now = channel.Milliseconds();
        // Checked before connecting, so deadline - now below is positive and at most
        // kInstanceAnswerTimeout, and the cast cannot wrap.
        if (now >= deadline) {
            trace.Line({"instance: fell back: no first instance answered within ", kTimeoutText,
                        "; running alone"});
            return InstanceRole::kAlone;
        }

        std::unique_ptr<InstanceConnection> connection;
        std::string why;
        const InstanceChannel::Connected connected =
            channel.Connect(connection, static_cast<std::uint32_t>(deadline - now), why);
        if (connected == InstanceChannel::Connected::kRefused) {
            trace.Line({"instance: fell back: ", why, "; running alone"});
            return InstanceRole::kAlone;
        }
        if (connected == InstanceChannel::Connected::kNoListener) {
            // The first instance is between taking the name and listening,
            // or ending: it listens soon, or the name comes free.
            channel.Pause(kRetryPause);
            continue;
        }

        const unsigned long process = connection->PeerProcessId();
        const std::string peer = ProcessText(process);
        // Before the message: the first may bring a window forward at once.
        channel.AllowForeground(process);
        // Remaining milliseconds, clamped to 0 once the deadline has passed instead of wrapping
        // the unsigned subtraction; a deadline of 6000 read at 6200 gives 0.
        auto left = [&] {
            const std::uint64_t at = channel.Milliseconds();
            return static_cast<std::uint32_t>(at < deadline ? deadline - at : 0);
        };
        InstanceIo io = connection->Write(message, left());
        std::string answer;
        if (io == InstanceIo::kDone)
            io = connection->Read(kInstanceAnswerSize, answer, left());
        if (io == InstanceIo::kDone && answer == kInstanceAcknowledgement) {
            trace.Line({"instance: forwarded to ", peer});
            return InstanceRole::kHandedOver;
        }
        if (io == InstanceIo::kDone && answer == kInstanceRefusal) {
            trace.Line({"instance: fell back: ", peer, " cannot deliver starts; running alone"});
            return InstanceRole::kAlone;
        }
        // A timeout of the write or the read means the deadline is spent, so a retry could only
        // fall back; it falls back here.
        if (io == InstanceIo::kTimedOut) {
            trace.Line({"instance: fell back: ", peer, " did not acknowledge within ",
                        kTimeoutText, "; running alone"});
            return InstanceRole::kAlone;
        }
        // Closed without an answer: that instance is ending. Its name comes
        // free, or a successor answers.
        trace.Line({"instance: ", peer,
                    io == InstanceIo::kDone ? " answered what is no acknowledgement"
                                            : " closed the connection unanswered"});
        // The next pass tries the name again, then the deadline, before connecting anew.
        channel.Pause(kRetryPause);
    }
}

// monitor_ comes from the channel and may be null; Start returns false in that case.
FirstInstance::FirstInstance(InstanceChannel& channel, Trace& trace, ForwardTarget target)
    : channel_(channel), trace_(trace), target_(std::move(target)), monitor_(channel.NewMonitor())
{
}

FirstInstance::~FirstInstance()
{
    Stop();
}

// started_ is set first, so Stop still joins a listener that started even when the deliverer did
// not. The delivering thread is started only with a target; without one, Serve answers each start
// itself.
bool FirstInstance::Start()
{
    started_ = true;
    if (monitor_) {
        listener_ = channel_.StartThread(listenTask_);
        if (listener_ && target_.IsSet())
            deliverer_ = channel_.StartThread(deliverTask_);
    }
    if (listener_ && (deliverer_ || !target_.IsSet()))
        return true;
    trace_.Line("instance: fell back: no thread to listen or deliver on");
    return false;
}

// Publishing vm_ wakes Deliver, which until now waited even with starts queued.
void FirstInstance::MainStarting(JavaVM* vm)
{
    InstanceLock lock(*monitor_);
    vm_ = vm;
    monitor_->WakeAll();
}

// Returns true at once when it never started or has already stopped. Interrupt makes Accept return
// nothing so Listen ends, and stopping_ wakes Deliver's wait. The snapshot of inVm_ decides
// whether the deliverer can be joined.
bool FirstInstance::Stop()
{
    if (stopped_ || !started_)
        return true;
    channel_.Interrupt();
    bool held = false;
    if (monitor_) {
        InstanceLock lock(*monitor_);
        stopping_ = true;
        held = inVm_;
        monitor_->WakeAll();
    }
    listener_.reset();  // joined: it never enters the VM
    stopped_ = true;
    // A thread in the VM now attached after the VM had stopped waiting for
    // its threads: the VM holds it once it has ended. The channel stays as
    // it is for it; the process ends next and gives the name up.
    if (held) {
        trace_.Line("instance: the delivering thread is held by the ended VM");
        return false;
    }
    // Joined: with stopping_ set and inVm_ false, Deliver returns from its wait.
    deliverer_.reset();
    // Never answered: their senders try again, and become the next first
    // instance.
    for (const Arrival& arrival : arrivals_)
        trace_.Line({"instance: left the start from ", ProcessText(arrival.process),
                     " unanswered: the run has ended"});
    // Destroying each arrival drops its connection unanswered.
    arrivals_.clear();
    channel_.Close();
    trace_.Line("instance: gave up the name");
    return true;
}

void FirstInstance::Listen()
{
    // Ends once Accept returns nothing, after Interrupt or Close.
    while (std::unique_ptr<InstanceConnection> connection = channel_.Accept())
        Serve(std::move(connection));
}

void FirstInstance::TraceTaken(const Arrival& arrival)
{
    trace_.Line({"instance: took over the start from ", ProcessText(arrival.process), " (",
                 std::to_string(arrival.start.arguments.size()), " argument(s))"});
}

// The connection is released whether or not the write succeeded, so an arrival is answered at most
// once; DeliverAttached tests arrival.connection to learn whether it still needs an answer.
bool FirstInstance::Answer(Arrival& arrival, const char* answer)
{
    const bool answered =
        arrival.connection->Write(answer, kInstanceAnswerTimeout) == InstanceIo::kDone;
    arrival.connection.reset();
    if (!answered)
        trace_.Line({"instance: dropped the start from ", ProcessText(arrival.process),
                     ": it could not be answered"});
    return answered;
}

// Checks in order: same user, header, body, decoding. Each failure returns and the connection is
// destroyed unanswered. Without a target the start is answered on this thread; with one it is
// queued, or answered here while the deliverer is pinned.
void FirstInstance::Serve(std::unique_ptr<InstanceConnection> connection)
{
    Arrival arrival;
    arrival.process = connection->PeerProcessId();
    const std::string from = ProcessText(arrival.process);
    if (!connection->PeerIsSameUser()) {
        trace_.Line({"instance: refused a connection from ", from, ": another user's"});
        return;
    }
    std::string header;
    std::string body;
    std::size_t length = 0;
    std::string why;
    InstanceIo io = connection->Read(kInstanceHeaderSize, header, kInstanceAnswerTimeout);
    // A complete but bad header is refused here; an incomplete read falls through to the io check
    // below.
    if (io == InstanceIo::kDone && !ReadInstanceHeader(header, length, why)) {
        trace_.Line({"instance: refused a message from ", from, ": ", why});
        return;
    }
    if (io == InstanceIo::kDone)
        io = connection->Read(length, body, kInstanceAnswerTimeout);
    if (io != InstanceIo::kDone) {
        // Traces, for example, "incomplete after 5 s" or "cut short".
        trace_.Line({"instance: refused a message from ", from, ": ",
                     io == InstanceIo::kTimedOut ? "incomplete after " : "cut short",
                     io == InstanceIo::kTimedOut ? kTimeoutText : ""});
        return;
    }
    if (!DecodeInstanceBody(body, arrival.start, why)) {
        trace_.Line({"instance: refused a message from ", from, ": ", why});
        return;
    }
    arrival.connection = std::move(connection);

    if (!target_.IsSet()) {
        if (!Answer(arrival, kInstanceAcknowledgement))
            return;
        TraceTaken(arrival);
        trace_.Line(channel_.BringWindowToFront() ? "instance: brought the main window to the front"
                                                  : "instance: no window to bring to the front");
        return;
    }

    {
        InstanceLock lock(*monitor_);
        // DeliverAttached saw the VM ending; the dropped connection makes the sender retry.
        if (ending_) {
            trace_.Line({"instance: left the start from ", from, " unanswered: the VM is ending"});
            return;
        }
        // Queued unanswered: the delivering thread answers it once attached and sure the VM is not
        // ending.
        if (!pinned_) {
            arrivals_.push_back(std::move(arrival));
            monitor_->WakeAll();
            return;
        }
        // The delivering thread holds the VM and delivers whatever is queued
        // before it lets go (it waits for this answer): the start is certain
        // to arrive, so it is answered now.
        ++answering_;
    }
    // Answered outside the lock so a slow write does not hold up the delivering thread, which
    // waits while answering_ is above 0. The arrival is queued with its connection already
    // released, so it is invoked without a second answer.
    const bool answered = Answer(arrival, kInstanceAcknowledgement);
    if (answered)
        TraceTaken(arrival);
    InstanceLock lock(*monitor_);
    --answering_;
    if (answered)
        arrivals_.push_back(std::move(arrival));
    monitor_->WakeAll();
}

// Each round attaches once. Clearing pinned_ afterwards makes Serve queue, not answer, until the
// next stay is pinned.
void FirstInstance::Deliver()
{
    for (;;) {
        JavaVM* vm = nullptr;
        {
            InstanceLock lock(*monitor_);
            while (!stopping_ && (!vm_ || arrivals_.empty()))
                monitor_->Wait();
            if (stopping_)
                return;
            vm = vm_;
            inVm_ = true;
        }
        const bool goOn = DeliverAttached(vm);
        {
            InstanceLock lock(*monitor_);
            inVm_ = false;
            pinned_ = false;
        }
        if (!goOn)
            return;
    }
}

bool FirstInstance::DeliverAttached(JavaVM* vm)
{
    VmAttachment attachment(vm);
    JNIEnv* env = attachment.Env();
    // Interrupt stops further connections, and ending_ turns away any that Serve has already read.
    if (!env || VmIsEnding(env)) {
        // Left unanswered, they are tried again: the senders become the
        // next first instance once this process has given the name up.
        channel_.Interrupt();
        InstanceLock lock(*monitor_);
        ending_ = true;
        for (const Arrival& arrival : arrivals_)
            trace_.Line({"instance: left the start from ", ProcessText(arrival.process),
                         " unanswered: the VM is ending"});
        arrivals_.clear();
        return false;
    }

    ForwardMethod method;
    // Every queued start is refused. Returning true keeps the thread: Find is tried again on the
    // next round, when a later start arrives.
    if (!method.Find(env, target_)) {
        std::vector<Arrival> refused;
        {
            InstanceLock lock(*monitor_);
            refused.swap(arrivals_);
        }
        for (Arrival& arrival : refused) {
            trace_.Line({"instance: refused the start from ", ProcessText(arrival.process),
                         ": no method ", target_.text, kForwardSignature});
            if (arrival.connection)
                Answer(arrival, kInstanceRefusal);
        }
        return true;
    }

    for (;;) {
        std::vector<Arrival> batch;
        {
            InstanceLock lock(*monitor_);
            // Waits while the listener is answering a start, so that start is delivered in this
            // stay instead of being left queued.
            while (arrivals_.empty() && answering_ > 0)
                monitor_->Wait();
            // pinned_ is true only with work in hand; once the queue is empty with nothing being
            // answered, the loop ends and later starts wait for the next round.
            pinned_ = !arrivals_.empty();
            if (!pinned_)
                break;
            batch.swap(arrivals_);
        }
        for (Arrival& arrival : batch) {
            const std::string from = ProcessText(arrival.process);
            // A connection still held means the start was queued before pinning; it is answered
            // now. A failed answer skips the call, and its sender tries again.
            if (arrival.connection) {
                if (!Answer(arrival, kInstanceAcknowledgement))
                    continue;
                TraceTaken(arrival);
            }
            switch (method.Invoke(env, arrival.start)) {
            case ForwardMethod::Call::kReturned:
                trace_.Line({"instance: delivered the start from ", from, " to ", target_.text});
                break;
            case ForwardMethod::Call::kThrew:
                trace_.Line({"instance: ", target_.text, " threw an exception for the start from ",
                             from});
                break;
            case ForwardMethod::Call::kNotMade:
                trace_.Line({"instance: not delivered: the start from ", from,
                             " (its strings could not be made)"});
                break;
            }
        }
    }
    method.Release(env);
    return true;
}

SingleInstanceStep StartSingleInstance(Launcher& launcher)
{
    Platform& platform = launcher.platform;
    // Quietly: the steps after this one report a configuration file that
    // cannot be found, as they do without single instance.
    std::string modulePath;
    std::string iniPath;
    long error = 0;
    // Fails quietly: the later steps report a configuration file that cannot be found.
    if (!platform.ModulePath(modulePath, error) || !platform.ConfigurationPath(modulePath, iniPath))
        return SingleInstanceStep::kGoOn;
    const std::string name =
        ReadIniString(platform, iniPath, Ini::kSingleInstance, Ini::kInstanceName);
    // An empty name leaves single instance off.
    if (name.empty())
        return SingleInstanceStep::kGoOn;
    const std::string forward =
        ReadIniString(platform, iniPath, Ini::kSingleInstance, Ini::kForwardTo);
    Trace& trace = launcher.trace;
    trace.Line({"config: [", Ini::kSingleInstance, "] ", Ini::kInstanceName, "=", name});
    trace.Line({"config: [", Ini::kSingleInstance, "] ", Ini::kForwardTo, "=", forward});

    // Checked after tracing, so a bad value still appears in the trace.
    if (!IsValidInstanceName(name)) {
        ReportErrorText(platform, launcher.messageOwner, Messages::kBadInstanceName, name);
        return SingleInstanceStep::kFailed;
    }
    ForwardTarget target;
    if (!forward.empty() && !ParseForwardTarget(forward, target)) {
        ReportErrorText(platform, launcher.messageOwner, Messages::kBadForwardTo, forward);
        return SingleInstanceStep::kFailed;
    }
    if (!launcher.instanceChannel) {
        trace.Line("instance: fell back: not available on this system; running alone");
        return SingleInstanceStep::kGoOn;
    }
    InstanceChannel& channel = *launcher.instanceChannel;
    std::string why;
    if (!channel.Open(name, why)) {
        trace.Line({"instance: fell back: ", why, "; running as if single instance were off"});
        return SingleInstanceStep::kGoOn;
    }

    ForwardedStart start;
    start.arguments = launcher.arguments;
    // A start whose working directory is unknown is still sent.
    if (!channel.CurrentDirectory(start.workingDirectory))
        trace.Line("instance: the working directory is unknown; it is sent empty");
    switch (ClaimOrHandOver(channel, start, trace)) {
    case InstanceRole::kHandedOver:
        return SingleInstanceStep::kHandedOver;
    case InstanceRole::kAlone:
        return SingleInstanceStep::kGoOn;
    case InstanceRole::kFirst:
        break;
    }
    // When Start fails, the reset runs the destructor, whose Stop closes the channel and gives the
    // name up.
    launcher.firstInstance = std::make_unique<FirstInstance>(channel, trace, target);
    if (!launcher.firstInstance->Start())
        launcher.firstInstance.reset();  // gives the name up: later starts run alone
    return SingleInstanceStep::kGoOn;
}
