// The POSIX channel between starts against the real system: which folders
// it accepts, how it names its files, the lock that decides who is first,
// a socket left by a crashed process, and a connection in both directions.
// Two channels in one process stand in for two processes: flock locks are
// held per open file, so they exclude each other as two processes would.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <thread>

#include "PosixTestSupport.h"
#include "launcher/posix/PosixInstanceChannel.h"

namespace {

// A folder of its own, private unless told otherwise.
std::string MakeFolder(const TempDir& dir, const std::string& name, mode_t mode = 0700)
{
    // The folder is made 0700 and then chmod applies the asked mode, which mkdir's umask would not
    // allow. If the folder already exists, mkdir fails quietly and chmod still sets the mode.
    const std::string folder = dir.Path() + "/" + name;
    mkdir(folder.c_str(), 0700);
    chmod(folder.c_str(), mode);
    return folder;
}

// Each case pairs a path with the text IsPrivateFolder appends to it when refusing, e.g. the
// folder path plus " is open to other users (mode 0777)"; null means accepted with an empty
// reason. Any bit for group or others, even search-only 0711, is refused.
TEST(PosixInstanceFolders, OnlyAFolderOfTheUsersOwnThatNoOneElseMayEnter)
{
    TempDir dir;
    const std::string uid = std::to_string(geteuid());
    const std::string link = dir.Path() + "/link";
    // The link points at a private folder, so it can be refused only for being a link.
    symlink(MakeFolder(dir, "target").c_str(), link.c_str());
    const std::string file = dir.Path() + "/file";
    close(creat(file.c_str(), 0600));
    const struct {
        std::string folder;
        const char* why;  // null: accepted
    } cases[] = {
        {MakeFolder(dir, "private"), nullptr},
        {MakeFolder(dir, "searchable", 0711), " is open to other users (mode 0711)"},
        {MakeFolder(dir, "group", 0770), " is open to other users (mode 0770)"},
        {MakeFolder(dir, "open", 0777), " is open to other users (mode 0777)"},
        {link, " is a symbolic link"},
        {file, " is not a folder"},
        {dir.Path() + "/missing", " cannot be read (No such file or directory)"},
    };
    for (const auto& c : cases) {
        std::string why;
        EXPECT_EQ(IsPrivateFolder(c.folder, why), c.why == nullptr) << c.folder;
        EXPECT_EQ(why, c.why ? c.folder + c.why : "");
    }

    // chown to another user needs root, so elsewhere the test ends after the mode cases.
    if (geteuid() != 0) {
        std::cout << "[ SKIPPED  ] a folder of another user: only root can make one here\n";
        return;
    }
    const std::string others = MakeFolder(dir, "others");
    // The folder stays 0700, so the refusal can come only from its owner, given by number next to
    // the effective user id.
    ASSERT_EQ(chown(others.c_str(), 65534, 65534), 0);
    std::string why;
    EXPECT_FALSE(IsPrivateFolder(others, why));
    EXPECT_EQ(why, others + " belongs to user 65534, not to user " + uid);
}

// An XDG_RUNTIME_DIR that passes the check is used directly; unset or empty, a folder
// java-launcher-uid is made under the folder given to the constructor. The display variables are
// cleared so the address has no display part.
TEST(PosixInstanceFolders, TheRuntimeFolderFirstElseAPrivateOneUnderTheTemporaryRoot)
{
    TempDir dir;
    const std::string runtime = MakeFolder(dir, "runtime");
    const std::string made = dir.Path() + "/java-launcher-" + std::to_string(geteuid());
    ScopedVariable display("DISPLAY", nullptr);
    ScopedVariable wayland("WAYLAND_DISPLAY", nullptr);
    {
        ScopedVariable xdg("XDG_RUNTIME_DIR", (runtime + "/").c_str());
        PosixInstanceChannel channel(dir.Path());
        std::string why;
        ASSERT_TRUE(channel.Open("com.example.viewer", why)) << why;
        EXPECT_EQ(channel.Address(), runtime + "/com.example.viewer.socket");
        struct stat info;
        // The fallback folder is made only when needed.
        EXPECT_NE(stat(made.c_str(), &info), 0) << "made a folder it did not need";
    }
    {
        ScopedVariable xdg("XDG_RUNTIME_DIR", nullptr);
        PosixInstanceChannel channel(dir.Path());
        std::string why;
        ASSERT_TRUE(channel.Open("com.example.viewer", why)) << why;
        EXPECT_EQ(channel.Address(), made + "/com.example.viewer.socket");
        struct stat info;
        // lstat, so a link in the folder's place would show as a link rather than a 0700 folder.
        ASSERT_EQ(lstat(made.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0700u);
    }
    {
        // Someone made it open to others before us: refused, not repaired.
        ASSERT_EQ(chmod(made.c_str(), 0777), 0);
        // Empty counts as unset, so the fallback folder, now 0777, is checked and refused instead
        // of being set back to 0700.
        ScopedVariable xdg("XDG_RUNTIME_DIR", "");
        PosixInstanceChannel channel(dir.Path());
        std::string why;
        EXPECT_FALSE(channel.Open("com.example.viewer", why));
        EXPECT_EQ(why, made + " is open to other users (mode 0777)");
    }
    {
        // A runtime folder that fails the check makes Open fail with its reason; nothing else is
        // tried.
        ScopedVariable xdg("XDG_RUNTIME_DIR", MakeFolder(dir, "shared", 0755).c_str());
        PosixInstanceChannel channel(dir.Path());
        std::string why;
        EXPECT_FALSE(channel.Open("com.example.viewer", why));
        EXPECT_NE(why.find("is open to other users (mode 0755)"), std::string::npos);
    }
    {
        ScopedVariable xdg("XDG_RUNTIME_DIR", runtime.c_str());
        PosixInstanceChannel channel(dir.Path());
        std::string why;
        EXPECT_FALSE(channel.Open(std::string(100, 'n'), why));
        EXPECT_NE(why.find(" is too long"), std::string::npos);
    }
}

// Separate sessions of one user get separate addresses. An X screen number is ignored, so :0 and
// :0.0 match, and empty values count as unset.
TEST(PosixInstanceFolders, EachDisplayHasAnInstanceOfItsOwn)
{
    TempDir dir;
    ScopedVariable xdg("XDG_RUNTIME_DIR", MakeFolder(dir, "runtime").c_str());
    auto address = [&](const char* x11, const char* wayland) {
        ScopedVariable display("DISPLAY", x11);
        ScopedVariable waylandDisplay("WAYLAND_DISPLAY", wayland);
        PosixInstanceChannel channel(dir.Path());
        std::string why;
        EXPECT_TRUE(channel.Open("viewer", why)) << why;
        return channel.Address();
    };
    const std::string none = address(nullptr, nullptr);
    EXPECT_EQ(none, dir.Path() + "/runtime/viewer.socket");
    EXPECT_EQ(address(":0", nullptr), address(":0.0", nullptr)) << "one display, two screens";
    EXPECT_EQ(address("", ""), none);
    // Six setups that must be pairwise distinct; the nested loop compares each pair once.
    const std::string all[] = {none, address(":0", nullptr), address(":1", nullptr),
                               address("localhost:10.0", nullptr), address(nullptr, "wayland-0"),
                               address(":0", "wayland-0")};
    for (std::size_t i = 0; i < std::size(all); ++i) {
        for (std::size_t j = i + 1; j < std::size(all); ++j)
            EXPECT_NE(all[i], all[j]) << i << " " << j;
    }
}

// Two channels with one name and the same folders stand for two processes of one user. Members are
// built in declaration order, so dir exists before MakeFolder and the variables are set before
// either channel is built and opened.
class PosixInstanceChannels : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (PosixInstanceChannel* channel : {&first, &second}) {
            std::string why;
            ASSERT_TRUE(channel->Open("com.example.viewer", why)) << why;
        }
    }

