/*
 * Sends the program's standard output and error to the configured file, one headed part per
 * launch. UseOutputFile checks the path through the Platform, renames a file over the limit to
 * NAME.1 or makes its missing folder, then hands the heading from OutputStartLine to the
 * platform's streams; failures reach only the trace.
 */
#include "launcher/OutputFile.h"

#include "launcher/Chars.h"
#include "launcher/Launcher.h"

std::string OutputStartLine(const std::tm& localTime, unsigned long processId)
{
    // The digits by hand: the C library's formatting would bring its whole
    // printf machinery into the Windows executable.
    char stamp[] = "--- 0000-00-00 00:00:00";
    const auto put = [&stamp](int end, int value) {
        // Fills digits right to left from end; only '0' places are overwritten, so a separator
        // stops it: put(10, 3) gives "03", and a zero value leaves the zeros.
        for (int at = end; value > 0 && stamp[at] == '0'; --at, value /= 10)
            stamp[at] = static_cast<char>('0' + value % 10);
    };
    put(7, localTime.tm_year + 1900);
    put(10, localTime.tm_mon + 1);
    put(13, localTime.tm_mday);
    put(16, localTime.tm_hour);
    put(19, localTime.tm_min);
    put(22, localTime.tm_sec);
    // The parentheses make the right side a std::string first; adding a string literal straight to
    // the char array would add two pointers and not compile.
    return stamp + (", process " + std::to_string(processId) + " ---");
}

void UseOutputFile(Launcher& launcher)
{
    const std::string& path = launcher.outputFile;
    if (path.empty())
        return;
    Platform& platform = launcher.platform;
    const char separator = platform.PathSeparator();

    Platform::FileInfo info;
    if (platform.FileStatus(path, info)) {
        if (!info.folder && info.size > kOutputFileLimit) {
            const std::string older = path + ".1";
            if (platform.RenameFile(path, older))
                launcher.trace.Line("output: " + path + " renamed to " + older);
        }
    } else {
        const std::string folder = FolderOf(path, separator);
        if (!folder.empty())
            platform.CreateFolder(WithoutTrailingSeparator(folder, separator));
    }

    // Read once, before the VM exists: nothing else in the process calls
    // localtime yet.
    const std::time_t now = std::time(nullptr);
    const std::tm* local = std::localtime(&now);
    // With no local time the zeroed tm yields "1900-01-00 00:00:00".
    const std::string line = OutputStartLine(local ? *local : std::tm(), platform.ProcessId());
    if (platform.Streams().RedirectOutput(path, line))
        launcher.trace.Line("output: " + path);
    else
        launcher.trace.Line("output: " + path + " cannot be written: output unchanged");
}
