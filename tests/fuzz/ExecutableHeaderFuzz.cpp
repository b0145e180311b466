// The first bytes of a VM library decide whether it is of the launcher's
// machine. A library may be anything a user put there: a truncated file, a
// text, a header whose offsets point anywhere. The check must stay inside
// the bytes and only name a machine that the header holds.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzCheck.h"
#include "jre/ExecutableHeader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string head(reinterpret_cast<const char*>(data), size);
    const ExecutableMachine machine = ReadExecutableMachine(head);
    switch (machine.format) {
    case ExecutableMachine::kPe:
        Check(head.compare(0, 2, "MZ") == 0);
        Check(machine.elfBits == 0);
        break;
    case ExecutableMachine::kElf:
        Check(head.compare(0, 4, "\x7f" "ELF") == 0);
        Check(machine.elfBits == 32 || machine.elfBits == 64);
        break;
    case ExecutableMachine::kUnknown:
        Check(machine.machine == 0 && machine.elfBits == 0);
        break;
    }
    Check(!IsOtherMachine(machine, machine));
    Check(!MachineName(machine).empty());
    for (const ExecutableMachine own : {ExecutableMachine{ExecutableMachine::kPe, 0x14c, 0},
                                        ExecutableMachine{ExecutableMachine::kElf, 62, 64}}) {
        // Only a header of the own kind can be of another machine.
        if (IsOtherMachine(machine, own))
            Check(machine.format == own.format);
    }
    return 0;
}
