#pragma once
#include <string>
#include <vector>

#include "brand/Bytes.h"

// File access for the tool; paths and arguments are UTF-8 on every system.

// The whole file; refuses with the system's reason.
Bytes ReadWholeFile(const std::string& path);

// Writes the file through a temporary file beside it and a rename, so that
// path is either left as it was or holds all of bytes. Refuses with the
// system's reason and leaves no temporary file behind.
void WriteFileAtomically(const std::string& path, const Bytes& bytes);

// The program's arguments after its name, as UTF-8 (on Windows read from
// the wide command line, so that any character passes).
std::vector<std::string> ProgramArguments(int argc, char** argv);
