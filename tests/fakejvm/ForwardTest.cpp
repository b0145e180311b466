// Forwarded starts delivered into the fake VM (FakeJvm.h) over the fake
// channel (FakeInstanceChannel.h), both test doubles: the delivering thread
// attaches, finds the method, calls it once per start in order with the
// strings made as main's are, survives what the method throws, detaches,
// and leaves no reference behind. The real JVM has its own test on Linux.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "FakeInstanceChannel.h"
#include "FakeJvm.h"
#include "FakePlatform.h"
#include "jvm/ForwardTo.h"
#include "launcher/Launcher.h"
#include "launcher/SingleInstance.h"
#include "launcher/Trace.h"

namespace {

const char* const kTraceFile = "C:\\trace.txt";

std::vector<std::string> EventsStartingWith(const std::string& prefix)
{
    std::vector<std::string> found;
    for (const std::string& event : fakejvm::Events()) {
        if (event.compare(0, prefix.size(), prefix) == 0)
            found.push_back(event);
    }
    return found;
}

std::string Hex(const std::string& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (unsigned char byte : bytes) {
        text += digits[byte >> 4];
        text += digits[byte & 15];
    }
    return text;
}

// The events a call of the method records for one start.
std::vector<std::string> ForwardEvents(const ForwardedStart& start)
{
    std::vector<std::string> events = {"forward com/example/Main open"};
    for (const std::string& argument : start.arguments)
        events.push_back("forwardarg " + Hex(argument));
    events.push_back("forwardcwd " + Hex(start.workingDirectory));
    return events;
}

std::vector<std::string> ForwardEventsOf(const std::vector<QueuedStart>& starts)
{
    std::vector<std::string> events;
    for (const QueuedStart& queued : starts) {
        const std::vector<std::string> one = ForwardEvents(queued.start);
        events.insert(events.end(), one.begin(), one.end());
    }
    return events;
}

const std::vector<QueuedStart> kStarts = {
    {11, {{"report.txt", "two words"}, "C:\\Users\\ann"}},
    {12, {{}, ""}},
    {13, {{"caf\xe9", "\"quoted\""}, "D:\\\xe9t\xe9"}},
};

// A platform whose trace goes to its files.
FakePlatform Tracing()
{
    FakePlatform platform;
    platform.environment[Trace::kVariable] = kTraceFile;
    return platform;
}

class Forwarding : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(ParseForwardTarget("com.example.Main.open", target)); }

    // A fake VM created on this thread, as the launcher's main thread does.
    void CreateVm(const std::string& failure = "")
    {
        fakejvm::Settings settings;
        if (!failure.empty()) {
            ASSERT_TRUE(fakejvm::ParseFailure(failure, settings));
        }
        fakejvm::Reset(settings);
        JavaVMInitArgs args = {JNI_VERSION_1_2, 0, nullptr, JNI_FALSE};
        ASSERT_EQ(fakejvm::CreateJavaVM(&vm, reinterpret_cast<void**>(&env), &args), JNI_OK);
    }

    // Delivers on a thread of its own, as the first instance does.
    bool DeliverOnAnotherThread(const std::vector<QueuedStart>& starts)
    {
        bool delivered = false;
        std::thread([&] { delivered = DeliverForwardedStarts(vm, target, starts, trace); }).join();
        return delivered;
    }

    std::string TraceText() { return platform.appendedFiles[kTraceFile]; }

    FakePlatform platform = Tracing();
    Trace trace{platform};
    ForwardTarget target;
    JavaVM* vm = nullptr;
    JNIEnv* env = nullptr;
};

TEST_F(Forwarding, EachStartIsOneCallInOrderOnAnAttachedThread)
{
    CreateVm();
    EXPECT_TRUE(DeliverOnAnotherThread(kStarts));
    EXPECT_EQ(EventsStartingWith("attach"), std::vector<std::string>{"attach Forward To"});
    EXPECT_EQ(EventsStartingWith("method open"),
              std::vector<std::string>{"method open ([Ljava/lang/String;Ljava/lang/String;)V"});
    EXPECT_EQ(EventsStartingWith("forward"), ForwardEventsOf(kStarts));
    EXPECT_EQ(EventsStartingWith("detach").size(), 1u);
    // Nothing held by the delivering thread is left for the VM's end.
    vm->DestroyJavaVM();
    EXPECT_EQ(EventsStartingWith("leaks"), std::vector<std::string>{"leaks 0"});
    EXPECT_TRUE(EventsStartingWith("misuse").empty());
    EXPECT_NE(TraceText().find("instance: delivered the start from process 13 to "
                               "com.example.Main.open\n"),
              std::string::npos);
}

