#include "launcher/OutputFile.h"

#include "launcher/Chars.h"
#include "launcher/Launcher.h"

namespace {

std::string Digits(int value, std::string::size_type width)
{
    const std::string text = std::to_string(value);
    return std::string(text.size() < width ? width - text.size() : 0, '0') + text;
}

}  // namespace

std::string OutputStartLine(const std::tm& localTime, unsigned long processId)
{
    return "--- " + Digits(localTime.tm_year + 1900, 4) + "-" + Digits(localTime.tm_mon + 1, 2) +
           "-" + Digits(localTime.tm_mday, 2) + " " + Digits(localTime.tm_hour, 2) + ":" +
           Digits(localTime.tm_min, 2) + ":" + Digits(localTime.tm_sec, 2) + ", process " +
           std::to_string(processId) + " ---";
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
    const std::string line = OutputStartLine(local ? *local : std::tm(), platform.ProcessId());
    if (platform.Streams().RedirectOutput(path, line))
        launcher.trace.Line("output: " + path);
    else
        launcher.trace.Line("output: " + path + " cannot be written: output unchanged");
}
