#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "launcher/StringList.h"

// What a second start of an application hands to the first: its program
// arguments and its working directory, as the bytes it has them in.
struct ForwardedStart {
    StringList arguments;
    std::string workingDirectory;
};

// The message between two starts. Every number is an unsigned 32-bit
// little-endian value:
//
//   header  "JLFW", the body's length
//   body    the number of arguments, then each argument as its length and
//           its bytes, then the working directory as its length and bytes
//
// A whole message is at most kInstanceMessageLimit bytes; the reader
// checks every length against what is left before it takes a byte, so
// that any input is either one well-formed start or refused.
constexpr std::size_t kInstanceHeaderSize = 8;
constexpr std::size_t kInstanceMessageLimit = 1024 * 1024;

// The first instance's answers: it has taken the start over, or it cannot
// deliver starts (its "Forward To" has no such method), so the sender runs
// on its own. A first instance that is ending gives no answer: the sender
// tries again, and becomes the next first instance.
constexpr const char* kInstanceAcknowledgement = "JLOK";
constexpr const char* kInstanceRefusal = "JLNO";
constexpr std::size_t kInstanceAnswerSize = 4;

// The whole message for a start; false when it would exceed the limit.
bool EncodeInstanceMessage(const ForwardedStart& start, std::string& message);

// The body's length from the first kInstanceHeaderSize bytes of a message;
// false, with the reason, for a header that is not one or announces more
// than the limit allows.
bool ReadInstanceHeader(const std::string& header, std::size_t& bodyLength, std::string& why);

// The start a body holds; false, with the reason, for a body that is cut
// short, runs over or holds more than one start.
bool DecodeInstanceBody(const std::string& body, ForwardedStart& start, std::string& why);
