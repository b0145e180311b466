// The Windows channel between starts on the real system (Wine): the names
// of its objects, the pipe's access list, the mutex that decides who is
// first, and a connection in both directions. Two channels in one process
// stand in for two processes: a named mutex created twice reports that it
// existed, as it does across processes.
#include <gtest/gtest.h>
#include <aclapi.h>
#include <sddl.h>

#include <thread>

#include "launcher/win/WinInstanceChannel.h"

namespace {

// Returns the current process's user SID in string form, as the channel uses it in its names. If a
// step fails, the test is marked failed and the result may be empty.
std::string UserSidText()
{
    std::vector<BYTE> sid;
    EXPECT_TRUE(ProcessUserSid(GetCurrentProcess(), sid));
    char* text = nullptr;
    EXPECT_TRUE(ConvertSidToStringSidA(sid.data(), &text));
    const std::string result = text ? text : "";
    LocalFree(text);
    return result;
}

// A name of this test run's own: tests elsewhere in the prefix never meet it.
std::string UniqueName(const char* what)
{
    // UniqueName("acl") in process 4242 gives "test.acl.4242".
    return std::string("test.") + what + "." + std::to_string(GetCurrentProcessId());
}

TEST(WinInstanceNames, UserAndSessionAreInTheNames)
{
    const InstanceObjectNames one = MakeInstanceObjectNames("com.example.viewer", "S-1-5-21-7", 1);
    EXPECT_EQ(one.mutex, "Local\\com.example.viewer.S-1-5-21-7");
    EXPECT_EQ(one.pipe, "\\\\.\\pipe\\com.example.viewer.S-1-5-21-7.1");
    // Pipes are machine-wide: another session or user has another pipe.
    EXPECT_NE(MakeInstanceObjectNames("com.example.viewer", "S-1-5-21-7", 2).pipe, one.pipe);
    EXPECT_NE(MakeInstanceObjectNames("com.example.viewer", "S-1-5-21-8", 1).pipe, one.pipe);
    // Only the pipe carries the session number, because the mutex lives in the Local namespace,
    // which the system already keeps per session.
    EXPECT_NE(MakeInstanceObjectNames("com.example.viewer", "S-1-5-21-8", 1).mutex, one.mutex);

    WinInstanceChannel channel;
    std::string why;
    ASSERT_TRUE(channel.Open("com.example.viewer", why)) << why;
    DWORD session = 0;
    ASSERT_TRUE(ProcessIdToSessionId(GetCurrentProcessId(), &session));
    // On the real system, the pipe name is built from the process's own user SID and session.
    EXPECT_EQ(channel.Address(),
              "\\\\.\\pipe\\com.example.viewer." + UserSidText() + "." + std::to_string(session));
}

TEST(WinInstanceNames, ThePipeAdmitsTheUserAlone)
{
    WinInstanceChannel channel;
    std::string why;
    ASSERT_TRUE(channel.Open(UniqueName("acl"), why)) << why;
    ASSERT_TRUE(channel.TakeName());
    // The name is taken and the pipe created before a client opens it, since Connect finds no pipe
    // before Listen.
    ASSERT_TRUE(channel.Listen(why)) << why;

    // Read back through a client's handle, as the system keeps it.
    HANDLE pipe = CreateFileA(channel.Address().c_str(), READ_CONTROL, 0, nullptr, OPEN_EXISTING,
                              0, nullptr);
    // The handle was opened with READ_CONTROL only, which is enough to read the security
    // descriptor.
    ASSERT_NE(pipe, INVALID_HANDLE_VALUE) << GetLastError();
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    ASSERT_EQ(GetSecurityInfo(pipe, SE_KERNEL_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr,
                              &dacl, nullptr, &descriptor),
              static_cast<DWORD>(ERROR_SUCCESS));
    // Closing the handle here is fine: dacl points into descriptor, a separate allocation freed by
    // LocalFree below.
    CloseHandle(pipe);
    ASSERT_NE(dacl, nullptr);
    // Exactly one entry, and that entry allows the user, so no other account or group is granted
    // anything on the pipe.
    ASSERT_EQ(dacl->AceCount, 1);
    ACCESS_ALLOWED_ACE* ace = nullptr;
    ASSERT_TRUE(GetAce(dacl, 0, reinterpret_cast<void**>(&ace)));
    EXPECT_EQ(ace->Header.AceType, ACCESS_ALLOWED_ACE_TYPE);
    std::vector<BYTE> user;
    ASSERT_TRUE(ProcessUserSid(GetCurrentProcess(), user));
    EXPECT_TRUE(EqualSid(&ace->SidStart, user.data()));
    LocalFree(descriptor);
}

// Both channels open the same name in one process, so one acts as the first start and the other as
// a later one.
class WinInstanceChannels : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::string name = UniqueName("pair");
        for (WinInstanceChannel* channel : {&first, &second}) {
            std::string why;
            ASSERT_TRUE(channel->Open(name, why)) << why;
        }
    }

    WinInstanceChannel first;
    WinInstanceChannel second;
};

