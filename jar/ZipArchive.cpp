/*
 * Reads zip archives from a ByteSource without loading them whole. Open finds the end record,
 * follows it to the ZIP64 end record when a field is saturated, and keeps the raw central
 * directory, the entry count and base_, the number of bytes placed before the archive. Find walks
 * that directory header by header and fills a ZipEntry; ReadEntry shifts the entry's local header
 * offset by base_ to fetch the data and unpack it. Open must succeed before Find or ReadEntry, and
 * the source must outlive the archive, which keeps a pointer to it.
 */
#include "jar/ZipArchive.h"

#include <algorithm>
#include <utility>

#include "jar/Inflate.h"

namespace {

constexpr std::uint32_t kEndSignature = 0x06054b50;
constexpr std::uint32_t kZip64EndSignature = 0x06064b50;
constexpr std::uint32_t kZip64LocatorSignature = 0x07064b50;
constexpr std::uint32_t kDirectorySignature = 0x02014b50;
constexpr std::uint32_t kLocalSignature = 0x04034b50;

// Fixed sizes of the end record, ZIP64 locator, ZIP64 end record, and central and local file
// headers, before their variable parts.
constexpr std::size_t kEndSize = 22;
constexpr std::size_t kZip64LocatorSize = 20;
constexpr std::size_t kZip64EndSize = 56;
constexpr std::size_t kDirectoryHeaderSize = 46;
constexpr std::size_t kLocalHeaderSize = 30;
// The comment length is 16 bits, so the end record starts within the last 22 + 65535 bytes.
constexpr std::size_t kMaxCommentSize = 0xffff;

constexpr std::uint16_t kStored = 0;
constexpr std::uint16_t kDeflated = 8;
// Bit 0 of the general purpose flags marks an encrypted entry.
constexpr std::uint16_t kEncryptedFlag = 1;

// Little-endian reads; every caller first makes sure the 2, 4 or 8 bytes lie inside bytes.
std::uint16_t U16(const std::string& bytes, std::size_t at)
{
    return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[at]) |
                                      static_cast<unsigned char>(bytes[at + 1]) << 8);
}

std::uint32_t U32(const std::string& bytes, std::size_t at)
{
    return static_cast<std::uint32_t>(U16(bytes, at)) |
           static_cast<std::uint32_t>(U16(bytes, at + 2)) << 16;
}

std::uint64_t U64(const std::string& bytes, std::size_t at)
{
    return static_cast<std::uint64_t>(U32(bytes, at)) |
           static_cast<std::uint64_t>(U32(bytes, at + 4)) << 32;
}

// Compares name.size() bytes; Find checks the stored length first. Case folding covers ASCII
// letters only.
bool SameName(const char* stored, const std::string& name, bool ignoreCase)
{
    for (std::size_t i = 0; i < name.size(); ++i) {
        char a = stored[i];
        char b = name[i];
        if (ignoreCase) {
            a = (a >= 'A' && a <= 'Z') ? static_cast<char>(a - 'A' + 'a') : a;
            b = (b >= 'A' && b <= 'Z') ? static_cast<char>(b - 'A' + 'a') : b;
        }
        if (a != b)
            return false;
    }
    return true;
}

// The values a central directory header leaves at their maximum stand in
// its ZIP64 extra field, in this order: size, compressed size, offset.
bool ReadZip64Extra(const std::string& extra, ZipEntry& entry, bool size, bool compressed,
                    bool offset)
{
    // The extra field is a chain of blocks, each an id, a length and data; id 0x0001 is the ZIP64
    // block.
    std::size_t at = 0;
    while (at + 4 <= extra.size()) {
        const std::uint16_t id = U16(extra, at);
        const std::uint16_t length = U16(extra, at + 2);
        at += 4;
        // A block claiming more bytes than remain makes the entry unreadable.
        if (length > extra.size() - at)
            return false;
        if (id == 0x0001) {
            std::size_t field = at;
            const std::size_t end = at + length;
            // Only saturated values appear, 8 bytes each: with size and offset saturated, size is
            // at 0 and the offset at 8.
            for (auto [wanted, value] : {std::pair<bool, std::uint64_t*>{size, &entry.size},
                                         {compressed, &entry.compressedSize},
                                         {offset, &entry.localHeaderOffset}}) {
                if (!wanted)
                    continue;
                if (end - field < 8)
                    return false;
                *value = U64(extra, field);
                field += 8;
            }
            // Blocks after the ZIP64 one are not examined.
            return true;
        }
        at += length;
    }
    // Values at their maximum without the field that holds the real ones.
    return !size && !compressed && !offset;
}

}  // namespace

