#pragma once
#include <string>

class Platform;

// The "release" file at the top of a Java runtime (every JDK 8 and later,
// every jlink image): lines of KEY="value", among them JAVA_VERSION.

// The JAVA_VERSION of a release file's text; false when absent or empty.
bool ReleaseJavaVersion(const std::string& releaseText, std::string& version);

// The JAVA_VERSION of the release file in a home (which ends with a
// separator); false when there is no such file or no such line. Reads only
// the head of the file: a real one is a few hundred bytes.
bool ReadReleaseVersion(Platform& platform, const std::string& home, std::string& version);
