#pragma once
// Bytes as lower-case hex: how the test programs (the fake VM, the test DLLs,
// the UI driver, the version probe) write raw bytes into their records and
// JSON answers, so that any byte survives a line- and text-based channel.

#include <cstddef>
#include <string>

namespace testsupport {

inline std::string HexBytes(const void* data, std::size_t size)
{
    static const char digits[] = "0123456789abcdef";
    const unsigned char* bytes = static_cast<const unsigned char*>(data);
    std::string text;
    text.reserve(size * 2);
    for (std::size_t i = 0; i < size; ++i) {
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 15];
    }
    return text;
}

inline std::string HexBytes(const std::string& bytes)
{
    return HexBytes(bytes.data(), bytes.size());
}

}  // namespace testsupport
