/*
 * Reads at most 64 KiB of a runtime home's release file through Platform and scans it line by line
 * for JAVA_VERSION, dropping one pair of surrounding quotes from its value.
 */
#include "jre/ReleaseFile.h"

#include "launcher/Platform.h"

namespace {

constexpr std::size_t kReleaseFileLimit = 64 * 1024;

}  // namespace

bool ReleaseJavaVersion(const std::string& releaseText, std::string& version)
{
    const std::string prefix = "JAVA_VERSION=";
    std::string::size_type start = 0;
    while (start < releaseText.size()) {
        std::string::size_type end = releaseText.find('\n', start);
        if (end == std::string::npos)
            end = releaseText.size();
        std::string line = releaseText.substr(start, end - start);
        // This steps past the newline; on a last line without one, start goes beyond the size and
        // the loop ends.
        start = end + 1;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // The first JAVA_VERSION line decides: an empty value there returns false without
        // searching further.
        if (line.compare(0, prefix.size(), prefix) != 0)
            continue;
        std::string value = line.substr(prefix.size());
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        if (value.empty())
            return false;
        version = value;
        return true;
    }
    return false;
}

bool ReadReleaseVersion(Platform& platform, const std::string& home, std::string& version)
{
    std::string text;
    return platform.ReadFileBytes(home + "release", kReleaseFileLimit, text) &&
           ReleaseJavaVersion(text, version);
}