TEST_F(WinInstanceChannels, TheNameHasOneHolderAndTheOtherReachesIt)
{
    ASSERT_TRUE(first.TakeName());
    // The second TakeName fails because the named mutex already exists.
    EXPECT_FALSE(second.TakeName());
    std::unique_ptr<InstanceConnection> connection;
    std::string why;
    // Before Listen there is no pipe to reach, so Connect reports kNoListener.
    EXPECT_EQ(second.Connect(connection, 1000, why), InstanceChannel::Connected::kNoListener)
        << "connected before anyone listens";
    ASSERT_TRUE(first.Listen(why)) << why;
    ASSERT_EQ(second.Connect(connection, 5000, why), InstanceChannel::Connected::kYes) << why;
    EXPECT_EQ(connection->PeerProcessId(), GetCurrentProcessId());
    // The write succeeds before Accept, because the bytes wait in the pipe until the server end
    // reads them.
    EXPECT_EQ(connection->Write("hello", 5000), InstanceIo::kDone);

    std::unique_ptr<InstanceConnection> accepted = first.Accept();
    ASSERT_TRUE(accepted);
    EXPECT_EQ(accepted->PeerProcessId(), GetCurrentProcessId());
    std::string bytes;
    EXPECT_EQ(accepted->Read(5, bytes, 5000), InstanceIo::kDone);
    EXPECT_EQ(bytes, "hello");
    // Nothing more was sent, so a one-byte read gives up after 200 ms.
    EXPECT_EQ(accepted->Read(1, bytes, 200), InstanceIo::kTimedOut);
    EXPECT_EQ(accepted->Write("JLOK", 5000), InstanceIo::kDone);

    // A second client is served while the first connection is still held.
    std::unique_ptr<InstanceConnection> another;
    ASSERT_EQ(second.Connect(another, 5000, why), InstanceChannel::Connected::kYes) << why;
    EXPECT_EQ(another->Write("x", 5000), InstanceIo::kDone);
    std::unique_ptr<InstanceConnection> acceptedAnother = first.Accept();
    ASSERT_TRUE(acceptedAnother);
    EXPECT_EQ(acceptedAnother->Read(1, bytes, 5000), InstanceIo::kDone);

    // The answer stays readable: the server's end waits for the client.
    std::thread closing([&] { accepted.reset(); });
    // accepted is reset on another thread because that reset waits for this Read. The join comes
    // only after the read.
    EXPECT_EQ(connection->Read(4, bytes, 5000), InstanceIo::kDone);
    EXPECT_EQ(bytes, "JLOK");
    connection.reset();
    closing.join();

    acceptedAnother.reset();
    another.reset();
    first.Close();
    // Close releases the mutex, so a later start can become the holder.
    EXPECT_TRUE(second.TakeName()) << "the name was not given up";
}

TEST_F(WinInstanceChannels, InterruptEndsTheWaitsOfTheListeningSide)
{
    ASSERT_TRUE(first.TakeName());
    std::string why;
    ASSERT_TRUE(first.Listen(why)) << why;
    std::unique_ptr<InstanceConnection> connection;
    ASSERT_EQ(second.Connect(connection, 5000, why), InstanceChannel::Connected::kYes) << why;
    std::unique_ptr<InstanceConnection> accepted = first.Accept();
    ASSERT_TRUE(accepted);

    InstanceIo read = InstanceIo::kDone;
    bool acceptEnded = false;
    // The reader blocks in a Read of up to 60 s. Interrupt must end it as kBroken, and the Accept
    // after it must return null.
    std::thread reader([&] {
        std::string bytes;
        read = accepted->Read(8, bytes, 60000);
        acceptEnded = first.Accept() == nullptr;
    });
    // Gives the reader time to be inside its Read, so Interrupt ends a wait that is already under
    // way.
    Sleep(100);
    first.Interrupt();
    reader.join();
    EXPECT_EQ(read, InstanceIo::kBroken);
    EXPECT_TRUE(acceptEnded);
}

TEST(WinInstanceChannel, ThreadsAndTheMonitorWork)
{
    WinInstanceChannel channel;
    class Counter : public InstanceTask {
    public:
        explicit Counter(InstanceMonitor& monitor) : monitor_(monitor) {}
        void Run() override
        {
            InstanceLock lock(monitor_);
            while (!go)
                monitor_.Wait();
            ++count;
            monitor_.WakeAll();
        }
        bool go = false;
        int count = 0;

    private:
        InstanceMonitor& monitor_;
    };
    std::unique_ptr<InstanceMonitor> monitor = channel.NewMonitor();
    Counter counter(*monitor);
    {
        // The lock below is declared after the threads, so at the block's end it is released
        // before the threads are joined; otherwise neither thread could finish Run.
        std::unique_ptr<InstanceThread> one = channel.StartThread(counter);
        std::unique_ptr<InstanceThread> two = channel.StartThread(counter);
        ASSERT_TRUE(one && two);
        // go is set under the lock, so a thread that found it false is already waiting when
        // WakeAll comes and cannot miss it.
        InstanceLock lock(*monitor);
        counter.go = true;
        monitor->WakeAll();
    }  // joined
    // Each thread ran Run once, so the shared counter shows two increments.
    EXPECT_EQ(counter.count, 2);
}

}  // namespace
