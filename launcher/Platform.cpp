#include "launcher/Platform.h"

#include "launcher/Chars.h"

bool Platform::ConfigurationPath(const std::string& modulePath, std::string& iniPath)
{
    // The last '.' of the whole path, not only of the file name.
    const std::string::size_type dot = FindLastChar(modulePath, '.');
    if (dot == std::string::npos)
        return false;
    iniPath = modulePath.substr(0, dot + 1) + "ini";
    return true;
}

bool Platform::SameFolder(const std::string& a, const std::string& b)
{
    const char separator = PathSeparator();
    return WithoutTrailingSeparator(a, separator) == WithoutTrailingSeparator(b, separator);
}

bool Platform::IsAbsolutePath(const std::string& path) const
{
    // Windows takes '/' for a separator too: C:/Java and //server/share.
    auto separator = [](char c) { return c == '\\' || c == '/'; };
    const bool drive = path.size() >= 3 &&
                       ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z')) &&
                       path[1] == ':' && separator(path[2]);
    const bool unc = path.size() >= 3 && separator(path[0]) && separator(path[1]) &&
                     !separator(path[2]);
    return drive || unc;
}
