// A jar named by the configuration may be any file: truncated, damaged on
// purpose, a zip bomb, a manifest of endless lines. The readers must end,
// stay inside the bytes, and never hold more than their limits. The input
// is tried as a whole archive, as a raw deflate stream and as a manifest.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzCheck.h"
#include "jar/Inflate.h"
#include "jar/JarManifest.h"
#include "jar/ZipArchive.h"

namespace {

constexpr std::size_t kLimit = 1 << 20;

void CheckManifest(const std::string& text)
{
    ManifestAttributes attributes;
    if (!ReadManifest(text, attributes)) {
        Check(attributes.empty());
        return;
    }
    for (const auto& attribute : attributes) {
        Check(!attribute.first.empty() && attribute.first.size() <= 70);
        Check(attribute.first.find_first_of(" :\r\n") == std::string::npos);
        Check(attribute.second.find_first_of("\r\n") == std::string::npos);
    }
    const std::string value = ManifestValue(attributes, "Main-Class");
    Check(value.empty() || (value.front() != ' ' && value.back() != ' '));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);

    std::string out;
    const InflateResult inflated = Inflate(bytes, kLimit, out);
    Check(out.size() <= kLimit);
    if (inflated != InflateResult::Done)
        Check(inflated == InflateResult::Damaged || inflated == InflateResult::TooLarge);

    MemoryBytes source(bytes);
    ZipArchive archive;
    if (archive.Open(source)) {
        for (bool ignoreCase : {false, true}) {
            ZipEntry entry;
            if (!archive.Find("META-INF/MANIFEST.MF", entry, ignoreCase))
                continue;
            Check(entry.name.size() == 20);
            std::string contents;
            if (archive.ReadEntry(entry, kLimit, contents) == ZipEntryResult::Read) {
                Check(contents.size() <= kLimit && contents.size() == entry.size);
                CheckManifest(contents);
            } else {
                Check(contents.empty());
            }
        }
    }

    CheckManifest(bytes);
    return 0;
}