bool MemoryBytes::Read(std::uint64_t offset, std::size_t size, std::string& bytes)
{
    // The subtraction keeps offset + size from overflowing.
    if (offset > bytes_.size() || size > bytes_.size() - offset)
        return false;
    bytes.assign(bytes_, static_cast<std::size_t>(offset), size);
    return true;
}

bool ZipArchive::Open(ByteSource& source)
{
    // State from an earlier Open is dropped first, so a failed Open leaves no entries to find.
    source_ = &source;
    directory_.clear();
    entries_ = 0;
    const std::uint64_t total = source.Size();
    if (total < kEndSize)
        return false;

    // The end record is the last thing in the file, followed only by its
    // comment: look for its signature backwards from the end.
    const std::uint64_t tailSize = std::min<std::uint64_t>(total, kEndSize + kMaxCommentSize);
    std::string tail;
    if (!source.Read(total - tailSize, static_cast<std::size_t>(tailSize), tail))
        return false;
    std::size_t found = std::string::npos;
    // Scans from the last position where a whole record fits back to the start of tail; the match
    // nearest the end whose comment fits in the tail is taken.
    for (std::size_t at = tail.size() - kEndSize + 1; at-- > 0;) {
        if (U32(tail, at) == kEndSignature && at + kEndSize + U16(tail, at + 20) <= tail.size()) {
            found = at;
            break;
        }
    }
    if (found == std::string::npos)
        return false;
    const std::uint64_t endPosition = total - tailSize + found;
    // Offsets 10, 12 and 16 hold the total entry count, directory size and directory offset.
    std::uint64_t entries = U16(tail, found + 10);
    std::uint64_t directorySize = U32(tail, found + 12);
    std::uint64_t directoryOffset = U32(tail, found + 16);
    // Where the directory ends: at the end record, or at the ZIP64 one.
    std::uint64_t directoryEnd = endPosition;

    // Any saturated value sends the reader to ZIP64; without a locator the 32-bit values are used
    // as they are.
    if (entries == 0xffff || directorySize == 0xffffffffu || directoryOffset == 0xffffffffu) {
        std::string locator;
        if (endPosition >= kZip64LocatorSize &&
            source.Read(endPosition - kZip64LocatorSize, kZip64LocatorSize, locator) &&
            U32(locator, 0) == kZip64LocatorSignature) {
            // The ZIP64 end record lies right before its locator in every
            // archive written in one go; its recorded offset does not count
            // bytes before the archive.
            if (endPosition < kZip64LocatorSize + kZip64EndSize)
                return false;
            const std::uint64_t zip64End = endPosition - kZip64LocatorSize - kZip64EndSize;
            std::string record;
            if (!source.Read(zip64End, kZip64EndSize, record) ||
                U32(record, 0) != kZip64EndSignature)
                return false;
            // Offsets 32, 40 and 48 of the ZIP64 end record hold entries, directory size and
            // directory offset.
            entries = U64(record, 32);
            directorySize = U64(record, 40);
            directoryOffset = U64(record, 48);
            directoryEnd = zip64End;
        }
    }

    // The directory is taken to end where the end record starts; its size is capped before it is
    // read into memory, and the checks are ordered so no subtraction wraps.
    if (directorySize > kDirectoryLimit || directorySize > directoryEnd ||
        directoryOffset > directoryEnd - directorySize)
        return false;
    // With a 1000-byte stub before the archive, a directory recorded at 500 but found at 1500
    // gives base_ 1000, added to every local header offset.
    base_ = directoryEnd - directorySize - directoryOffset;
    if (!source.Read(directoryEnd - directorySize, static_cast<std::size_t>(directorySize),
                     directory_))
        return false;
    // An empty directory passes, for an archive with no entries.
    if (!directory_.empty() &&
        (directory_.size() < 4 || U32(directory_, 0) != kDirectorySignature))
        return false;
    entries_ = entries;
    return true;
}

