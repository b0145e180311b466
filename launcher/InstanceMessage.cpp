/*
 * Encodes a forwarded start as one length-prefixed message and decodes it in two steps. The
 * receiver checks the fixed header with ReadInstanceHeader, reads exactly the announced body, then
 * passes it to DecodeInstanceBody. AppendNumber and NumberAt write and read the little-endian
 * 32-bit numbers used on both sides. BodyReader keeps a read position that never passes the body's
 * end.
 */
#include "launcher/InstanceMessage.h"

namespace {

const char kMagic[] = {'J', 'L', 'F', 'W'};

void AppendNumber(std::string& out, std::uint32_t value)
{
    // Lowest byte first: 0x01020304 is written as 04 03 02 01.
    for (int shift = 0; shift < 32; shift += 8)
        out += static_cast<char>((value >> shift) & 0xff);
}

std::uint32_t NumberAt(const std::string& bytes, std::size_t at)
{
    std::uint32_t value = 0;
    // Reads from the highest byte down, undoing AppendNumber.
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
    return value;
}

// Takes numbers and texts off the front of a body, never past its end.
class BodyReader {
public:
    explicit BodyReader(const std::string& body) : body_(body) {}

    bool Number(std::uint32_t& value)
    {
        // Compares against what is left rather than adding to at_, so no sum can wrap; at_ never
        // exceeds the body's size, so the subtraction cannot wrap either.
        if (body_.size() - at_ < 4)
            return false;
        value = NumberAt(body_, at_);
        at_ += 4;
        return true;
    }

    bool Text(std::string& text)
    {
        std::uint32_t length = 0;
        if (!Number(length) || body_.size() - at_ < length)
            return false;
        text.assign(body_, at_, length);
        at_ += length;
        return true;
    }

    std::size_t Left() const { return body_.size() - at_; }

private:
    const std::string& body_;
    std::size_t at_ = 0;
};

}  // namespace

bool EncodeInstanceMessage(const ForwardedStart& start, std::string& message)
{
    // Counted first, each part checked before it is added (no sum can
    // wrap): nothing is built for a start that cannot be sent.
    if (start.workingDirectory.size() > kInstanceMessageLimit)
        return false;
    // The size is the header, the argument count and the directory's length field, then 4 bytes
    // plus the bytes of each argument. Arguments {"a"} with directory "C:" make 8 + 4 + 4 + 2 + 4
    // + 1 = 23 bytes.
    std::size_t size = kInstanceHeaderSize + 4 + 4 + start.workingDirectory.size();
    for (const std::string& argument : start.arguments) {
        if (argument.size() > kInstanceMessageLimit)
            return false;
        size += 4 + argument.size();
        if (size > kInstanceMessageLimit)
            return false;
    }
    if (size > kInstanceMessageLimit)
        return false;

    message.clear();
    message.reserve(size);
    message.append(kMagic, sizeof kMagic);
    // The header carries the body's length, which is the whole size less the 8 header bytes: 15 in
    // the example above.
    AppendNumber(message, static_cast<std::uint32_t>(size - kInstanceHeaderSize));
    AppendNumber(message, static_cast<std::uint32_t>(start.arguments.size()));
    for (const std::string& argument : start.arguments) {
        AppendNumber(message, static_cast<std::uint32_t>(argument.size()));
        message += argument;
    }
    AppendNumber(message, static_cast<std::uint32_t>(start.workingDirectory.size()));
    message += start.workingDirectory;
    return true;
}

bool ReadInstanceHeader(const std::string& header, std::size_t& bodyLength, std::string& why)
{
    if (header.size() != kInstanceHeaderSize || header.compare(0, 4, kMagic, 4) != 0) {
        why = "not a message of this launcher";
        return false;
    }
    const std::uint32_t length = NumberAt(header, 4);
    // Header and body together must stay within kInstanceMessageLimit, as EncodeInstanceMessage
    // makes them.
    if (length > kInstanceMessageLimit - kInstanceHeaderSize) {
        why = "longer than " + std::to_string(kInstanceMessageLimit) + " bytes";
        return false;
    }
    bodyLength = length;
    return true;
}

bool DecodeInstanceBody(const std::string& body, ForwardedStart& start, std::string& why)
{
    BodyReader reader(body);
    std::uint32_t count = 0;
    // Each argument takes at least its length: a count beyond that is a lie
    // that must not make the list grow.
    if (!reader.Number(count) || count > reader.Left() / 4) {
        why = "malformed: argument count";
        return false;
    }
    // Decoded into a local copy, so the caller's start stays unchanged on every failure.
    ForwardedStart decoded;
    decoded.arguments.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        std::string argument;
        if (!reader.Text(argument)) {
            why = "malformed: argument " + std::to_string(i + 1);
            return false;
        }
        decoded.arguments.push_back(std::move(argument));
    }
    if (!reader.Text(decoded.workingDirectory)) {
        why = "malformed: working directory";
        return false;
    }
    // Trailing bytes are refused, so a body holds exactly one start.
    if (reader.Left() != 0) {
        why = "malformed: " + std::to_string(reader.Left()) + " bytes after the working directory";
        return false;
    }
    start = std::move(decoded);
    return true;
}
