#pragma once
// The first bytes of executable files as linkers write them, for tests of
// the header check that need files of machines the build has no tools for.
#include <cstdint>
#include <string>

namespace testbytes {

// An MZ stub, e_lfanew = 0x80, "PE\0\0", then the file header's Machine.
inline std::string PeHead(uint16_t machine, uint32_t peOffset = 0x80)
{
    std::string bytes(peOffset + 24, '\0');
    bytes[0] = 'M';
    bytes[1] = 'Z';
    for (int i = 0; i < 4; ++i)
        bytes[0x3C + i] = static_cast<char>(peOffset >> (8 * i));
    bytes.replace(peOffset, 4, std::string("PE\0\0", 4));
    bytes[peOffset + 4] = static_cast<char>(machine & 0xff);
    bytes[peOffset + 5] = static_cast<char>(machine >> 8);
    return bytes;
}

// An ELF identification and header up to e_machine: class 1 (32-bit) or 2
// (64-bit), data 1 (little-endian) or 2 (big-endian).
inline std::string ElfHead(int elfClass, int data, uint16_t machine)
{
    std::string bytes(64, '\0');
    bytes.replace(0, 4, "\x7f" "ELF");
    bytes[4] = static_cast<char>(elfClass);
    bytes[5] = static_cast<char>(data);
    bytes[6] = 1;                                  // EV_CURRENT
    bytes[16] = 3;                                 // ET_DYN
    bytes[data == 1 ? 18 : 19] = static_cast<char>(machine & 0xff);
    bytes[data == 1 ? 19 : 18] = static_cast<char>(machine >> 8);
    return bytes;
}

}  // namespace testbytes
