// brand: writes a copy of a launcher executable with the application's
// icon, version resource, manifest settings and subsystem (see kUsage).
#include <cstdio>
#include <new>
#include <string>
#include <utility>

#include "brand/Brand.h"
#include "brand/CommandLine.h"
#include "brand/Files.h"

namespace {

// One line on standard error: control characters of a file name would
// break it.
void Report(const std::string& message)
{
    // Bytes below 0x20, newlines and tabs among them, become '?', so each message is exactly one
    // line; the newline is added after the scan.
    std::string line = "brand: " + message;
    for (char& c : line) {
        if (static_cast<unsigned char>(c) < 0x20)
            c = '?';
    }
    line += '\n';
    std::fputs(line.c_str(), stderr);
}

// Prefixes the icon path to a parse refusal; a refusal from reading the file itself passes
// unchanged.
std::vector<IconImage> ReadIcon(const std::string& path)
{
    const Bytes file = ReadWholeFile(path);
    try {
        return ReadIconFile(file);
    } catch (const Refusal& refusal) {
        throw Refusal(path + ": " + refusal.what());
    }
}

}  // namespace

int main(int argc, char** argv)
{
    CommandLine commandLine;
    try {
        // A usage error exits with 2, apart from the 1 of a failed branding.
        commandLine = ParseCommandLine(ProgramArguments(argc, argv));
    } catch (const Refusal& usage) {
        Report(std::string(usage.what()) + " (brand --help shows the usage)");
        return 2;
    }
    if (commandLine.help) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    try {
        Branding branding;
        // The icon is read before the input, so a bad icon is reported without the launcher being
        // read.
        if (!commandLine.icon.empty())
            branding.icon = ReadIcon(commandLine.icon);
        branding.version = commandLine.version;
        branding.executionLevel = commandLine.executionLevel;
        branding.utf8 = commandLine.utf8;
        branding.subsystem = commandLine.subsystem;

        Bytes input = ReadWholeFile(commandLine.input);
        Bytes output;
        try {
            // Moved, since input is not used again.
            output = BrandLauncher(std::move(input), branding);
        } catch (const Refusal& refusal) {
            throw Refusal(commandLine.input + ": " + refusal.what());
        }
        // Reached only when branding succeeded, so nothing is written for a failed run.
        WriteFileAtomically(commandLine.output, output);
    } catch (const Refusal& refusal) {
        Report(refusal.what());
        return 1;
    } catch (const std::bad_alloc&) {
        Report("out of memory");
        return 1;
    }
    return 0;
}
