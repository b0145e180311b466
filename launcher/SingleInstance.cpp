#include "launcher/SingleInstance.h"

#include <utility>

#include "launcher/Configuration.h"
#include "launcher/ErrorReport.h"
#include "launcher/Launcher.h"
#include "launcher/Messages.h"
#include "launcher/Trace.h"

bool IsValidInstanceName(const std::string& name)
{
    if (name.empty() || name.size() > kInstanceNameLimit)
        return false;
    for (const char c : name) {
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

std::string ProcessText(unsigned long process)
{
    return process ? "process " + std::to_string(process) : std::string("the first instance");
}

}  // namespace

InstanceRole ClaimOrHandOver(InstanceChannel& channel, const ForwardedStart& start, Trace& trace)
{
    std::string message;
    const bool fits = EncodeInstanceMessage(start, message);
    const std::uint64_t deadline = channel.Milliseconds() + kInstanceAnswerTimeout;
    for (;;) {
        if (channel.TakeName()) {
            std::string why;
            if (!channel.Listen(why)) {
                channel.Close();
                trace.Line("instance: fell back: the name was free but " + channel.Address() +
                           " cannot be listened on (" + why + "); running alone");
                return InstanceRole::kAlone;
            }
            trace.Line("instance: first instance, listening on " + channel.Address());
            return InstanceRole::kFirst;
        }
        if (!fits) {
            trace.Line("instance: fell back: the arguments do not fit in a message of " +
                       std::to_string(kInstanceMessageLimit) + " bytes; running alone");
            return InstanceRole::kAlone;
        }
        const std::uint64_t now = channel.Milliseconds();
        if (now >= deadline) {
            trace.Line("instance: fell back: no first instance answered within " +
                       std::to_string(kInstanceAnswerTimeout / 1000) + " s; running alone");
            return InstanceRole::kAlone;
        }

        std::unique_ptr<InstanceConnection> connection;
        std::string why;
        const InstanceChannel::Connected connected =
            channel.Connect(connection, static_cast<std::uint32_t>(deadline - now), why);
        if (connected == InstanceChannel::Connected::kRefused) {
            trace.Line("instance: fell back: " + why + "; running alone");
            return InstanceRole::kAlone;
        }
        if (connected == InstanceChannel::Connected::kNoListener) {
            // The first instance is between taking the name and listening,
            // or ending: it listens soon, or the name comes free.
            channel.Pause(kRetryPause);
            continue;
        }

        const unsigned long process = connection->PeerProcessId();
        // Before the message: the first may bring a window forward at once.
        channel.AllowForeground(process);
        auto left = [&] {
            const std::uint64_t at = channel.Milliseconds();
            return static_cast<std::uint32_t>(at < deadline ? deadline - at : 0);
        };
        InstanceIo io = connection->Write(message, left());
        std::string answer;
        if (io == InstanceIo::kDone)
            io = connection->Read(kInstanceAcknowledgementSize, answer, left());
        if (io == InstanceIo::kDone && answer == kInstanceAcknowledgement) {
            trace.Line("instance: forwarded to " + ProcessText(process));
            return InstanceRole::kHandedOver;
        }
        if (io == InstanceIo::kTimedOut) {
            trace.Line("instance: fell back: " + ProcessText(process) +
                       " did not acknowledge within " +
                       std::to_string(kInstanceAnswerTimeout / 1000) + " s; running alone");
            return InstanceRole::kAlone;
        }
        // Closed without an answer: that instance is ending. Its name comes
        // free, or a successor answers.
        trace.Line("instance: " + ProcessText(process) +
                   (io == InstanceIo::kDone ? " answered what is no acknowledgement"
                                            : " closed the connection unanswered"));
        channel.Pause(kRetryPause);
    }
}

FirstInstance::FirstInstance(InstanceChannel& channel, Trace& trace, ForwardTarget target)
    : channel_(channel), trace_(trace), target_(std::move(target)), monitor_(channel.NewMonitor())
{
}

FirstInstance::~FirstInstance()
{
    Stop();
}

bool FirstInstance::Start()
{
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

void FirstInstance::MainStarting(JavaVM* vm)
{
    if (!monitor_)
        return;
    InstanceLock lock(*monitor_);
    vm_ = vm;
    monitor_->WakeAll();
}

void FirstInstance::Stop()
{
    channel_.Interrupt();
    if (monitor_) {
        InstanceLock lock(*monitor_);
        stopping_ = true;
        monitor_->WakeAll();
    }
    // Joined: nothing uses the channel after this.
    listener_.reset();
    deliverer_.reset();
    for (const QueuedStart& queued : queue_)
        trace_.Line("instance: not delivered: the start from " + ProcessText(queued.process) +
                    ", the run has ended");
    queue_.clear();
    channel_.Close();
    trace_.Line("instance: gave up the name");
}

void FirstInstance::Listen()
{
    while (std::unique_ptr<InstanceConnection> connection = channel_.Accept())
        Serve(*connection);
}

void FirstInstance::Serve(InstanceConnection& connection)
{
    const unsigned long process = connection.PeerProcessId();
    const std::string from = ProcessText(process);
    if (!connection.PeerIsSameUser()) {
        trace_.Line("instance: refused a connection from " + from + ": another user's");
        return;
    }
    std::string header;
    std::string body;
    std::size_t length = 0;
    std::string why;
    InstanceIo io = connection.Read(kInstanceHeaderSize, header, kInstanceAnswerTimeout);
    if (io == InstanceIo::kDone && !ReadInstanceHeader(header, length, why)) {
        trace_.Line("instance: refused a message from " + from + ": " + why);
        return;
    }
    if (io == InstanceIo::kDone)
        io = connection.Read(length, body, kInstanceAnswerTimeout);
    if (io != InstanceIo::kDone) {
        trace_.Line("instance: refused a message from " + from + ": " +
                    (io == InstanceIo::kTimedOut ? "incomplete after " +
                                                       std::to_string(kInstanceAnswerTimeout / 1000) + " s"
                                                 : std::string("cut short")));
        return;
    }
    QueuedStart queued;
    queued.process = process;
    if (!DecodeInstanceBody(body, queued.start, why)) {
        trace_.Line("instance: refused a message from " + from + ": " + why);
        return;
    }
    // Answered before it is queued: a start whose sender has given up (and
    // runs alone) must not be delivered as well.
    if (connection.Write(kInstanceAcknowledgement, kInstanceAnswerTimeout) != InstanceIo::kDone) {
        trace_.Line("instance: dropped the start from " + from + ": it could not be answered");
        return;
    }
    trace_.Line("instance: took over the start from " + from + " (" +
                std::to_string(queued.start.arguments.size()) + " argument(s))");
    if (target_.IsSet()) {
        InstanceLock lock(*monitor_);
        queue_.push_back(std::move(queued));
        monitor_->WakeAll();
    } else if (channel_.BringWindowToFront()) {
        trace_.Line("instance: brought the main window to the front");
    } else {
        trace_.Line("instance: no window to bring to the front");
    }
}

void FirstInstance::Deliver()
{
    for (;;) {
        std::vector<QueuedStart> batch;
        JavaVM* vm = nullptr;
        {
            InstanceLock lock(*monitor_);
            while (!stopping_ && (!vm_ || queue_.empty()))
                monitor_->Wait();
            if (stopping_)
                return;
            batch.swap(queue_);
            vm = vm_;
        }
        DeliverForwardedStarts(vm, target_, batch, trace_);
    }
}

SingleInstanceStep StartSingleInstance(Launcher& launcher)
{
    Platform& platform = launcher.platform;
    // Quietly: the steps after this one report a configuration file that
    // cannot be found, as they do without single instance.
    std::string modulePath;
    std::string iniPath;
    long error = 0;
    if (!platform.ModulePath(modulePath, error) || !platform.ConfigurationPath(modulePath, iniPath))
        return SingleInstanceStep::kGoOn;
    const std::string name =
        ReadIniString(platform, iniPath, Ini::kSingleInstance, Ini::kInstanceName);
    if (name.empty())
        return SingleInstanceStep::kGoOn;
    const std::string forward =
        ReadIniString(platform, iniPath, Ini::kSingleInstance, Ini::kForwardTo);
    Trace& trace = launcher.trace;
    trace.Line(std::string("config: [") + Ini::kSingleInstance + "] " + Ini::kInstanceName + "=" +
               name);
    trace.Line(std::string("config: [") + Ini::kSingleInstance + "] " + Ini::kForwardTo + "=" +
               forward);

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
        trace.Line("instance: fell back: " + why + "; running as if single instance were off");
        return SingleInstanceStep::kGoOn;
    }

    ForwardedStart start;
    start.arguments = launcher.arguments;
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
    launcher.firstInstance = std::make_unique<FirstInstance>(channel, trace, target);
    if (!launcher.firstInstance->Start())
        launcher.firstInstance.reset();  // gives the name up: later starts run alone
    return SingleInstanceStep::kGoOn;
}
