/*
 * Turns the program's arguments into a CommandLine. Each option is matched by exact text and its
 * value is checked at once, so a bad value stops parsing with a one-line Refusal. Version numbers
 * go through ParseVersionNumbers, and --set names are checked against a fixed list before both
 * halves are converted to UTF-16. Arguments that are not options are gathered and must come to
 * exactly two file names, unless help was asked for.
 */
#include "brand/CommandLine.h"

#include <algorithm>

#include "brand/Text.h"

const char* const kUsage =
    "Usage: brand [options] INPUT OUTPUT\n"
    "Writes OUTPUT, a copy of the launcher executable INPUT with the application's\n"
    "icon, version resource, manifest settings and subsystem. INPUT must not be\n"
    "signed: brand, then append any archive, then sign.\n"
    "\n"
    "  --icon FILE.ico           replace the application icon with every image of FILE.ico\n"
    "  --file-version A.B.C.D    the file version (four numbers, 0 to 65535)\n"
    "  --product-version A.B.C.D the product version\n"
    "  --set NAME=VALUE          a version string (repeatable); NAME is one of\n"
    "                            Comments, CompanyName, FileDescription, FileVersion,\n"
    "                            InternalName, LegalCopyright, LegalTrademarks,\n"
    "                            OriginalFilename, PrivateBuild, ProductName,\n"
    "                            ProductVersion, SpecialBuild; an empty VALUE removes it.\n"
    "                            FileVersion and ProductVersion default to the numbers given.\n"
    "  --execution-level LEVEL   asInvoker, highestAvailable or requireAdministrator\n"
    "  --utf8                    make UTF-8 the process code page (Windows 10 1903 and later)\n"
    "  --subsystem console|windows\n"
    "                            console: a console program, like java.exe (output, messages\n"
    "                            and the exit code in the console or the caller's pipes);\n"
    "                            windows: a windowed program, like javaw.exe (the default)\n"
    "  --help                    show this text\n"
    "\n"
    "Exit code 0 on success; otherwise one line on standard error and no OUTPUT.\n";

namespace {

const char* const kStringNames[] = {
    "Comments",        "CompanyName",      "FileDescription", "FileVersion",
    "InternalName",    "LegalCopyright",   "LegalTrademarks", "OriginalFilename",
    "PrivateBuild",    "ProductName",      "ProductVersion",  "SpecialBuild",
};

const char* const kExecutionLevels[] = {"asInvoker", "highestAvailable", "requireAdministrator"};

// Exact, case-sensitive match against the twelve names the usage text lists.
bool IsStringName(const std::string& name)
{
    return std::any_of(std::begin(kStringNames), std::end(kStringNames),
                       [&](const char* known) { return name == known; });
}

bool IsExecutionLevel(const std::string& level)
{
    return std::any_of(std::begin(kExecutionLevels), std::end(kExecutionLevels),
                       [&](const char* known) { return level == known; });
}

}  // namespace

VersionNumbers ParseVersionNumbers(const std::string& text, const std::string& option)
{
    // Built once up front so every failure below throws the same message, which names the option
    // and the text.
    const Refusal bad(option + ": \"" + text + "\" is not four numbers from 0 to 65535 (A.B.C.D)");
    VersionNumbers version;
    size_t at = 0;
    for (int part = 0; part < 4; ++part) {
        if (part > 0) {
            // Parts after the first must be preceded by a dot. For example, "1.2.3" fails here on
            // the fourth part, when the text runs out.
            if (at >= text.size() || text[at] != '.')
                throw bad;
            ++at;
        }
        const size_t start = at;
        unsigned long value = 0;
        while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
            value = value * 10 + static_cast<unsigned long>(text[at] - '0');
            // Checked digit by digit, so a long string of digits cannot overflow: "65536" fails on
            // its last digit. Leading zeros, as in "01", are accepted.
            if (value > 0xffff)
                throw bad;
            ++at;
        }
        // An empty part, as in "1..2.3" or ".1.2.3", has no digits and is refused.
        if (at == start)
            throw bad;
        version.parts[part] = static_cast<uint16_t>(value);
    }
    if (at != text.size())
        throw bad;
    return version;
}

CommandLine ParseCommandLine(const std::vector<std::string>& arguments)
{
    CommandLine commandLine;
    std::vector<std::string> files;
    bool optionsEnded = false;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // Anything shorter than two characters or not starting with '-' is a file name, including
        // a lone "-". After "--", every argument is a file name.
        if (optionsEnded || argument.size() < 2 || argument[0] != '-') {
            files.push_back(argument);
            continue;
        }
        // Consumes the next argument by advancing i, so an option's value is never parsed as an
        // option, even when it starts with '-'.
        const auto value = [&]() -> const std::string& {
            if (i + 1 >= arguments.size())
                throw Refusal(argument + " needs a value");
            return arguments[++i];
        };
        if (argument == "--") {
            optionsEnded = true;
        } else if (argument == "--help" || argument == "-h") {
            commandLine.help = true;
        } else if (argument == "--icon") {
            commandLine.icon = value();
            if (commandLine.icon.empty())
                throw Refusal("--icon needs a file");
        } else if (argument == "--file-version") {
            commandLine.version.fileVersion = ParseVersionNumbers(value(), argument);
        } else if (argument == "--product-version") {
            commandLine.version.productVersion = ParseVersionNumbers(value(), argument);
        } else if (argument == "--set") {
            const std::string& assignment = value();
            // Splits at the first '=', so the value itself may contain '=' signs.
            const size_t equals = assignment.find('=');
            if (equals == std::string::npos)
                throw Refusal("--set needs NAME=VALUE, not \"" + assignment + "\"");
            const std::string name = assignment.substr(0, equals);
            if (!IsStringName(name))
                throw Refusal("--set: \"" + name + "\" is not a version string name");
            // Each --set appends in command-line order; repeating a NAME adds another entry rather
            // than replacing the first.
            commandLine.version.strings.emplace_back(
                Utf16FromUtf8(name, "--set"),
                Utf16FromUtf8(assignment.substr(equals + 1), "the value of " + name));
        } else if (argument == "--execution-level") {
            commandLine.executionLevel = value();
            if (!IsExecutionLevel(commandLine.executionLevel))
                throw Refusal("--execution-level: \"" + commandLine.executionLevel +
                              "\" is not asInvoker, highestAvailable or requireAdministrator");
        } else if (argument == "--utf8") {
            commandLine.utf8 = true;
        } else if (argument == "--subsystem") {
            commandLine.subsystem = value();
            if (commandLine.subsystem != "console" && commandLine.subsystem != "windows")
                throw Refusal("--subsystem: \"" + commandLine.subsystem +
                              "\" is not console or windows");
        } else {
            throw Refusal("unknown option " + argument);
        }
    }
    // Returned before the file count is checked, so "brand --help" alone succeeds. Options given
    // with it are still validated above.
    if (commandLine.help)
        return commandLine;
    if (files.size() != 2)
        throw Refusal("expected INPUT and OUTPUT, got " + std::to_string(files.size()) + " file names");
    commandLine.input = files[0];
    commandLine.output = files[1];
    return commandLine;
}