bool ZipArchive::Find(const std::string& name, ZipEntry& entry, bool ignoreCase) const
{
    std::size_t at = 0;
    for (std::uint64_t i = 0; i < entries_; ++i) {
        // The recorded count may exceed what the directory holds; the walk stops with false at the
        // first header that does not fit.
        if (directory_.size() - at < kDirectoryHeaderSize || U32(directory_, at) != kDirectorySignature)
            return false;
        const std::size_t nameLength = U16(directory_, at + 28);
        const std::size_t extraLength = U16(directory_, at + 30);
        const std::size_t commentLength = U16(directory_, at + 32);
        // Offsets 28, 30 and 32 hold the name, extra and comment lengths; next is where the
        // following header starts.
        const std::size_t next = at + kDirectoryHeaderSize + nameLength + extraLength + commentLength;
        if (next > directory_.size())
            return false;
        // Length first, so SameName never reads past the stored name.
        if (nameLength == name.size() &&
            SameName(directory_.data() + at + kDirectoryHeaderSize, name, ignoreCase)) {
            ZipEntry found;
            found.name = directory_.substr(at + kDirectoryHeaderSize, nameLength);
            // Method at 10, flags at 8, compressed size at 20, size at 24, local header offset at
            // 42.
            found.method = U16(directory_, at + 10);
            // An encrypted entry maps to 0xffff, which ReadEntry answers with Unsupported.
            if (U16(directory_, at + 8) & kEncryptedFlag)
                found.method = 0xffff;  // no method the launcher can read
            found.compressedSize = U32(directory_, at + 20);
            found.size = U32(directory_, at + 24);
            found.localHeaderOffset = U32(directory_, at + 42);
            const std::string extra =
                directory_.substr(at + kDirectoryHeaderSize + nameLength, extraLength);
            // A matching entry whose ZIP64 values cannot be read ends the search with false rather
            // than looking further.
            if (!ReadZip64Extra(extra, found, found.size == 0xffffffffu,
                                found.compressedSize == 0xffffffffu,
                                found.localHeaderOffset == 0xffffffffu))
                return false;
            entry = found;
            return true;
        }
        at = next;
    }
    return false;
}

ZipEntryResult ZipArchive::ReadEntry(const ZipEntry& entry, std::size_t limit, std::string& bytes)
{
    bytes.clear();
    if (entry.method != kStored && entry.method != kDeflated)
        return ZipEntryResult::Unsupported;
    // Declared sizes are checked before anything is read, so a huge claim costs no read.
    if (entry.size > limit)
        return ZipEntryResult::TooLarge;
    // Deflate never needs much more room than the data it holds; an entry
    // that claims to is not read into memory.
    const std::uint64_t compressedLimit = std::uint64_t(limit) + (limit >> 4) + 4096;
    // With limit 8 MiB this allows 8 MiB + 512 KiB + 4096 compressed bytes.
    if (entry.compressedSize > compressedLimit)
        return ZipEntryResult::TooLarge;
    if (entry.method == kStored && entry.compressedSize != entry.size)
        return ZipEntryResult::Damaged;

    const std::uint64_t total = source_->Size();
    // Keeps base_ plus the offset inside the source without overflowing.
    if (base_ > total || entry.localHeaderOffset > total - base_)
        return ZipEntryResult::Damaged;
    const std::uint64_t header = base_ + entry.localHeaderOffset;
    std::string local;
    if (!source_->Read(header, kLocalHeaderSize, local) || U32(local, 0) != kLocalSignature)
        return ZipEntryResult::Damaged;
    // The data follows the local header's own name and extra lengths at 26 and 28, which may
    // differ from the central directory's.
    const std::uint64_t data = header + kLocalHeaderSize + U16(local, 26) + U16(local, 28);
    std::string stored;
    if (!source_->Read(data, static_cast<std::size_t>(entry.compressedSize), stored))
        return ZipEntryResult::Damaged;
    if (entry.method == kStored) {
        bytes.swap(stored);
        return ZipEntryResult::Read;
    }
    // Inflate caps the output at limit even when the declared size is wrong; a failed decode
    // leaves bytes empty.
    switch (Inflate(stored, limit, bytes)) {
    case InflateResult::Done:
        break;
    case InflateResult::TooLarge:
        bytes.clear();
        return ZipEntryResult::TooLarge;
    case InflateResult::Damaged:
        bytes.clear();
        return ZipEntryResult::Damaged;
    }
    // A decode shorter or longer than the directory's size counts as damaged.
    if (bytes.size() != entry.size) {
        bytes.clear();
        return ZipEntryResult::Damaged;
    }
    return ZipEntryResult::Read;
}
