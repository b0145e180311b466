/*
 * Splits the class path on the platform's list separator and copies each entry in place, except
 * that an entry ending in "*" after a separator, or a bare "*", becomes the jar files of that
 * folder, sorted, each prefixed with the entry's folder text. A class path with no '*' at all is
 * returned unchanged without being split.
 */
#include "launcher/ClassPathWildcards.h"

#include <algorithm>

#include "launcher/Chars.h"
#include "launcher/Platform.h"

namespace {

bool IsJarName(const std::string& name)
{
    // The extension must be entirely upper or lower case: "a.jar" and "a.JAR" pass, "a.Jar" does
    // not.
    if (name.size() < 4 || name[name.size() - 4] != '.')
        return false;
    const std::string extension = name.substr(name.size() - 3);
    return extension == "jar" || extension == "JAR";
}

// The folder of a wildcard entry ("lib/" of "lib/*"), or false for an
// entry that is none. Windows takes '/' for a separator too.
bool WildcardFolder(Platform& platform, const std::string& entry, std::string& folder)
{
    if (entry.empty() || FindLastChar(entry, '*') != entry.size() - 1)
        return false;
    folder = entry.substr(0, entry.size() - 1);
    return folder.empty() || EndsWithSeparator(folder, platform.PathSeparator()) ||
           EndsWithSeparator(folder, '/');
}

}  // namespace

std::string ExpandClassPathWildcards(Platform& platform, const std::string& classPath)
{
    if (classPath.find('*') == std::string::npos)
        return classPath;
    const char listSeparator = platform.PathListSeparator();
    std::string expanded;
    bool first = true;
    std::string::size_type start = 0;
    for (;;) {
        const std::string::size_type end = FindChar(classPath, listSeparator, start);
        const std::string entry =
            classPath.substr(start, end == std::string::npos ? std::string::npos : end - start);
        std::string folder;
        if (WildcardFolder(platform, entry, folder)) {
            // Listed without its last separator, which may be either kind.
            const std::string listed = folder.empty()      ? std::string(".")
                                       : folder.size() > 1 ? folder.substr(0, folder.size() - 1)
                                                           : folder;
            StringList names = platform.ListFolder(listed);
            // std::string comparison sorts by byte, so the order does not depend on the folder
            // listing's order or the locale.
            std::sort(names.begin(), names.end());
            for (const std::string& name : names) {
                if (!IsJarName(name))
                    continue;
                // first stays true until something is written, so separators go only between
                // entries and a folder without jars adds neither names nor a separator.
                if (!first)
                    expanded += listSeparator;
                expanded += folder + name;
                first = false;
            }
        } else {
            if (!first)
                expanded += listSeparator;
            expanded += entry;
            first = false;
        }
        if (end == std::string::npos)
            return expanded;
        start = end + 1;
    }
}
