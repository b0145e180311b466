// One instance per user, over the fake channel (a test double: real
// processes cannot be made to hang, die or answer garbage at a chosen
// moment): the configuration's checks, the second start's protocol with
// each race and fault it must survive, the first instance's refusals, and
// where the step sits in the run sequence.
#include <gtest/gtest.h>

#include <algorithm>

#include "FakeInstanceChannel.h"
#include "FakePlatform.h"
#include "launcher/Launcher.h"
#include "launcher/SingleInstance.h"
#include "launcher/Trace.h"

namespace {

// Every platform in this file sends its trace here, and the tests read it back from appendedFiles
// under this path.
const char* const kTraceFile = "C:\\trace.txt";

// Up to 64 characters of letters, digits, '.', '_' or '-' are accepted. 65 characters or none,
// spaces, either slash, a colon and non-ASCII bytes are refused. ".." passes because it is two
// allowed characters.
TEST(SingleInstanceConfiguration, NamesAreShortAndOfAPlainAlphabet)
{
    const struct {
        std::string name;
        bool valid;
    } cases[] = {
        {"com.example.viewer", true},     {"Viewer_2-beta", true},
        {std::string(64, 'a'), true},     {std::string(65, 'a'), false},
        {"", false},                      {"my viewer", false},
        {"a/b", false},                   {"a\\b", false},
        {"caf\xc3\xa9", false},           {"Global\\x", false},
        {"name:stream", false},           {"..", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsValidInstanceName(c.name), c.valid) << c.name;
}

// A dotted name is split at its last dot into a class and a method, with the class's dots turned
// into slashes; '$' and non-ASCII bytes are kept. A name without a dot, empty parts, doubled dots,
// spaces, slashes, parentheses, angle brackets and array descriptors are refused.
TEST(SingleInstanceConfiguration, ForwardToNamesAClassAndItsMethod)
{
    const struct {
        const char* text;
        const char* className;  // null: refused
        const char* method;
    } cases[] = {
        {"com.example.viewer.Main.openFromAnotherStart", "com/example/viewer/Main",
         "openFromAnotherStart"},
        {"Main.open", "Main", "open"},
        {"com.example.Outer$Inner.open", "com/example/Outer$Inner", "open"},
        {"caf\xc3\xa9.\xc3\xa9t\xc3\xa9", "caf\xc3\xa9", "\xc3\xa9t\xc3\xa9"},
        {"open", nullptr, nullptr},
        {"Main.", nullptr, nullptr},
        {".open", nullptr, nullptr},
        {"com..Main.open", nullptr, nullptr},
        {"com.example.Main open", nullptr, nullptr},
        {"com/example/Main.open", nullptr, nullptr},
        {"com.example.Main.open()", nullptr, nullptr},
        {"com.example.Main.<clinit>", nullptr, nullptr},
        {"[Lcom.example.Main;.open", nullptr, nullptr},
    };
    for (const auto& c : cases) {
        ForwardTarget target;
        const bool parsed = ParseForwardTarget(c.text, target);
        EXPECT_EQ(parsed, c.className != nullptr) << c.text;
        // text keeps the configured value exactly as given, beside its two split parts.
        if (parsed && c.className) {
            EXPECT_EQ(target.className, c.className);
            EXPECT_EQ(target.method, c.method);
            EXPECT_EQ(target.text, c.text);
        }
    }
}

// --- A second start's side ---------------------------------------------------------

// A platform whose trace goes to its files.
FakePlatform Tracing()
{
    // Setting the trace variable to kTraceFile makes Trace append every line to that fake file.
    FakePlatform platform;
    platform.environment[Trace::kVariable] = kTraceFile;
    return platform;
}

// Fixture for a second start. The name starts out held, so each test scripts the connection
// attempts the channel answers with, then reads back the channel's events and the trace.
class HandOver : public ::testing::Test {
protected:
    // nameFree false makes each take of the name fail, unless a test scripts otherwise.
    void SetUp() override { channel.nameFree = false; }

    std::string TraceText() { return platform.appendedFiles[kTraceFile]; }

    InstanceRole Run() { return Run(channel); }
    // ClaimOrHandOver gives the role this start ends up in: first instance, handed over, or alone.
    InstanceRole Run(FakeInstanceChannel& on) { return ClaimOrHandOver(on, start, trace); }

    // The bytes the fixture's start should put on the wire, to be compared with what a connection
    // recorded.
    std::string Message() const
    {
        std::string message;
        EncodeInstanceMessage(start, message);
        return message;
    }

    FakePlatform platform = Tracing();
    Trace trace{platform};
    FakeInstanceChannel channel;
    // Two arguments, one holding a space, and a working directory. The listener's trace counts
    // them as 2 argument(s).
    ForwardedStart start{{"report.txt", "two words"}, "C:\\Users\\ann\\Documents"};
};

TEST_F(HandOver, AFreeNameMakesThisStartTheFirstInstance)
{
    channel.nameFree = true;
    // With the name free, taking it and then listening is the whole sequence. No connection is
    // attempted.
    EXPECT_EQ(Run(), InstanceRole::kFirst);
    EXPECT_EQ(channel.Events(), (std::vector<std::string>{"take", "listen"}));
    EXPECT_EQ(TraceText(), "instance: first instance, listening on fake-address\n");
}

TEST_F(HandOver, AFirstInstanceThatCannotListenGivesTheNameUpAndRunsAlone)
{
    channel.nameFree = true;
    // The close event after listen shows the name is given back before this start runs alone.
    channel.listens = false;
    EXPECT_EQ(Run(), InstanceRole::kAlone);
    EXPECT_EQ(channel.Events(), (std::vector<std::string>{"take", "listen", "close"}));
    EXPECT_NE(TraceText().find("cannot be listened on (no listening here); running alone"),
              std::string::npos);
}

TEST_F(HandOver, TheStartGoesToTheFirstInstanceWhichMayTakeTheForeground)
{
    // Answering scripts a connection whose peer replies JLOK as process 77. Its written buffer is
    // copied out before the attempt is moved into the channel.
    FakeInstanceChannel::Attempt attempt = FakeInstanceChannel::Answering("JLOK", 77);
    // Shared, so the test can still read what was sent after the connection has been moved away.
    const std::shared_ptr<Written> written = attempt.connection->written;
    channel.attempts.push_back(std::move(attempt));
    EXPECT_EQ(Run(), InstanceRole::kHandedOver);
    EXPECT_EQ(written->Text(), Message());
    // The first connect gets the full 5000 of the budget. allow 77 lets the answering process take
    // the foreground, and it comes after connecting.
    EXPECT_EQ(channel.Events(), (std::vector<std::string>{"take", "connect 5000", "allow 77"}));
    EXPECT_EQ(TraceText(), "instance: forwarded to process 77\n");
}

// Each empty attempt is followed by a 20 pause and a fresh take. The connect timeout shrinks by
// the time spent: 5000, 4980, 4960, 4940. The whole wait therefore stays within the one
// five-second budget.
TEST_F(HandOver, AFirstInstanceNotListeningYetIsWaitedFor)
{
    // Between taking the name and listening, nobody answers: the second
    // start waits rather than starting a VM of its own.
    for (int i = 0; i < 3; ++i)
        channel.attempts.emplace_back();
    channel.attempts.push_back(FakeInstanceChannel::Answering("JLOK", 77));
    EXPECT_EQ(Run(), InstanceRole::kHandedOver);
    EXPECT_EQ(channel.Events(),
              (std::vector<std::string>{"take", "connect 5000", "pause 20", "take", "connect 4980",
                                        "pause 20", "take", "connect 4960", "pause 20", "take",
                                        "connect 4940", "allow 77"}));
}

TEST_F(HandOver, AFirstInstanceThatEndsMeanwhileLeavesTheNameToThisStart)
{
    // It accepted the connection but closed it unanswered: it is ending.
    // The next look at the name finds it free.
    channel.takes = {false, false};
    // An empty reply on a broken connection: the peer accepted, then closed.
    channel.attempts.push_back(FakeInstanceChannel::Answering("", 77, InstanceIo::kBroken));
    channel.nameFree = true;
    EXPECT_EQ(Run(), InstanceRole::kFirst);
    // allow 77 comes right after connecting, before the missing answer is noticed. The connect
    // after the second failed take finds no scripted attempt, so nobody answers there.
    EXPECT_EQ(channel.Events(),
              (std::vector<std::string>{"take", "connect 5000", "allow 77", "pause 20", "take",
                                        "connect 4980", "pause 20", "take", "listen"}));
    EXPECT_NE(TraceText().find("instance: process 77 closed the connection unanswered\n"),
              std::string::npos);
    EXPECT_NE(TraceText().find("instance: first instance"), std::string::npos);
}

// Each case runs on a channel of its own. Only the last line of the trace is compared. The fake
// clock must show no more than the 5000 budget plus one 20 pause.
TEST_F(HandOver, WhatCannotBeSettledInFiveSecondsRunsAlone)
{
    struct Case {
        const char* what;
        std::vector<FakeInstanceChannel::Attempt> (*attempts)();
        const char* trace;
    };
    const Case cases[] = {
        {"a name held by no one who listens",
         [] { return std::vector<FakeInstanceChannel::Attempt>(); },
         "instance: fell back: no first instance answered within 5 s; running alone\n"},
        {"a hung first instance that never answers",
         [] {
             std::vector<FakeInstanceChannel::Attempt> attempts;
             // kTimedOut on reading: the peer took the message but never answered.
             attempts.push_back(FakeInstanceChannel::Answering("", 77, InstanceIo::kTimedOut));
             return attempts;
         },
         "instance: fell back: process 77 did not acknowledge within 5 s; running alone\n"},
        {"a hung first instance that does not read",
         [] {
             std::vector<FakeInstanceChannel::Attempt> attempts;
             attempts.push_back(FakeInstanceChannel::Answering("", 77));
             // Here the write itself times out: the peer never read the message.
             attempts.back().connection->writeResult = InstanceIo::kTimedOut;
             return attempts;
         },
         "instance: fell back: process 77 did not acknowledge within 5 s; running alone\n"},
        {"a first instance that answers anything but the acknowledgement, until the time is up",
         [] {
             std::vector<FakeInstanceChannel::Attempt> attempts;
             // 400 wrong replies outlast five seconds of 20 pauses, which allow only 250 attempts.
             // The deadline ends the loop, not the script, and the trace blames the time, not the
             // replies.
             for (int i = 0; i < 400; ++i)
                 attempts.push_back(FakeInstanceChannel::Answering("NOPE", 77));
             return attempts;
         },
         "instance: fell back: no first instance answered within 5 s; running alone\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        platform.appendedFiles.clear();
        FakeInstanceChannel held;
        held.nameFree = false;
        for (FakeInstanceChannel::Attempt& attempt : c.attempts())
            held.attempts.push_back(std::move(attempt));
        // now is in the same units as the connect timeouts, and the test measures how much of it
        // this run used.
        const std::uint64_t started = held.now;
        EXPECT_EQ(Run(held), InstanceRole::kAlone);
        const std::string text = TraceText();
        // Asserted first so that the substr below cannot start before the beginning of the text.
        ASSERT_GE(text.size(), std::string(c.trace).size());
        EXPECT_EQ(text.substr(text.size() - std::string(c.trace).size()), c.trace);
        EXPECT_LE(held.now - started, 5000u + 20u);
    }
}

TEST_F(HandOver, AFirstInstanceThatCannotDeliverLetsThisStartRunAlone)
{
    // JLNO is a reply, but not the acknowledgement. The trace holds only this one line, so no
    // retry happened before running alone.
    channel.attempts.push_back(FakeInstanceChannel::Answering("JLNO", 77));
    EXPECT_EQ(Run(), InstanceRole::kAlone);
    EXPECT_EQ(TraceText(),
              "instance: fell back: process 77 cannot deliver starts; running alone\n");
}

TEST_F(HandOver, AChannelThatIsNotTheUsersGetsNothing)
{
    // kRefused carries a reason text. The launcher copies it into the trace unchanged, framed by
    // "fell back:" and "; running alone".
    FakeInstanceChannel::Attempt refused;
    refused.result = InstanceChannel::Connected::kRefused;
    refused.why =
        "\\\\.\\pipe\\x is served by process 9, which cannot be seen to run as this user";
    channel.attempts.push_back(std::move(refused));
    EXPECT_EQ(Run(), InstanceRole::kAlone);
    EXPECT_EQ(TraceText(), "instance: fell back: \\\\.\\pipe\\x is served by process 9, which "
                           "cannot be seen to run as this user; running alone\n");
    // No allow follows the refused connect, and no pause or retry: nothing is sent to that peer.
    EXPECT_EQ(channel.Events(), (std::vector<std::string>{"take", "connect 5000"}));
}

TEST_F(HandOver, ArgumentsTooLongForOneMessageRunAloneButMayStillBeFirst)
{
    // One argument of exactly kInstanceMessageLimit bytes already overflows a message once framing
    // is added. So no connect is tried at all, and the trace names the limit as 1048576 bytes.
    start.arguments = {std::string(kInstanceMessageLimit, 'x')};
    EXPECT_EQ(Run(), InstanceRole::kAlone);
    EXPECT_EQ(channel.Events(), (std::vector<std::string>{"take"}));
    EXPECT_NE(TraceText().find("do not fit in a message of 1048576 bytes"), std::string::npos);

    // A channel left at its defaults lets the same oversized start still become the first
    // instance. Only handing over is ruled out by the size.
    FakeInstanceChannel free;
    EXPECT_EQ(Run(free), InstanceRole::kFirst);
}

// --- The first instance's listener, without "Forward To" ----------------------------

class Listener : public HandOver {
protected:
    // Makes a connection that delivers bytes as process peer and hands back its written buffer.
    // The buffer stays readable after the connection is moved into the channel.
    std::unique_ptr<FakeConnection> Sending(const std::string& bytes, unsigned long peer,
                                            std::shared_ptr<Written>& written)
    {
        auto connection = FakeInstanceChannel::Sending(bytes, peer);
        written = connection->written;
        return connection;
    }
};

// Six bad connections arrive before one good one. Each bad one gets no reply and one trace line
// naming process 31. The good one alone is answered JLOK and brings the window forward, exactly
// once.
TEST_F(Listener, EachGoodMessageIsAnsweredAndBringsTheWindowForwardWhatComesBetween)
{
    std::string oversized = Message();
    // Bytes 4 to 7 of a message hold its body length. This overwrites them with a length just past
    // the limit.
    oversized.replace(4, 4, std::string("\xf9\xff\x0f\x00", 4));  // 1 MB + 1 of body
    std::string lying = Message();
    // Byte 8 opens the argument count. A count this large cannot fit in the remaining body.
    lying[8] = '\x7f';  // an argument count far beyond the body
    const struct {
        const char* what;
        std::string bytes;
        bool sameUser;
        InstanceIo end;
        const char* trace;
    } bad[] = {
        {"another user's", Message(), false, InstanceIo::kBroken,
         "refused a connection from process 31: another user's"},
        {"garbage", "GET / HTTP/1.1\r\n\r\n", true, InstanceIo::kBroken,
         "refused a message from process 31: not a message of this launcher"},
        {"oversized", oversized, true, InstanceIo::kBroken,
         "refused a message from process 31: longer than 1048576 bytes"},
        {"malformed", lying, true, InstanceIo::kBroken,
         "refused a message from process 31: malformed: argument count"},
        {"truncated", Message().substr(0, 20), true, InstanceIo::kBroken,
         "refused a message from process 31: cut short"},
        {"stalled", Message().substr(0, 20), true, InstanceIo::kTimedOut,
         "refused a message from process 31: incomplete after 5 s"},
    };
    // A default ForwardTarget, as when no Forward To is configured.
    FirstInstance first(channel, trace, ForwardTarget());
    // Start must succeed before any connection arrives; without threads it fails (see the last
    // listener test).
    ASSERT_TRUE(first.Start());
    std::vector<std::shared_ptr<Written>> answers;
    for (const auto& b : bad) {
        // emplace_back returns the new slot, which Sending fills with that connection's written
        // buffer.
        auto connection = Sending(b.bytes, 31, answers.emplace_back());
        connection->sameUser = b.sameUser;
        connection->end = b.end;
        channel.Incoming(std::move(connection));
    }
    std::shared_ptr<Written> good;
    channel.Incoming(Sending(Message(), 32, good));
    // Blocks until every queued connection has been handled, so the checks below see the final
    // trace and events.
    channel.WaitUntilServed();

    for (std::size_t i = 0; i < answers.size(); ++i) {
        EXPECT_EQ(answers[i]->Text(), "") << bad[i].what;
        EXPECT_NE(TraceText().find(std::string("instance: ") + bad[i].trace + "\n"),
                  std::string::npos)
            << bad[i].what;
    }
    EXPECT_EQ(good->Text(), "JLOK");
    const std::vector<std::string> events = channel.Events();
    EXPECT_EQ(std::count(events.begin(), events.end(), "front"), 1);
    EXPECT_NE(TraceText().find("instance: took over the start from process 32 (2 argument(s))\n"
                               "instance: brought the main window to the front\n"),
              std::string::npos);
}

// The listener's write fails with kBroken: the acknowledgement never reached the sender. The start
// is not delivered and nothing comes to the front.
TEST_F(Listener, AStartWhoseSenderCannotBeAnsweredIsDropped)
{
    // The sender gave up (and runs alone): delivering it too would start
    // the document twice.
    FirstInstance first(channel, trace, ForwardTarget());
    ASSERT_TRUE(first.Start());
    auto connection = FakeInstanceChannel::Sending(Message(), 40);
    connection->writeResult = InstanceIo::kBroken;
    channel.Incoming(std::move(connection));
    channel.WaitUntilServed();
    EXPECT_FALSE(channel.Has("front"));
    EXPECT_NE(TraceText().find("instance: dropped the start from process 40: it could not be "
                               "answered\n"),
              std::string::npos);
}

TEST_F(Listener, WithoutAWindowNothingIsBroughtForward)
{
    // hasWindow false: the start is still taken, but the trace says there is no window to bring
    // forward.
    channel.hasWindow = false;
    FirstInstance first(channel, trace, ForwardTarget());
    ASSERT_TRUE(first.Start());
    channel.Incoming(FakeInstanceChannel::Sending(Message(), 41));
    channel.WaitUntilServed();
    EXPECT_NE(TraceText().find("instance: no window to bring to the front\n"), std::string::npos);
}

// Leaving the block destroys FirstInstance. Its last two channel events must be interrupt, then
// close, and the trace says the name was given up.
TEST_F(Listener, StoppingInterruptsTheListenerAndGivesTheNameUp)
{
    {
        FirstInstance first(channel, trace, ForwardTarget());
        ASSERT_TRUE(first.Start());
        channel.WaitUntilServed();
    }
    const std::vector<std::string> events = channel.Events();
    ASSERT_GE(events.size(), 2u);
    EXPECT_EQ(events[events.size() - 2], "interrupt");
    EXPECT_EQ(events.back(), "close");
    EXPECT_NE(TraceText().find("instance: gave up the name\n"), std::string::npos);
}

TEST_F(Listener, WithoutThreadsThereIsNoFirstInstance)
{
    // threadsStart false makes Start fail and trace a fall back, so the caller runs without single
    // instance.
    channel.threadsStart = false;
    FirstInstance first(channel, trace, ForwardTarget());
    EXPECT_FALSE(first.Start());
    EXPECT_NE(TraceText().find("instance: fell back: no thread to listen or deliver on\n"),
              std::string::npos);
}

// --- In the run sequence ------------------------------------------------------------

class InstanceRun : public ::testing::Test {
protected:
    // A minimal configuration for a whole RunLauncher: a class path, a main class, a splash image,
    // tracing and one argument, report.txt.
    void SetUp() override
    {
        platform.modulePath = "C:\\App\\viewer.exe";
        platform.SetIni("Class Path", "Class Path", "app.jar");
        platform.SetIni("Java Runtime Environment", "Main Class", "Main");
        platform.SetIni("Display", "Splash Screen", "splash.bmp");
        platform.environment[Trace::kVariable] = kTraceFile;
        platform.arguments = {"report.txt"};
    }

    // Index of the first platform event that starts with prefix, or -1. It shows whether a step
    // such as splash or load happened.
    int IndexOf(const std::string& prefix) const
    {
        for (std::size_t i = 0; i < platform.events.size(); ++i) {
            if (platform.events[i].rfind(prefix, 0) == 0)
                return static_cast<int>(i);
        }
        return -1;
    }

    FakePlatform platform;
    FakeInstanceChannel channel;
};

// Runs once with no Single Instance section as the baseline. Then an empty Name and a missing Name
// must each match it in exit code, events and trace, and never touch the channel. Forward To holds
// a value that would be refused, yet no error follows.
TEST_F(InstanceRun, WithoutANameNothingChanges)
{
    FakePlatform without = platform;
    const int withoutCode = RunLauncher(without);
    // nullptr stands for Name left out, an empty string for Name set but empty.
    for (const char* name : {static_cast<const char*>(""), static_cast<const char*>(nullptr)}) {
        FakePlatform p = platform;
        if (name)
            p.SetIni("Single Instance", "Name", name);
        p.SetIni("Single Instance", "Forward To", "not checked without a name");
        FakeInstanceChannel unused;
        EXPECT_EQ(RunLauncher(p, &unused), withoutCode);
        EXPECT_EQ(p.events, without.events);
        EXPECT_EQ(p.appendedFiles, without.appendedFiles);
        EXPECT_TRUE(unused.Events().empty());
    }
}

// Each bad value gives exit code -1 and exactly one message with no owner window. It comes before
// the splash image opens and before the channel is used.
TEST_F(InstanceRun, BadValuesShowOneMessageBeforeAnythingElse)
{
    const struct {
        const char* name;
        const char* forward;
        const char* message;
    } cases[] = {
        {"my viewer", "",
         "Invalid single instance name: my viewer (1 to 64 letters, digits, '.', '_' or '-').\n"},
        {"viewer", "open",
         "Invalid Forward To method: open (a class and its static method, such as "
         "com.example.Main.open).\n"},
        {"viewer", "com.example.Main.open(String[])",
         "Invalid Forward To method: com.example.Main.open(String[]) (a class and its static "
         "method, such as com.example.Main.open).\n"},
    };
    for (const auto& c : cases) {
        FakePlatform p = platform;
        p.SetIni("Single Instance", "Name", c.name);
        p.SetIni("Single Instance", "Forward To", c.forward);
        FakeInstanceChannel unused;
        EXPECT_EQ(RunLauncher(p, &unused), -1);
        ASSERT_EQ(p.messages.size(), 1u) << c.name;
        EXPECT_EQ(p.messages[0].text, c.message);
        EXPECT_EQ(p.messages[0].owner, nullptr);
        EXPECT_TRUE(p.openedSplashImage.empty());
        EXPECT_TRUE(unused.Events().empty());
    }
}

// A start handed over ends with exit code 0: no message, no splash, no runtime load and no dialog.
// The message sent holds the launcher's arguments and the channel's directory.
TEST_F(InstanceRun, AStartHandedOverEndsWithZeroAndShowsNothing)
{
    platform.SetIni("Single Instance", "Name", "com.example.viewer");
    channel.nameFree = false;
    FakeInstanceChannel::Attempt attempt = FakeInstanceChannel::Answering("JLOK", 77);
    const std::shared_ptr<Written> written = attempt.connection->written;
    channel.attempts.push_back(std::move(attempt));
    EXPECT_EQ(RunLauncher(platform, &channel), 0);
    EXPECT_TRUE(platform.messages.empty());
    EXPECT_TRUE(platform.openedSplashImage.empty());
    EXPECT_EQ(IndexOf("load"), -1);
    EXPECT_EQ(platform.dialogShown, 0);
    std::string expected;
    // The working directory in the expected message comes from the fake channel's directory field.
    EncodeInstanceMessage({{"report.txt"}, channel.directory}, expected);
    EXPECT_EQ(written->Text(), expected);
    const std::string trace = platform.appendedFiles[kTraceFile];
    EXPECT_NE(trace.find("instance: forwarded to process 77\n"), std::string::npos);
    EXPECT_NE(trace.find("exit: 0\n"), std::string::npos);
}

TEST_F(InstanceRun, TheFirstInstanceTakesTheNameBeforeTheSplashAndGivesItUpAtTheEnd)
{
    platform.SetIni("Single Instance", "Name", "com.example.viewer");
    platform.SetIni("Single Instance", "Forward To", "com.example.Main.open");
    // The channel is used from the start of the run, yet the run ends with -1 here.
    EXPECT_EQ(RunLauncher(platform, &channel), -1);  // no runtime in the fake
    const std::vector<std::string> events = channel.Events();
    ASSERT_GE(events.size(), 5u);
    // The channel is opened under the configured name, then the name is taken and listening
    // starts, before any other channel event.
    EXPECT_EQ(std::vector<std::string>(events.begin(), events.begin() + 3),
              (std::vector<std::string>{"open com.example.viewer", "take", "listen"}));
    EXPECT_EQ(events.back(), "close");
    EXPECT_GE(IndexOf("splash"), 0);
    const std::string trace = platform.appendedFiles[kTraceFile];
    const std::string::size_type first = trace.find("instance: first instance");
    ASSERT_NE(first, std::string::npos);
    // The trace puts the steps in order. The Name setting is read, then the first instance is set
    // up, then the splash setting is read. The name is given up before the exit line.
    EXPECT_LT(trace.find("config: [Single Instance] Name=com.example.viewer\n"), first);
    EXPECT_LT(first, trace.find("config: [Display] Splash Screen=splash.bmp"));
    EXPECT_LT(trace.find("instance: gave up the name"), trace.find("exit: -1"));
}

TEST_F(InstanceRun, WithoutAPrivateChannelTheStartRunsAsIfSingleInstanceWereOff)
{
    platform.SetIni("Single Instance", "Name", "com.example.viewer");
    // opens false makes opening the channel fail. The run then goes on as if single instance were
    // off, splash included, and no take is tried.
    channel.opens = false;
    RunLauncher(platform, &channel);
    EXPECT_EQ(channel.Events(), std::vector<std::string>{"open com.example.viewer"});
    EXPECT_GE(IndexOf("splash"), 0);
    EXPECT_NE(platform.appendedFiles[kTraceFile].find(
                  "instance: fell back: a folder that others may open; running as if single "
                  "instance were off\n"),
              std::string::npos);

    FakePlatform p = platform;
    p.appendedFiles.clear();
    // No channel passed at all: the trace gives a different reason, and the run still goes on.
    RunLauncher(p);  // a system without a channel
    EXPECT_NE(p.appendedFiles[kTraceFile].find("instance: fell back: not available on this system"),
              std::string::npos);
}

}  // namespace