    TempDir dir;
    ScopedVariable xdg{"XDG_RUNTIME_DIR", MakeFolder(dir, "runtime").c_str()};
    ScopedVariable display{"DISPLAY", nullptr};
    ScopedVariable wayland{"WAYLAND_DISPLAY", nullptr};
    PosixInstanceChannel first{dir.Path()};
    PosixInstanceChannel second{dir.Path()};
};

// Connect must report kNoListener until Listen runs, even though the name is already held.
TEST_F(PosixInstanceChannels, TheNameHasOneHolderAndTheOtherReachesIt)
{
    ASSERT_TRUE(first.TakeName());
    EXPECT_FALSE(second.TakeName());
    std::unique_ptr<InstanceConnection> connection;
    std::string why;
    EXPECT_EQ(second.Connect(connection, 1000, why), InstanceChannel::Connected::kNoListener)
        << "connected before anyone listens";
    ASSERT_TRUE(first.Listen(why)) << why;
    ASSERT_EQ(second.Connect(connection, 1000, why), InstanceChannel::Connected::kYes) << why;
    EXPECT_EQ(connection->PeerProcessId(), static_cast<unsigned long>(getpid()));
    EXPECT_TRUE(connection->PeerIsSameUser());
    EXPECT_EQ(connection->Write("hello", 1000), InstanceIo::kDone);

    std::unique_ptr<InstanceConnection> accepted = first.Accept();
    ASSERT_TRUE(accepted);
    std::string bytes;
    EXPECT_EQ(accepted->Read(5, bytes, 1000), InstanceIo::kDone);
    EXPECT_EQ(bytes, "hello");
    // Nothing more was written, so a one-byte read waits its 200 ms and times out, not broken.
    EXPECT_EQ(accepted->Read(1, bytes, 200), InstanceIo::kTimedOut);
    EXPECT_EQ(accepted->Write("JLOK", 1000), InstanceIo::kDone);
    accepted.reset();
    // What was written before the close is still read; then the end.
    EXPECT_EQ(connection->Read(4, bytes, 1000), InstanceIo::kDone);
    EXPECT_EQ(bytes, "JLOK");
    // Once the buffered reply is read, the closed peer makes the next read kBroken.
    EXPECT_EQ(connection->Read(1, bytes, 1000), InstanceIo::kBroken);

    // Close removes the socket file and gives up the name, so the second channel can take it.
    first.Close();
    struct stat info;
    EXPECT_NE(lstat(first.Address().c_str(), &info), 0) << "the socket file stayed";
    EXPECT_TRUE(second.TakeName()) << "the name was not given up";
}

