#pragma once
#include <cstdint>
#include <string>

// The machine an executable file is built for, from its header: a PE file
// (Windows) or an ELF file (Linux). A process can load only libraries of its
// own machine; the launcher reads the header first so that a library of
// another machine is passed over instead of failing to load.
struct ExecutableMachine {
    enum Format { kUnknown, kPe, kElf };
    Format format = kUnknown;
    // PE: the file header's Machine (0x14c i386, 0x8664 AMD64); ELF: e_machine
    // (3 i386, 62 x86-64).
    uint16_t machine = 0;
    // ELF only: 32 or 64 from the file's class; 0 for PE, whose machine
    // alone decides.
    int elfBits = 0;
};

// The first bytes of a PE file that hold its machine, for any file whose
// headers start near its beginning, as linkers write them.
constexpr std::size_t kExecutableHeadSize = 4096;

// Reads the machine from the first bytes of a file; kUnknown when they are
// no PE or ELF header (a text, a truncated file, anything else).
ExecutableMachine ReadExecutableMachine(const std::string& head);

// True when a library of that machine cannot be loaded by a process of the
// own one. A file of unknown kind is never "other": loading it tells.
bool IsOtherMachine(const ExecutableMachine& library, const ExecutableMachine& own);

// A name for messages and the trace: "i386", "AMD64", "x86-64", ...
std::string MachineName(const ExecutableMachine& machine);
