#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "brand/Bytes.h"

// One block of a version resource (VS_VERSIONINFO and everything in it):
// a key, a value and child blocks.
struct VersionBlock {
    std::u16string key;
    uint16_t type = 0;  // 1: the value is text, 0: binary
    Bytes value;        // as stored; text with its terminating NUL
    std::vector<VersionBlock> children;
};

// The block tree of a version resource; refuses one that is malformed.
VersionBlock ReadVersionResource(const Bytes& data);

// The bytes of a block tree: every block on a 4-byte boundary, lengths
// filled in. Refuses a tree larger than a block's 16-bit length allows.
Bytes WriteVersionResource(const VersionBlock& root);

// Four numbers, most significant first, each 0 to 65535.
struct VersionNumbers {
    uint16_t parts[4] = {0, 0, 0, 0};
};

// "A.B.C.D"
std::string DottedVersion(const VersionNumbers& version);

// What branding changes in the version resource. Strings are set in
// every string table; an empty value removes the string. A version number
// given without its string ("FileVersion", "ProductVersion") sets that
// string to the dotted number.
struct VersionChanges {
    std::optional<VersionNumbers> fileVersion;
    std::optional<VersionNumbers> productVersion;
    std::vector<std::pair<std::u16string, std::u16string>> strings;  // in order, later wins

    bool Empty() const { return !fileVersion && !productVersion && strings.empty(); }
};

void ApplyVersionChanges(VersionBlock& root, const VersionChanges& changes);

// The string of that name in the first string table; nullopt when none.
std::optional<std::u16string> VersionString(const VersionBlock& root, const std::u16string& name);

// The fixed file and product versions of a VS_VERSION_INFO root.
VersionNumbers FixedFileVersion(const VersionBlock& root);
VersionNumbers FixedProductVersion(const VersionBlock& root);