// Interrupt from another thread must end a read waiting up to 60 s, as kBroken, and make a later
// Accept return null at once.
TEST_F(PosixInstanceChannels, InterruptEndsTheWaitsOfTheListeningSide)
{
    ASSERT_TRUE(first.TakeName());
    std::string why;
    ASSERT_TRUE(first.Listen(why)) << why;
    std::unique_ptr<InstanceConnection> connection;
    ASSERT_EQ(second.Connect(connection, 1000, why), InstanceChannel::Connected::kYes) << why;
    std::unique_ptr<InstanceConnection> accepted = first.Accept();
    ASSERT_TRUE(accepted);

    InstanceIo read = InstanceIo::kDone;
    bool acceptEnded = false;
    std::thread reader([&] {
        std::string bytes;
        read = accepted->Read(8, bytes, 60000);
        acceptEnded = first.Accept() == nullptr;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    first.Interrupt();
    // join comes before the checks so the thread's writes to read and acceptEnded are complete
    // when they are read.
    reader.join();
    EXPECT_EQ(read, InstanceIo::kBroken);
    EXPECT_TRUE(acceptEnded);
}

// The stale file must not pass for a first instance: Connect reports no listener, the name can be
// taken, and Listen puts a working socket at the same address.
TEST_F(PosixInstanceChannels, ASocketLeftByACrashedFirstInstanceIsReplaced)
{
    // A socket file with no one behind it, as a process killed while it
    // listened leaves it (the kernel dropped its lock).
    {
        const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        struct sockaddr_un address = {};
        address.sun_family = AF_UNIX;
        std::strcpy(address.sun_path, first.Address().c_str());
        ASSERT_EQ(bind(fd, reinterpret_cast<struct sockaddr*>(&address), sizeof address), 0);
        ASSERT_EQ(listen(fd, 1), 0);
        close(fd);
    }
    std::unique_ptr<InstanceConnection> connection;
    std::string why;
    EXPECT_EQ(second.Connect(connection, 1000, why), InstanceChannel::Connected::kNoListener);
    ASSERT_TRUE(second.TakeName());
    ASSERT_TRUE(second.Listen(why)) << why;
    EXPECT_EQ(first.Connect(connection, 1000, why), InstanceChannel::Connected::kYes) << why;
}

}  // namespace
