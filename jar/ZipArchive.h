#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// A zip archive (a jar) read from its end: the end record, the central
// directory it points to, then single entries on demand. Only what the
// launcher needs of a jar: find an entry by name and read its bytes,
// stored or deflated. Every offset and size comes from the file and is
// checked before it is used; what is held in memory is bounded by the
// limits below, whatever the file says.

// Random access to the bytes of a file, or of anything else.
class ByteSource {
public:
    virtual ~ByteSource() = default;
    virtual std::uint64_t Size() const = 0;
    // Exactly size bytes from offset; false when they cannot all be read.
    virtual bool Read(std::uint64_t offset, std::size_t size, std::string& bytes) = 0;
};

// A ByteSource over bytes in memory.
class MemoryBytes : public ByteSource {
public:
    explicit MemoryBytes(std::string bytes) : bytes_(std::move(bytes)) {}
    std::uint64_t Size() const override { return bytes_.size(); }
    bool Read(std::uint64_t offset, std::size_t size, std::string& bytes) override;

private:
    std::string bytes_;
};

struct ZipEntry {
    std::string name;
    std::uint16_t method = 0;  // 0 stored, 8 deflated
    std::uint64_t compressedSize = 0;
    std::uint64_t size = 0;
    std::uint64_t localHeaderOffset = 0;  // from the start of the archive
};

enum class ZipEntryResult {
    Read,
    Damaged,      // a header that does not fit, data cut short or not decodable
    TooLarge,     // more bytes than the caller's limit
    Unsupported,  // compressed by a method other than stored or deflate
};

class ZipArchive {
public:
    // The largest central directory read: far beyond any real jar's (one
    // of 100,000 entries takes some 8 MB).
    static constexpr std::uint64_t kDirectoryLimit = std::uint64_t(64) << 20;

    // Reads the central directory; false when source holds no zip archive
    // that can be read. Bytes before the archive (a launcher the jar was
    // appended to) are allowed.
    bool Open(ByteSource& source);

    // The first entry of that name (letters compared without regard to case
    // when ignoreCase is set); false when there is none.
    bool Find(const std::string& name, ZipEntry& entry, bool ignoreCase) const;

    // The bytes of an entry, decompressed, if they are at most limit.
    ZipEntryResult ReadEntry(const ZipEntry& entry, std::size_t limit, std::string& bytes);

private:
    ByteSource* source_ = nullptr;
    // Where the archive starts in the source: bytes before it are not its own.
    std::uint64_t base_ = 0;
    std::string directory_;
    std::uint64_t entries_ = 0;
};
