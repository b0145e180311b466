#pragma once
#include <string>
#include <utility>
#include <vector>

// The manifest of a jar (META-INF/MANIFEST.MF), read by the rules the Java
// runtime applies when it starts a jar, so that a manifest the runtime would
// refuse is refused here too, before a VM is created:
//  - lines end with LF, CR or CR LF, and none is longer than 512 bytes with
//    its line end (a last line without one is not taken);
//  - "Name: value" with a colon and a blank; a name of 1 to 70 letters,
//    digits, '_' and '-'; a line starting with a blank continues the value
//    of the line before it;
//  - the main section ends at the first empty line; every section after it
//    starts with "Name: ".
// Names are compared without regard to letter case; a name given twice
// keeps its last value.

using ManifestAttributes = std::vector<std::pair<std::string, std::string>>;

// The main section's attributes, in order; false for a manifest the
// runtime would refuse.
bool ReadManifest(const std::string& text, ManifestAttributes& main);

// The value of the last attribute of that name, with the blanks around it
// removed; empty when there is none.
std::string ManifestValue(const ManifestAttributes& attributes, const std::string& name);
