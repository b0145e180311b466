/*
 * Reads which machine a PE or ELF executable was built for from the first bytes of the file,
 * decides whether a library of that machine can be loaded by the launcher's own process, and names
 * a machine for messages. ReadExecutableMachine tries the PE layout first and then the ELF layout,
 * each filling an ExecutableMachine, and falls back to a default kUnknown result. IsOtherMachine
 * and MachineName only read such results. The byte readers expect the caller to have checked that
 * the indexed bytes lie inside the string.
 */
#include "jre/ExecutableHeader.h"

#include "launcher/Chars.h"

namespace {

uint16_t Little16(const std::string& bytes, std::size_t at)
{
    // The first byte is the low one: the bytes 0x64 0x86 give 0x8664.
    return static_cast<uint16_t>(static_cast<unsigned char>(bytes[at]) |
                                 static_cast<unsigned char>(bytes[at + 1]) << 8);
}

uint16_t Big16(const std::string& bytes, std::size_t at)
{
    // The first byte is the high one, as in a big-endian ELF file: the bytes 0x00 0x3E give 62.
    return static_cast<uint16_t>(static_cast<unsigned char>(bytes[at]) << 8 |
                                 static_cast<unsigned char>(bytes[at + 1]));
}

uint32_t Little32(const std::string& bytes, std::size_t at)
{
    // Two little-endian halves, the lower one first, so the four bytes at offset 0x3C form
    // e_lfanew.
    return static_cast<uint32_t>(Little16(bytes, at)) |
           static_cast<uint32_t>(Little16(bytes, at + 2)) << 16;
}

// MZ header, e_lfanew at 0x3C pointing at "PE\0\0", then the file header
// whose first field is the machine.
bool ReadPe(const std::string& head, ExecutableMachine& result)
{
    // At least 0x40 bytes are required, so that the four bytes read at 0x3C are present.
    if (head.size() < 0x40 || head[0] != 'M' || head[1] != 'Z')
        return false;
    const uint64_t peOffset = Little32(head, 0x3C);
    // The offset is widened to 64 bits so the sum cannot wrap, and 6 covers the four signature
    // bytes plus the two-byte machine field. A header beyond the bytes read fails here and is
    // treated as no PE file.
    if (peOffset + 6 > head.size())
        return false;
    const std::size_t at = static_cast<std::size_t>(peOffset);
    if (head.compare(at, 4, std::string("PE\0\0", 4)) != 0)
        return false;
    result.format = ExecutableMachine::kPe;
    result.machine = Little16(head, at + 4);
    return true;
}

// e_ident: magic, class (1: 32-bit, 2: 64-bit), data (1: little-endian,
// 2: big-endian); e_machine at 18 in that byte order, in both classes.
bool ReadElf(const std::string& head, ExecutableMachine& result)
{
    // 20 bytes reach e_machine, which lies at 18 and 19.
    if (head.size() < 20 || head.compare(0, 4, "\x7f" "ELF") != 0)
        return false;
    const int elfClass = head[4];
    const int data = head[5];
    if ((elfClass != 1 && elfClass != 2) || (data != 1 && data != 2))
        return false;
    result.format = ExecutableMachine::kElf;
    // Kept so that IsOtherMachine can tell a 32-bit ELF from a 64-bit one of the same e_machine.
    result.elfBits = elfClass == 1 ? 32 : 64;
    result.machine = data == 1 ? Little16(head, 18) : Big16(head, 18);
    return true;
}

}  // namespace

ExecutableMachine ReadExecutableMachine(const std::string& head)
{
    ExecutableMachine result;
    if (ReadPe(head, result) || ReadElf(head, result))
        return result;
    // A fresh result, because a failed ReadPe or ReadElf can leave result partly filled.
    return ExecutableMachine();
}

bool IsOtherMachine(const ExecutableMachine& library, const ExecutableMachine& own)
{
    // A PE library under an ELF launcher, or the reverse, is not reported as other either.
    if (library.format == ExecutableMachine::kUnknown || library.format != own.format)
        return false;
    // For PE both elfBits are 0, so only the machine field decides.
    return library.machine != own.machine || library.elfBits != own.elfBits;
}

std::string MachineName(const ExecutableMachine& machine)
{
    struct Known {
        ExecutableMachine::Format format;
        uint16_t machine;
        const char* name;
    };
    static const Known known[] = {
        {ExecutableMachine::kPe, 0x14c, "i386"},    {ExecutableMachine::kPe, 0x8664, "AMD64"},
        {ExecutableMachine::kPe, 0xAA64, "ARM64"},  {ExecutableMachine::kPe, 0x1c4, "ARMNT"},
        {ExecutableMachine::kPe, 0x200, "IA64"},    {ExecutableMachine::kElf, 3, "i386"},
        {ExecutableMachine::kElf, 62, "x86-64"},    {ExecutableMachine::kElf, 183, "AArch64"},
        {ExecutableMachine::kElf, 40, "ARM"},
    };
    // An unknown format is named before the table is searched, so its machine value, 0, is never
    // looked up.
    if (machine.format == ExecutableMachine::kUnknown)
        return "unknown";
    std::string name;
    for (const Known& k : known) {
        if (k.format == machine.format && k.machine == machine.machine)
            name = k.name;
    }
    // A machine missing from the table is still named by its number, so the message stays useful.
    if (name.empty())
        name = "machine 0x" + HexText(machine.machine, 4);
    // 64-bit machine code in a 32-bit ELF file (x32, ILP32) is no 64-bit
    // library.
    if (machine.format == ExecutableMachine::kElf && machine.elfBits == 32 &&
        (machine.machine == 62 || machine.machine == 183))
        name += " (32-bit)";
    return name;
}
