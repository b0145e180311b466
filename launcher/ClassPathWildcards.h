#pragma once
#include <string>

class Platform;

// Class-path wildcards, as the java command expands them: an entry whose
// last component is "*" stands for every file of that folder whose name
// ends in ".jar" or ".JAR", sorted by name (byte order), so that the class
// path is the same on every machine. A folder with no jars adds nothing;
// every other entry stays as it is, in its place.
std::string ExpandClassPathWildcards(Platform& platform, const std::string& classPath);
