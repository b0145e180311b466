// The message a second start sends to the first: what it holds comes back
// byte for byte, and anything else (cut short, overlong, lying about its
// lengths) is refused before it can make the reader go past its end or
// grow without bound.
#include <gtest/gtest.h>

#include "launcher/InstanceMessage.h"

namespace {

// Splits a whole message and decodes it as the first instance does.
bool Decode(const std::string& message, ForwardedStart& start, std::string& why)
{
    // ReadInstanceHeader sees only the first kInstanceHeaderSize bytes. A message shorter than
    // that gives it a shorter header, which it refuses (the bare "JLFW" case below), so the
    // subtraction on the next check cannot wrap.
    std::size_t length = 0;
    if (!ReadInstanceHeader(message.substr(0, kInstanceHeaderSize), length, why))
        return false;
    // The announced length must equal the bytes that follow exactly: fewer and more are both
    // refused. Only then does the body alone go to DecodeInstanceBody.
    if (message.size() - kInstanceHeaderSize != length) {
        why = "length";
        return false;
    }
    return DecodeInstanceBody(message.substr(kInstanceHeaderSize), start, why);
}

// Writes four bytes, lowest first, so Number(20) is the bytes 20, 0, 0, 0. It builds expected
// messages and hand-made headers and bodies in the format's little-endian order.
std::string Number(std::uint32_t value)
{
    std::string bytes;
    for (int i = 0; i < 4; ++i)
        bytes += static_cast<char>((value >> (8 * i)) & 0xff);
    return bytes;
}

TEST(InstanceMessage, EveryStartComesBackAsItWasSent)
{
    // The starts cover no arguments, one empty argument, blanks and quotes, bytes above 127, and
    // NUL bytes inside an argument and as the whole directory. Lengths, not terminators, must
    // carry each string.
    const ForwardedStart starts[] = {
        {{}, ""},
        {{""}, "C:\\"},
        {{"report.txt", "two words", "\"quoted\"", "-nosplash"}, "C:\\Users\\Ann Lee\\Documents"},
        {{"caf\xe9 \x95\x5c.txt", "\xe6\x97\xa5\xe6\x9c\xac"},
         "/home/ann/\xe6\x96\x87\xe6\x9b\xb8"},
        {{std::string("nul\0inside", 10)}, std::string("\0", 1)},
    };
    for (const ForwardedStart& start : starts) {
        std::string message;
        ASSERT_TRUE(EncodeInstanceMessage(start, message));
        ForwardedStart back;
        std::string why;
        ASSERT_TRUE(Decode(message, back, why)) << why;
        EXPECT_EQ(back.arguments, start.arguments);
        EXPECT_EQ(back.workingDirectory, start.workingDirectory);
    }
}

TEST(InstanceMessage, TheLayoutIsLittleEndianLengthsAfterTheHeader)
{
    std::string message;
    // Worked: the body is the count (4 bytes), "ab" as length plus bytes (4 + 2), "" as a length
    // alone (4) and "C:" as length plus bytes (4 + 2). That gives 4 + 6 + 4 + 6 = 20, the length
    // after "JLFW".
    ASSERT_TRUE(EncodeInstanceMessage({{"ab", ""}, "C:"}, message));
    EXPECT_EQ(message, "JLFW" + Number(20) + Number(2) + Number(2) + "ab" + Number(0) +
                           Number(2) + "C:");
}

TEST(InstanceMessage, AStartOfMoreThanOneMegabyteIsNotEncoded)
{
    // Header, count, one argument's length, the directory's length.
    const std::size_t fixed = kInstanceHeaderSize + 4 + 4 + 4;
    // One argument of this size makes the message exactly kInstanceMessageLimit long, so the limit
    // itself is allowed both by the encoder and by Decode.
    ForwardedStart start{{std::string(kInstanceMessageLimit - fixed, 'x')}, ""};
    std::string message;
    ASSERT_TRUE(EncodeInstanceMessage(start, message));
    EXPECT_EQ(message.size(), kInstanceMessageLimit);
    ForwardedStart back;
    std::string why;
    EXPECT_TRUE(Decode(message, back, why)) << why;

    // A one-byte directory makes the message one byte over the limit.
    start.workingDirectory = "y";
    EXPECT_FALSE(EncodeInstanceMessage(start, message));
    start = {{std::string(kInstanceMessageLimit, 'x')}, ""};
    EXPECT_FALSE(EncodeInstanceMessage(start, message));
    // Each empty argument still costs its 4-byte length. kInstanceMessageLimit / 4 of them make
    // the lengths alone as large as the limit, before the header and count are added.
    start = {StringList(kInstanceMessageLimit / 4, ""), ""};
    EXPECT_FALSE(EncodeInstanceMessage(start, message));
}

TEST(InstanceMessage, HeadersThatAreNotOursOrAnnounceTooMuchAreRefused)
{
    const struct {
        std::string header;
        bool accepted;
        const char* why;
    } cases[] = {
        {"JLFW" + Number(4), true, ""},
        {"JLFW" + Number(kInstanceMessageLimit - kInstanceHeaderSize), true, ""},
        {"JLFW" + Number(kInstanceMessageLimit - kInstanceHeaderSize + 1), false,
         "longer than 1048576 bytes"},
        {"JLFW" + Number(0xffffffff), false, "longer than 1048576 bytes"},
        {"GET / HTTP/1.1", false, "not a message of this launcher"},
        {"jlfw" + Number(4), false, "not a message of this launcher"},
        {"JLFW", false, "not a message of this launcher"},
    };
    // On success why must stay empty. A header announcing one byte past the limit, or 0xffffffff,
    // is refused from the header alone, so nothing that size is ever read. A lower-case tag or the
    // bare 4-byte tag is refused as not this launcher's.
    for (const auto& c : cases) {
        std::size_t length = 0;
        std::string why;
        EXPECT_EQ(ReadInstanceHeader(c.header, length, why), c.accepted) << c.header;
        EXPECT_EQ(why, c.why);
    }
}

TEST(InstanceMessage, EveryBodyCutShortIsRefused)
{
    std::string message;
    ASSERT_TRUE(EncodeInstanceMessage({{"first", "", "third"}, "D:\\work"}, message));
    const std::string body = message.substr(kInstanceHeaderSize);
    // Every prefix shorter than the whole body, down to zero bytes, must fail, and the reason must
    // always start with "malformed: ".
    for (std::size_t size = 0; size < body.size(); ++size) {
        ForwardedStart start;
        std::string why;
        EXPECT_FALSE(DecodeInstanceBody(body.substr(0, size), start, why)) << size;
        EXPECT_EQ(why.rfind("malformed: ", 0), 0u) << why;
    }
}

TEST(InstanceMessage, BodiesThatLieAboutTheirLengthsAreRefused)
{
    const struct {
        std::string body;
        const char* why;
    } cases[] = {
        {Number(0xffffffff) + Number(0), "malformed: argument count"},
        {Number(3) + Number(0) + Number(0), "malformed: argument count"},
        {Number(1) + Number(100) + "short" + Number(0), "malformed: argument 1"},
        {Number(1) + Number(0xfffffffc) + Number(0), "malformed: argument 1"},
        {Number(0) + Number(10) + "C:", "malformed: working directory"},
        {Number(0) + Number(2) + "C:" + "more", "malformed: 4 bytes after the working directory"},
    };
    for (const auto& c : cases) {
        // The start is filled beforehand, so the last check proves a refused body leaves it as it
        // was. The 0xfffffffc length is so close to 2^32 that adding it to a 32-bit offset would
        // wrap, yet it must still be refused as too long.
        ForwardedStart start{{"kept"}, "kept"};
        std::string why;
        EXPECT_FALSE(DecodeInstanceBody(c.body, start, why));
        EXPECT_EQ(why, c.why);
        EXPECT_EQ(start.arguments, StringList{"kept"}) << "a refused body changed the start";
    }
}

}  // namespace
