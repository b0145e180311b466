#pragma once
#include <cstddef>
#include <string>

#include "jar/JarManifest.h"

class Platform;

// A jar on disk as the launcher reads it before the VM exists: whether it
// is one, and what its manifest says.
enum class JarStatus {
    Read,         // a zip archive; its manifest, if it has one, can be read
    Missing,      // nothing of that name
    NotAJar,      // a folder, or a file that is no zip archive that can be read
    BadManifest,  // a manifest the runtime would refuse, or one that cannot be unpacked
};

struct JarContents {
    JarStatus status = JarStatus::Missing;
    // The main section of the manifest; empty for a jar without one.
    ManifestAttributes manifest;
};

// The largest manifest read: real ones are a few kilobytes, the longest
// class paths some hundreds.
constexpr std::size_t kManifestLimit = 8u << 20;

JarContents ReadJar(Platform& platform, const std::string& path);

// The bytes of one entry of a jar, at most limit of them; false when the
// jar or the entry cannot be read.
bool ReadJarEntry(Platform& platform, const std::string& jar, const std::string& name,
                  std::size_t limit, std::string& bytes);
