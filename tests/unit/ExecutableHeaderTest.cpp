// The machine of an executable from its first bytes; real libraries of both
// Windows machines are read under Wine (tests/win), the real libjvm.so and a
// 32-bit library on Linux (tests/linux).
#include <gtest/gtest.h>

#include "ExecutableBytes.h"
#include "jre/ExecutableHeader.h"

namespace {

using testbytes::ElfHead;
using testbytes::PeHead;

// One row of the table: the bytes to read and the format, machine and ELF word size expected of
// them; elfBits stays 0 for PE heads and for anything unread.
struct HeadCase {
    const char* what;
    std::string head;
    ExecutableMachine::Format format;
    uint16_t machine;
    int elfBits;
};

TEST(ExecutableHeader, ReadsTheMachine)
{
    // PeHead puts the signature at 0x80, so cutting at 0x84 keeps "PE\0\0" whole but drops the two
    // Machine bytes at 0x84 and 0x85.
    const std::string truncatedPe = PeHead(0x8664).substr(0, 0x84);  // "PE\0\0" but no machine
    // Byte 0x81 is the 'E' of the signature at 0x80, so the head keeps its full length but must
    // still be rejected.
    std::string badSignature = PeHead(0x14c);
    badSignature[0x81] = 'X';
    // An MZ stub whose e_lfanew bytes at 0x3C to 0x3F are all 0xff, an offset of 0xffffffff in a
    // buffer of only 0x40 bytes; the case expects kUnknown.
    std::string farOffset(0x40, '\0');
    farOffset[0] = 'M';
    farOffset[1] = 'Z';
    farOffset[0x3C] = farOffset[0x3D] = farOffset[0x3E] = farOffset[0x3F] = '\xff';
    const HeadCase cases[] = {
        {"PE i386", PeHead(0x14c), ExecutableMachine::kPe, 0x14c, 0},
        {"PE AMD64", PeHead(0x8664), ExecutableMachine::kPe, 0x8664, 0},
        {"PE header further in", PeHead(0xAA64, 0x400), ExecutableMachine::kPe, 0xAA64, 0},
        {"PE cut in the file header", truncatedPe, ExecutableMachine::kUnknown, 0, 0},
        {"no PE signature", badSignature, ExecutableMachine::kUnknown, 0, 0},
        {"e_lfanew far beyond the bytes", farOffset, ExecutableMachine::kUnknown, 0, 0},
        {"a few bytes of MZ", std::string("MZ\x90\0", 4), ExecutableMachine::kUnknown, 0, 0},
        {"ELF x86-64", ElfHead(2, 1, 62), ExecutableMachine::kElf, 62, 64},
        {"ELF i386", ElfHead(1, 1, 3), ExecutableMachine::kElf, 3, 32},
        {"ELF big-endian", ElfHead(2, 2, 21), ExecutableMachine::kElf, 21, 64},
        {"ELF of an unknown class", ElfHead(3, 1, 62), ExecutableMachine::kUnknown, 0, 0},
        {"ELF of an unknown byte order", ElfHead(2, 0, 62), ExecutableMachine::kUnknown, 0, 0},
        {"ELF cut before e_machine", ElfHead(2, 1, 62).substr(0, 19), ExecutableMachine::kUnknown,
         0, 0},
        {"text", "decoy: not a library\r\n", ExecutableMachine::kUnknown, 0, 0},
        {"empty", "", ExecutableMachine::kUnknown, 0, 0},
    };
    // Each field is checked on its own and tagged with the case's name, so a failing row names
    // itself in the output.
    for (const HeadCase& c : cases) {
        const ExecutableMachine machine = ReadExecutableMachine(c.head);
        EXPECT_EQ(machine.format, c.format) << c.what;
        EXPECT_EQ(machine.machine, c.machine) << c.what;
        EXPECT_EQ(machine.elfBits, c.elfBits) << c.what;
    }
}

// In these rows, two readable heads of one format count as other machines when their machine or
// their ELF word size differs.
TEST(ExecutableHeader, OnlyAKnownOtherMachineIsOther)
{
    const ExecutableMachine win32 = {ExecutableMachine::kPe, 0x14c, 0};
    const ExecutableMachine win64 = {ExecutableMachine::kPe, 0x8664, 0};
    const ExecutableMachine linux64 = {ExecutableMachine::kElf, 62, 64};
    // A default-built value stands for bytes that could not be read; MachineName calls it
    // "unknown".
    const ExecutableMachine unknown;
    EXPECT_TRUE(IsOtherMachine(win64, win32));
    EXPECT_TRUE(IsOtherMachine(win32, win64));
    EXPECT_FALSE(IsOtherMachine(win32, win32));
    EXPECT_TRUE(IsOtherMachine({ExecutableMachine::kElf, 3, 32}, linux64));
    EXPECT_TRUE(IsOtherMachine({ExecutableMachine::kElf, 62, 32}, linux64));  // x32
    EXPECT_FALSE(IsOtherMachine(linux64, linux64));
    // What cannot be read, or is of another kind altogether, is left to the
    // loader: it will say what is wrong.
    EXPECT_FALSE(IsOtherMachine(unknown, win32));
    // A Linux library against a Windows process differs in format, not in machine, so it is not
    // flagged.
    EXPECT_FALSE(IsOtherMachine(linux64, win32));
    EXPECT_FALSE(IsOtherMachine(win64, unknown));
}

TEST(ExecutableHeader, MachineNames)
{
    EXPECT_EQ(MachineName({ExecutableMachine::kPe, 0x14c, 0}), "i386");
    EXPECT_EQ(MachineName({ExecutableMachine::kPe, 0x8664, 0}), "AMD64");
    EXPECT_EQ(MachineName({ExecutableMachine::kElf, 62, 64}), "x86-64");
    // For ELF the word size joins the name: machine 62 with 32 bits gets "(32-bit)", with 64 bits
    // it does not.
    EXPECT_EQ(MachineName({ExecutableMachine::kElf, 62, 32}), "x86-64 (32-bit)");
    // A machine with no name falls back to "machine 0x" and four lowercase hex digits,
    // zero-padded: 0 gives 0x0000 and 0xA0F0 gives 0xa0f0.
    EXPECT_EQ(MachineName({ExecutableMachine::kPe, 0x1234, 0}), "machine 0x1234");
    EXPECT_EQ(MachineName({ExecutableMachine::kElf, 0, 64}), "machine 0x0000");
    EXPECT_EQ(MachineName({ExecutableMachine::kPe, 0xa0f0, 0}), "machine 0xa0f0");
    EXPECT_EQ(MachineName(ExecutableMachine()), "unknown");
}

}  // namespace
