/*
 * Reads a jar through the platform layer: FileBytes lets ZipArchive fetch ranges of the file on
 * demand, so only the end record, the central directory and the wanted entry are read. ReadJar
 * turns the file's state into a JarStatus and parses the manifest; ReadJarEntry fetches one entry
 * by its exact name.
 */
#include "jar/JarFile.h"

#include "jar/ZipArchive.h"
#include "launcher/Platform.h"

namespace {

constexpr const char* kManifestName = "META-INF/MANIFEST.MF";

// A file's bytes where the zip reader asks for them.
class FileBytes : public ByteSource {
public:
    FileBytes(Platform& platform, const std::string& path, std::uint64_t size)
        : platform_(platform), path_(path), size_(size)
    {
    }
    // The size from the file's status, taken once when the source is made.
    std::uint64_t Size() const override { return size_; }
    bool Read(std::uint64_t offset, std::size_t size, std::string& bytes) override
    {
        return platform_.ReadFileRange(path_, offset, size, bytes);
    }

private:
    Platform& platform_;
    std::string path_;
    std::uint64_t size_;
};

}  // namespace

JarContents ReadJar(Platform& platform, const std::string& path)
{
    JarContents jar;
    Platform::FileInfo info;
    // Any failure to get the status is reported as Missing.
    if (!platform.FileStatus(path, info)) {
        jar.status = JarStatus::Missing;
        return jar;
    }
    // Set before the zip checks so each early return below reports NotAJar.
    jar.status = JarStatus::NotAJar;
    if (info.folder)
        return jar;
    FileBytes bytes(platform, path, info.size);
    ZipArchive archive;
    if (!archive.Open(bytes))
        return jar;
    // The runtime also takes the manifest under another letter case.
    ZipEntry entry;
    // Exact case first, so an archive holding both spellings yields the exact one; a jar with
    // neither is still Read, with an empty manifest.
    if (!archive.Find(kManifestName, entry, false) && !archive.Find(kManifestName, entry, true)) {
        jar.status = JarStatus::Read;
        return jar;
    }
    std::string text;
    // An entry too large, in an unsupported method or damaged, and text the manifest rules refuse,
    // all report BadManifest.
    jar.status = archive.ReadEntry(entry, kManifestLimit, text) == ZipEntryResult::Read &&
                         ReadManifest(text, jar.manifest)
                     ? JarStatus::Read
                     : JarStatus::BadManifest;
    return jar;
}

bool ReadJarEntry(Platform& platform, const std::string& jar, const std::string& name,
                  std::size_t limit, std::string& bytes)
{
    bytes.clear();
    Platform::FileInfo info;
    if (!platform.FileStatus(jar, info) || info.folder)
        return false;
    FileBytes source(platform, jar, info.size);
    ZipArchive archive;
    ZipEntry entry;
    // Only an exact-case name is found here, unlike the manifest lookup in ReadJar.
    return archive.Open(source) && archive.Find(name, entry, false) &&
           archive.ReadEntry(entry, limit, bytes) == ZipEntryResult::Read;
}
