#pragma once
#include <string>

#include "jre/JavaVersion.h"

// The version of an installed runtime from a text that names it: a registry
// subkey ("1.8.0_392", "17.0.9", Temurin's "8.0.392.8"), the JAVA_VERSION
// of a release file, or a folder or key name that only holds the number
// ("zulu-17", "jdk-8").
//
// Parsed as any version (missing components 0). Java 8 and older written in
// the new scheme (first number 2 to 8) is read in the old one, 1.N, so that a
// configured "1.8" keeps meaning Java 8 whichever way a vendor wrote it:
// 8.0.392.8 is 1.8.0.392 and jdk-8 is 1.8. False (and 0.0.0.0) without a
// digit.
bool RuntimeVersionFromText(const std::string& text, JavaVersion& version);

// The same for a name that is no version but holds one ("zulu-17", "jdk-8",
// "java-17-openjdk-amd64"): only its first number is read, the digits from
// the first one on with the points, underscores, plus and minus signs
// between them, so that "amd64" after it does not count.
bool RuntimeVersionFromName(const std::string& name, JavaVersion& version);
