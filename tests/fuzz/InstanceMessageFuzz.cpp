// A first instance reads messages from any process of its user that
// connects, in any state: every input is refused or is one start, and a
// start that is accepted is exactly what its sender encoded.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzCheck.h"
#include "launcher/InstanceMessage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);

    // As a whole message: header, then the body it announces.
    std::size_t length = 0;
    std::string why;
    if (ReadInstanceHeader(input.substr(0, kInstanceHeaderSize), length, why)) {
        Check(input.size() >= kInstanceHeaderSize);
        Check(length <= kInstanceMessageLimit - kInstanceHeaderSize);
        ForwardedStart start;
        if (input.size() - kInstanceHeaderSize == length &&
            DecodeInstanceBody(input.substr(kInstanceHeaderSize), start, why)) {
            std::string again;
            Check(EncodeInstanceMessage(start, again));
            Check(again == input);
        }
    } else {
        Check(!why.empty());
    }

    // As a body on its own.
    ForwardedStart start{{"before"}, "before"};
    why.clear();
    if (DecodeInstanceBody(input, start, why)) {
        std::string again;
        if (EncodeInstanceMessage(start, again))
            Check(again.compare(kInstanceHeaderSize, std::string::npos, input) == 0);
    } else {
        Check(!why.empty());
        Check(start.arguments.size() == 1 && start.arguments[0] == "before");
    }
    return 0;
}
