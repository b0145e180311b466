#pragma once
#include <cstdint>
#include <ctime>
#include <string>

class Launcher;

// "Output File": a file that keeps what the program writes to standard
// output and standard error, the VM's own messages and the stack trace of
// an uncaught exception among it. A windowed program has nowhere else to
// show them.

// A file larger than this when a launch starts is renamed to NAME.1
// (replacing an older one) and started afresh.
constexpr std::uint64_t kOutputFileLimit = 1024 * 1024;

// The line each launch starts its part of the file with:
// "--- 2026-12-13 14:05:09, process 4242 ---".
std::string OutputStartLine(const std::tm& localTime, unsigned long processId);

// Sends standard output and standard error to launcher.outputFile when one
// is configured: its missing folders are made, a file over the limit rolls
// over, and the start line comes first. A file that cannot be used leaves
// the run as it would be without the key: no message, streams unchanged.
void UseOutputFile(Launcher& launcher);
