// Forwarded starts delivered into the fake VM (FakeJvm.h) over the fake
// channel (FakeInstanceChannel.h), both test doubles: the delivering thread
// attaches, finds the method, calls it once per start in order with the
// strings made as main's are, survives what the method throws, detaches,
// and leaves no reference behind. The real JVM has its own test on Linux.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "FakeInstanceChannel.h"
#include "FakeJvm.h"
#include "FakePlatform.h"
#include "HexBytes.h"
#include "jvm/ForwardTo.h"
#include "launcher/Launcher.h"
#include "launcher/SingleInstance.h"
#include "launcher/Trace.h"

namespace {

// Tracing() points Trace::kVariable at this path, and TraceText() reads what the platform appended
// to it, so every trace line checked below comes from here.
const char* const kTraceFile = "C:\\trace.txt";

// Keeps the recorded order and matches on the first prefix.size() characters only, so "forward"
// also takes in "forwardarg" and "forwardcwd" (and "attach" would take in "attachdaemon"); the
// tests rely on this to compare a start's whole sequence at once.
std::vector<std::string> EventsStartingWith(const std::string& prefix)
{
    std::vector<std::string> found;
    for (const std::string& event : fakejvm::Events()) {
        if (event.compare(0, prefix.size(), prefix) == 0)
            found.push_back(event);
    }
    return found;
}

// The events a call of the method records for one start.
std::vector<std::string> ForwardEvents(const ForwardedStart& start)
{
    // The target com.example.Main.open is recorded in JNI form, slashes for dots. One forwardarg
    // follows per argument, and forwardcwd comes last. For the second start, with no arguments,
    // only the forward line and the forwardcwd line are expected.
    std::vector<std::string> events = {"forward com/example/Main open"};
    for (const std::string& argument : start.arguments)
        events.push_back("forwardarg " + testsupport::HexBytes(argument));
    events.push_back("forwardcwd " + testsupport::HexBytes(start.workingDirectory));
    return events;
}

// One start as a sender process sends it; process is the number the trace quotes as "from process
// N".
struct Sent {
    unsigned long process;
    ForwardedStart start;
};

// Three starts: arguments with a space; none at all with an empty directory; and bytes above 0x7F
// with quotes. Because the expected events are hex of these exact bytes, any change in the strings
// the method receives shows up.
const std::vector<Sent> kStarts = {
    {11, {{"report.txt", "two words"}, "C:\\Users\\ann"}},
    {12, {{}, ""}},
    {13, {{"caf\xe9", "\"quoted\""}, "D:\\\xe9t\xe9"}},
};

// Concatenates the per-start expectations in send order, so one comparison also proves that each
// start was called exactly once and in order.
std::vector<std::string> ForwardEventsOf(const std::vector<Sent>& starts)
{
    std::vector<std::string> events;
    for (const Sent& sent : starts) {
        const std::vector<std::string> one = ForwardEvents(sent.start);
        events.insert(events.end(), one.begin(), one.end());
    }
    return events;
}

// Waits (at most 20 s) until the fake VM has recorded that many events
// starting with prefix.
bool WaitForEvents(const std::string& prefix, std::size_t count)
{
    // Polls every 5 ms and gives up with false at the deadline, so the caller's assertion fails
    // instead of the test hanging.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (EventsStartingWith(prefix).size() < count) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// A platform whose trace goes to its files.
FakePlatform Tracing()
{
    FakePlatform platform;
    platform.environment[Trace::kVariable] = kTraceFile;
    return platform;
}

// Each test gets a fresh traced platform and the parsed target; vm and env belong to the fake VM
// that CreateVm makes.
class Forwarding : public ::testing::Test {
protected:
    // An assertion failure in SetUp skips the test body, so no test runs with an unparsed target.
    void SetUp() override { ASSERT_TRUE(ParseForwardTarget("com.example.Main.open", target)); }

    // A fake VM created on this thread, as the launcher's main thread does.
    void CreateVm(const std::string& failure = "")
    {
        fakejvm::Settings settings;
        if (!failure.empty()) {
            ASSERT_TRUE(fakejvm::ParseFailure(failure, settings));
        }
        // Reset discards the previous fake VM, its events and its counts, which lets the
        // table-driven test call CreateVm once per case.
        fakejvm::Reset(settings);
        // Version, zero options, no option array, ignoreUnrecognized false: the fake records this
        // as "create version=0x00010002 ignoreUnrecognized=0 nOptions=0".
        JavaVMInitArgs args = {JNI_VERSION_1_2, 0, nullptr, JNI_FALSE};
        ASSERT_EQ(fakejvm::CreateJavaVM(&vm, reinterpret_cast<void**>(&env), &args), JNI_OK);
    }

    // Runs work on a thread of its own, as the first instance delivers.
    template <typename Work>
    void OnAnotherThread(Work work)
    {
        // Joining before returning means all the thread's events are recorded before the test
        // reads them. Being a different thread from the creating one, it must really attach.
        std::thread(work).join();
    }

    // Each start arrives on a connection of its own; their answers.
    std::vector<std::shared_ptr<Written>> Send(FakeInstanceChannel& channel,
                                                   const std::vector<Sent>& starts)
    {
        // Keeping each connection's written buffer lets the test read the answer after the channel
        // has taken the connection. An answer may still be empty when WaitUntilServed returns.
        std::vector<std::shared_ptr<Written>> answers;
        for (const Sent& sent : starts) {
            std::string message;
            EXPECT_TRUE(EncodeInstanceMessage(sent.start, message));
            auto connection = FakeInstanceChannel::Sending(message, sent.process);
            answers.push_back(connection->written);
            channel.Incoming(std::move(connection));
        }
        channel.WaitUntilServed();
        return answers;
    }

    // operator[] yields an empty string when nothing was traced, so find() then fails the
    // expectation rather than crashing.
    std::string TraceText() { return platform.appendedFiles[kTraceFile]; }

    FakePlatform platform = Tracing();
    // Declared after platform, so platform is built first and trace refers to an initialised
    // object; swapping the two would break that.
    Trace trace{platform};
    ForwardTarget target;
    JavaVM* vm = nullptr;
    JNIEnv* env = nullptr;
};

TEST_F(Forwarding, EachStartIsOneCallOnAnAttachedThreadThatLeavesNothingBehind)
{
    CreateVm();
    OnAnotherThread([&] {
        VmAttachment attachment(vm);
        ASSERT_TRUE(attachment.Env());
        EXPECT_FALSE(VmIsEnding(attachment.Env()));
        ForwardMethod method;
        ASSERT_TRUE(method.Find(attachment.Env(), target));
        for (const Sent& sent : kStarts)
            EXPECT_EQ(method.Invoke(attachment.Env(), sent.start), ForwardMethod::Call::kReturned);
        method.Release(attachment.Env());
    });
    // The attaching thread names itself "Forward To", and exactly one attach is expected for all
    // three starts.
    EXPECT_EQ(EventsStartingWith("attach"), std::vector<std::string>{"attach Forward To"});
    EXPECT_EQ(EventsStartingWith("method open"),
              std::vector<std::string>{"method open ([Ljava/lang/String;Ljava/lang/String;)V"});
    EXPECT_EQ(EventsStartingWith("forward"), ForwardEventsOf(kStarts));
    // One shutdown hook is added before the calls and removed after them, in that order.
    EXPECT_EQ(EventsStartingWith("shutdownhook"),
              (std::vector<std::string>{"shutdownhook add", "shutdownhook remove"}));
    EXPECT_EQ(EventsStartingWith("detach").size(), 1u);
    // Called only after the worker has detached, because the fake's DestroyJavaVM waits while a
    // non-daemon thread is attached; "leaks" is recorded during destruction.
    vm->DestroyJavaVM();
    EXPECT_EQ(EventsStartingWith("leaks"), std::vector<std::string>{"leaks 0"});
    EXPECT_TRUE(EventsStartingWith("misuse").empty());
}

TEST_F(Forwarding, EachFailureOfTheCallsIsDescribedAndLeavesNoExceptionPending)
{
    // Each row gives the step that fails, then whether attach yields an env, whether VmIsEnding
    // reports true, whether Find succeeds, and Invoke's result. "newobject:1" fails only the first
    // NewObject, and a failing FindClass also makes VmIsEnding true.
    const struct {
        const char* failure;
        bool attached;
        bool ending;
        bool found;
        ForwardMethod::Call call;
    } cases[] = {
        {"forwardthrow", true, false, true, ForwardMethod::Call::kThrew},
        {"newobject:1", true, false, true, ForwardMethod::Call::kNotMade},
        {"newobjectarray", true, false, true, ForwardMethod::Call::kNotMade},
        {"noforward", true, false, false, ForwardMethod::Call::kNotMade},
        {"findclass", true, true, false, ForwardMethod::Call::kNotMade},
        {"shutdown", true, true, true, ForwardMethod::Call::kReturned},
        {"attach", false, true, false, ForwardMethod::Call::kNotMade},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.failure);
        CreateVm(c.failure);
        OnAnotherThread([&] {
            VmAttachment attachment(vm);
            ASSERT_EQ(attachment.Env() != nullptr, c.attached);
            if (!c.attached)
                return;
            JNIEnv* threadEnv = attachment.Env();
            EXPECT_EQ(VmIsEnding(threadEnv), c.ending);
            ForwardMethod method;
            ASSERT_EQ(method.Find(threadEnv, target), c.found);
            if (c.found) {
                EXPECT_EQ(method.Invoke(threadEnv, kStarts[0].start), c.call);
                method.Release(threadEnv);
            }
            // Every path, failing or not, must leave no exception pending when the thread is done
            // with the VM.
            EXPECT_FALSE(fakejvm::CurrentCounts().exceptionPending);
        });
        // Checked per case, because the next CreateVm resets the events.
        EXPECT_TRUE(EventsStartingWith("misuse").empty());
    }
}

// --- The first instance's delivery ------------------------------------------------

TEST_F(Forwarding, StartsAreAnsweredOnlyOnceMainIsCalledAndArriveInOrder)
{
    CreateVm();
    FakeInstanceChannel channel;
    FirstInstance first(channel, trace, target);
    ASSERT_TRUE(first.Start());
    const auto answers = Send(channel, kStarts);
    // Nothing is promised before the VM can keep it.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    for (const auto& answer : answers)
        EXPECT_EQ(answer->Text(), "");
    EXPECT_TRUE(EventsStartingWith("attach").empty());

    // Handing over the VM is what lets the delivering thread attach and make the queued calls.
    first.MainStarting(vm);
    // forwardcwd is each start's last event, so three of them mean all three calls have finished.
    ASSERT_TRUE(WaitForEvents("forwardcwd", kStarts.size()));
    // The VM ends (waiting for a delivery under way) before the first
    // instance stops.
    vm->DestroyJavaVM();
    EXPECT_TRUE(first.Stop());
    for (const auto& answer : answers)
        EXPECT_EQ(answer->Text(), "JLOK");
    EXPECT_EQ(EventsStartingWith("forward"), ForwardEventsOf(kStarts));
    EXPECT_TRUE(EventsStartingWith("misuse").empty());
    EXPECT_EQ(EventsStartingWith("leaks"), std::vector<std::string>{"leaks 0"});
    // The trace names the last start's process, which shows delivery reached the end of the queue.
    EXPECT_NE(TraceText().find("instance: delivered the start from process 13 to "
                               "com.example.Main.open\n"),
              std::string::npos);
}

// Holds the delivering thread inside its first call of the method until
// released, as a method that takes its time does.
std::atomic<bool> g_inForward{false};
std::atomic<bool> g_releaseForward{false};
// Installed as the event sink, this runs on the thread that records the line. It blocks only the
// first line beginning "forward " (the space excludes forwardarg and forwardcwd); exchange lets
// exactly one caller wait, and later lines pass straight through.
void HoldFirstForward(const std::string& line)
{
    if (line.rfind("forward ", 0) != 0 || g_inForward.exchange(true))
        return;
    while (!g_releaseForward)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

TEST_F(Forwarding, WhileTheVmIsHeldForADeliveryNewStartsAreAnsweredAtOnce)
{
    CreateVm();
    g_inForward = false;
    g_releaseForward = false;
    fakejvm::SetEventSink(&HoldFirstForward);
    FakeInstanceChannel channel;
    FirstInstance first(channel, trace, target);
    ASSERT_TRUE(first.Start());
    first.MainStarting(vm);
    const auto firstAnswer = Send(channel, {kStarts[0]});
    // Waits until the delivering thread is stuck inside its first call before sending more.
    while (!g_inForward)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // The first start's call is under way: the next one is answered by the
    // listener, without waiting for that call.
    const auto laterAnswers = Send(channel, {kStarts[1], kStarts[2]});
    EXPECT_EQ(laterAnswers[0]->Text(), "JLOK");
    EXPECT_EQ(laterAnswers[1]->Text(), "JLOK");
    // Releasing lets the held call finish, and the two later starts are then delivered on the same
    // attachment.
    g_releaseForward = true;
    ASSERT_TRUE(WaitForEvents("forwardcwd", kStarts.size()));
    vm->DestroyJavaVM();
    EXPECT_TRUE(first.Stop());
    // Removed before the next test, so its first forward event is not held.
    fakejvm::SetEventSink(nullptr);
    EXPECT_EQ(firstAnswer[0]->Text(), "JLOK");
    EXPECT_EQ(EventsStartingWith("forward"), ForwardEventsOf(kStarts));
    // Attached once: the later starts went in before the thread let go.
    EXPECT_EQ(EventsStartingWith("attach").size(), 1u);
    EXPECT_TRUE(EventsStartingWith("misuse").empty());
}

TEST_F(Forwarding, AnEndingVmAnswersNothingAndStopsListening)
{
    // The VM's Runtime refuses hooks: it is ending (System.exit under way).
    CreateVm("shutdown");
    FakeInstanceChannel channel;
    FirstInstance first(channel, trace, target);
    ASSERT_TRUE(first.Start());
    first.MainStarting(vm);
    const auto answers = Send(channel, {kStarts[0]});
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Polls for the channel's "interrupt", the first instance's reaction to an ending VM, with the
    // same 20 s limit; the expectation after the loop reports a timeout.
    while (!channel.Has("interrupt") && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_TRUE(channel.Has("interrupt"));
    vm->DestroyJavaVM();
    EXPECT_TRUE(first.Stop());
    // Unanswered, its sender tries again and becomes the next first instance.
    EXPECT_EQ(answers[0]->Text(), "");
    EXPECT_TRUE(EventsStartingWith("forward").empty());
    EXPECT_NE(TraceText().find("instance: left the start from process 11 unanswered: the VM is "
                               "ending\n"),
              std::string::npos);
    EXPECT_TRUE(EventsStartingWith("misuse").empty());
}

TEST_F(Forwarding, WithoutTheMethodEachStartIsRefusedSoThatItRunsOnItsOwn)
{
    CreateVm("noforward");
    FakeInstanceChannel channel;
    FirstInstance first(channel, trace, target);
    ASSERT_TRUE(first.Start());
    first.MainStarting(vm);
    const auto answers = Send(channel, {kStarts[0]});
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Polls until the refusal is written, since delivery runs on another thread.
    while (answers[0]->Text().empty() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    vm->DestroyJavaVM();
    EXPECT_TRUE(first.Stop());
    EXPECT_EQ(answers[0]->Text(), "JLNO");
    // The missing method's exception is described exactly once before the start is refused.
    EXPECT_EQ(fakejvm::CurrentCounts().describes, 1);
    EXPECT_NE(TraceText().find("instance: refused the start from process 11: no method "
                               "com.example.Main.open([Ljava/lang/String;Ljava/lang/String;)V\n"),
              std::string::npos);
}

TEST_F(Forwarding, StartsLeftWhenTheRunEndsAreNeverAnswered)
{
    CreateVm();
    FakeInstanceChannel channel;
    FirstInstance first(channel, trace, target);
    ASSERT_TRUE(first.Start());
    const auto answers = Send(channel, {kStarts[0]});
    // Stop without MainStarting: the queued start is dropped unanswered and nothing attaches.
    EXPECT_TRUE(first.Stop());  // main was never called
    EXPECT_EQ(answers[0]->Text(), "");
    EXPECT_TRUE(EventsStartingWith("attach").empty());
    EXPECT_NE(TraceText().find("instance: left the start from process 11 unanswered: the run has "
                               "ended\n"),
              std::string::npos);
}

// --- The whole run -----------------------------------------------------------------

// Holds main until the fake VM has seen that many starts delivered.
std::size_t g_expectedForwards = 0;
// Runs as the main hook on main's thread without the fake's lock, so the delivering thread can
// attach and call while main waits. At the deadline it returns anyway and the expectations report
// what is missing.
void WaitForForwards()
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (EventsStartingWith("forwardcwd").size() < g_expectedForwards &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

TEST(ForwardingRun, StartsThatCameBeforeTheVmReachTheMethodAfterMainIsCalled)
{
    FakePlatform platform;
    platform.SetIni("Class Path", "Class Path", "viewer.jar");
    platform.SetIni("Java Runtime Environment", "Main Class", "com.example.App");
    platform.SetIni("Java Runtime Environment", "JRE Path", "C:\\jre");
    platform.SetIni("Single Instance", "Name", "com.example.viewer");
    platform.SetIni("Single Instance", "Forward To", "com.example.Main.open");
    platform.files.insert("C:\\jre\\bin\\client\\jvm.dll");
    // Maps the two exports of the configured jvm.dll to the fake's entry points, so the launcher
    // loads and creates the fake VM.
    platform.libraries["C:\\jre\\bin\\client\\jvm.dll"] = {
        {"JNI_CreateJavaVM", reinterpret_cast<void*>(&fakejvm::CreateJavaVM)},
        {"JNI_GetDefaultJavaVMInitArgs",
         reinterpret_cast<void*>(&fakejvm::GetDefaultJavaVMInitArgs)}};
    platform.arguments = {"first.txt"};
    fakejvm::Reset();

    FakeInstanceChannel channel;
    std::vector<std::shared_ptr<Written>> answers;
    // The starts are queued on the channel before RunLauncher, so they arrive before any VM
    // exists.
    for (const Sent& sent : kStarts) {
        std::string message;
        ASSERT_TRUE(EncodeInstanceMessage(sent.start, message));
        auto connection = FakeInstanceChannel::Sending(message, sent.process);
        answers.push_back(connection->written);
        channel.Incoming(std::move(connection));
    }
    g_expectedForwards = kStarts.size();
    fakejvm::SetMainHook(&WaitForForwards);
    const int exitCode = RunLauncher(platform, &channel);
    // Cleared so that later tests' main does not wait.
    fakejvm::SetMainHook(nullptr);

    EXPECT_EQ(exitCode, 0);
    // Delivered between the VM's creation and its end, once the launcher
    // has come to call main (which then waited for them).
    const std::vector<std::string> events = fakejvm::Events();
    // Iterators into one vector compare by position. A missing creation or destroy becomes end(),
    // which breaks the ordering checks, so the expectations show attach falls between creation and
    // destruction.
    const auto created = std::find(events.begin(), events.end(),
                                   "create version=0x00010002 ignoreUnrecognized=0 nOptions=1");
    const auto attach = std::find(events.begin(), events.end(), "attach Forward To");
    const auto destroy = std::find(events.begin(), events.end(), "destroy");
    ASSERT_NE(attach, events.end());
    EXPECT_LT(created, attach);
    EXPECT_LT(attach, destroy);
    EXPECT_EQ(EventsStartingWith("forward"), ForwardEventsOf(kStarts));
    EXPECT_TRUE(EventsStartingWith("misuse").empty());
    EXPECT_EQ(EventsStartingWith("leaks"), std::vector<std::string>{"leaks 0"});
    // The channel's last event is its close, after every start was answered.
    EXPECT_EQ(channel.Events().back(), "close");
    for (const auto& answer : answers)
        EXPECT_EQ(answer->Text(), "JLOK");
}

}  // namespace