TEST_F(Forwarding, AnExceptionIsDescribedAndTheNextStartGoesOn)
{
    CreateVm("forwardthrow:1");
    EXPECT_TRUE(DeliverOnAnotherThread(kStarts));
    EXPECT_EQ(EventsStartingWith("forward com"),
              std::vector<std::string>(3, "forward com/example/Main open"));
    EXPECT_EQ(fakejvm::CurrentCounts().describes, 1);
    EXPECT_TRUE(EventsStartingWith("misuse").empty());
    EXPECT_NE(TraceText().find("instance: com.example.Main.open threw an exception for the start "
                               "from process 11\n"),
              std::string::npos);
}

TEST_F(Forwarding, WhatCannotBeCalledIsDescribedAndDeliversNothing)
{
    const struct {
        const char* failure;
        std::size_t forwards;
        const char* trace;
    } cases[] = {
        {"noforward", 0,
         "instance: not delivered: 3 start(s), no method "
         "com.example.Main.open([Ljava/lang/String;Ljava/lang/String;)V\n"},
        {"findclass", 0, "instance: not delivered: 3 start(s), no method"},
        // The second start's only string, its working directory (the
        // first start's two arguments and directory are the first three).
        {"newobject:4", 2,
         "instance: not delivered: the start from process 12 (its strings could not be made)\n"},
        {"attach", 0, "instance: not delivered: 3 start(s), the thread could not be attached"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.failure);
        platform.appendedFiles.clear();
        CreateVm(c.failure);
        EXPECT_EQ(DeliverOnAnotherThread(kStarts), std::string(c.failure) != "attach");
        EXPECT_EQ(EventsStartingWith("forward com").size(), c.forwards);
        EXPECT_NE(TraceText().find(c.trace), std::string::npos) << TraceText();
        EXPECT_TRUE(EventsStartingWith("misuse").empty());
        EXPECT_FALSE(fakejvm::CurrentCounts().exceptionPending);
    }
}

// --- The first instance's delivery thread -----------------------------------------

TEST_F(Forwarding, StartsWaitForMainAndArriveInTheOrderTheyCameIn)
{
    CreateVm();
    FakeInstanceChannel channel;
    {
        FirstInstance first(channel, trace, target);
        ASSERT_TRUE(first.Start());
        for (const QueuedStart& queued : kStarts) {
            std::string message;
            ASSERT_TRUE(EncodeInstanceMessage(queued.start, message));
            channel.Incoming(FakeInstanceChannel::Sending(message, queued.process));
        }
        channel.WaitUntilServed();
        // Taken over and answered, but not delivered before main runs.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_TRUE(EventsStartingWith("forward").empty());

        first.MainStarting(vm);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (EventsStartingWith("forwardcwd").size() < kStarts.size() &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_EQ(EventsStartingWith("forward"), ForwardEventsOf(kStarts));
        // The VM ends (waiting for a delivery under way) before the first
        // instance stops.
        vm->DestroyJavaVM();
    }
    EXPECT_TRUE(EventsStartingWith("misuse").empty());
    EXPECT_EQ(EventsStartingWith("leaks"), std::vector<std::string>{"leaks 0"});
}

TEST_F(Forwarding, StartsTakenOverAfterTheVmEndedAreNotDeliveredButTraced)
{
    CreateVm();
    FakeInstanceChannel channel;
    {
        FirstInstance first(channel, trace, target);
        ASSERT_TRUE(first.Start());
        std::string message;
        ASSERT_TRUE(EncodeInstanceMessage(kStarts[0].start, message));
        channel.Incoming(FakeInstanceChannel::Sending(message, 21));
        channel.WaitUntilServed();
    }
    EXPECT_TRUE(EventsStartingWith("attach").empty());
    EXPECT_NE(TraceText().find("instance: not delivered: the start from process 21, the run has "
                               "ended\n"),
              std::string::npos);
}

// --- The whole run -----------------------------------------------------------------

// Holds main until the fake VM has seen that many starts delivered.
std::size_t g_expectedForwards = 0;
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
    platform.libraries["C:\\jre\\bin\\client\\jvm.dll"] = {
        {"JNI_CreateJavaVM", reinterpret_cast<void*>(&fakejvm::CreateJavaVM)},
        {"JNI_GetDefaultJavaVMInitArgs", reinterpret_cast<void*>(&fakejvm::GetDefaultJavaVMInitArgs)}};
    platform.arguments = {"first.txt"};
    fakejvm::Reset();

    FakeInstanceChannel channel;
    for (const QueuedStart& queued : kStarts) {
        std::string message;
        ASSERT_TRUE(EncodeInstanceMessage(queued.start, message));
        channel.Incoming(FakeInstanceChannel::Sending(message, queued.process));
    }
    g_expectedForwards = kStarts.size();
    fakejvm::SetMainHook(&WaitForForwards);
    const int exitCode = RunLauncher(platform, &channel);
    fakejvm::SetMainHook(nullptr);

    EXPECT_EQ(exitCode, 0);
    // Delivered between the VM's creation and its end, once the launcher
    // has come to call main (which then waited for them).
    const std::vector<std::string> events = fakejvm::Events();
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
    EXPECT_EQ(channel.Events().back(), "close");
}

}  // namespace
