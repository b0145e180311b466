/*
 * Parses a PE image's headers and section table into a PeImage, refusing any layout the tool could
 * not rewrite, and rebuilds the file around a new resource section. The constructor records the
 * offsets of the header fields the tool patches, plus the section list, once. At and SectionAt
 * then turn addresses into file bytes through that list. ReplaceResourceSection first checks that
 * only the relocation table follows the resources and that nothing else points past them. It then
 * copies the file up to the resources, appends the new data, moves the later sections and keeps
 * the overlay. It patches sizes and directories, and the checksum last.
 */
#include "brand/PeImage.h"

#include <algorithm>

namespace {

constexpr uint16_t kPe32Magic = 0x10b;
constexpr uint16_t kPe32PlusMagic = 0x20b;
constexpr uint16_t kExecutableImage = 0x0002;
constexpr uint32_t kInitializedData = 0x00000040;
constexpr size_t kSectionHeaderSize = 40;
constexpr unsigned kMaxSections = 96;
constexpr unsigned kMaxDirectories = 16;

// Offsets inside the optional header that PE32 and PE32+ share.
constexpr size_t kSizeOfInitializedData = 8;
constexpr size_t kEntryPoint = 16;
constexpr size_t kSectionAlignment = 32;
constexpr size_t kFileAlignment = 36;
constexpr size_t kSizeOfImage = 56;
constexpr size_t kSizeOfHeaders = 60;

// Clearing the lowest set bit leaves zero only when exactly one bit is set: 0x200 & 0x1ff is 0,
// but 0x300 & 0x2ff is 0x200. Zero needs its own test, because 0 & (0 - 1) is also 0.
bool IsPowerOfTwo(uint32_t value)
{
    return value != 0 && (value & (value - 1)) == 0;
}

const char* const kDamaged = "truncated or damaged executable";

// What the loader maps of a section: its virtual size, or its raw size
// where a linker left the virtual size zero.
uint32_t MappedSize(const Section& section)
{
    return section.virtualSize ? section.virtualSize : section.rawSize;
}

}  // namespace

PeImage::PeImage(Bytes file) : file_(std::move(file))
{
    const ByteView view(file_, kDamaged);
    // The 0x40-byte minimum makes sure the field at 0x3c can be read; that field gives the file
    // offset of the next header.
    if (view.Size() < 0x40 || view.U8(0) != 'M' || view.U8(1) != 'Z')
        throw Refusal("not a Windows executable (no MZ header)");
    const uint32_t peOffset = view.U32(0x3c);
    // Holds checks that the four signature bytes lie inside the file before U32 reads them, so a
    // peOffset past the end is refused rather than read.
    if (!view.Holds(peOffset, 4) || view.U32(peOffset) != 0x00004550)
        throw Refusal("not a Windows executable (no PE header)");

    fileHeader_ = size_t(peOffset) + 4;
    machine_ = view.U16(fileHeader_);
    const unsigned sectionCount = view.U16(fileHeader_ + 2);
    symbolTable_ = view.U32(fileHeader_ + 8);
    const size_t optionalSize = view.U16(fileHeader_ + 16);
    const uint16_t characteristics = view.U16(fileHeader_ + 18);
    if (!(characteristics & kExecutableImage))
        throw Refusal("not an executable image");
    if (sectionCount == 0 || sectionCount > kMaxSections)
        throw Refusal(kDamaged);

    optionalHeader_ = fileHeader_ + 20;
    const uint16_t magic = view.U16(optionalHeader_);
    if (magic != kPe32Magic && magic != kPe32PlusMagic)
        throw Refusal("not a Windows executable (unknown optional header)");
    is64_ = magic == kPe32PlusMagic;
    entryPoint_ = view.U32(optionalHeader_ + kEntryPoint);
    sectionAlignment_ = view.U32(optionalHeader_ + kSectionAlignment);
    fileAlignment_ = view.U32(optionalHeader_ + kFileAlignment);
    // ReplaceResourceSection later rounds sizes and addresses to these values. So both must be
    // nonzero powers of two, the file alignment at most 0x10000, and the section alignment no
    // smaller than the file alignment.
    if (!IsPowerOfTwo(fileAlignment_) || !IsPowerOfTwo(sectionAlignment_) ||
        fileAlignment_ > 0x10000 || sectionAlignment_ < fileAlignment_)
        throw Refusal(kDamaged);
    const uint32_t sizeOfHeaders = view.U32(optionalHeader_ + kSizeOfHeaders);

    // The field that counts the data directories sits 16 bytes further in PE32+ than in PE32. The
    // directory table starts right after that count.
    const size_t countOffset = is64_ ? 108 : 92;
    directoryTable_ = optionalHeader_ + countOffset + 4;
    // At most 16 directories are read, whatever the count says. The test below keeps them inside
    // the declared optional header: a PE32 image with 16 needs 92 + 4 + 128 = 224 bytes.
    const unsigned directoryCount = std::min<uint32_t>(view.U32(optionalHeader_ + countOffset),
                                                       kMaxDirectories);
    if (countOffset + 4 + 8 * size_t(directoryCount) > optionalSize)
        throw Refusal(kDamaged);
    for (unsigned i = 0; i < directoryCount; ++i)
        directories_.push_back({view.U32(DirectoryOffset(i)), view.U32(DirectoryOffset(i) + 4)});

    // The section table and the data of the sections must not share bytes:
    // the tool rewrites the one as part of the headers and moves the other.
    const size_t table = optionalHeader_ + optionalSize;
    // The returned pointer is unused. The call bounds-checks the whole table against the file
    // before the entries are read one by one.
    view.At(table, kSectionHeaderSize * sectionCount);
    if (table + kSectionHeaderSize * sectionCount > sizeOfHeaders)
        throw Refusal(kDamaged);
    // The overlay starts at sizeOfHeaders and grows to the furthest end of any section's file
    // data. Sections at 0x400 (size 0x200) and 0x600 (size 0x800) give 0xe00.
    overlay_ = sizeOfHeaders;
    for (unsigned i = 0; i < sectionCount; ++i) {
        const size_t at = table + kSectionHeaderSize * i;
        Section section;
        const uint8_t* name = view.At(at, 8);
        // The name runs up to the first zero byte, or all 8 bytes when there is none.
        section.name.assign(name, std::find(name, name + 8, 0));
        section.headerOffset = at;
        section.virtualSize = view.U32(at + 8);
        section.virtualAddress = view.U32(at + 12);
        section.rawSize = view.U32(at + 16);
        section.rawOffset = view.U32(at + 20);
        section.characteristics = view.U32(at + 36);
        // A section with no file data skips the file checks but still takes part in the address
        // checks below.
        if (section.rawSize != 0) {
            if (section.rawOffset < sizeOfHeaders)
                throw Refusal(kDamaged);
            if (!view.Holds(section.rawOffset, section.rawSize))
                throw Refusal("truncated executable: section " + section.name +
                              " ends past the end of the file");
            overlay_ = std::max<size_t>(overlay_, size_t(section.rawOffset) + section.rawSize);
        }
        // The sum is taken in 64 bits, so a huge address plus size is refused instead of wrapping.
        if (uint64_t(section.virtualAddress) + MappedSize(section) > 0xffffffffu)
            throw Refusal(kDamaged);
        // Sections must be in ascending, non-overlapping address order. ReplaceResourceSection
        // relies on this when it treats the sections after the resources' table entry as those at
        // higher addresses.
        if (!sections_.empty()) {
            const Section& previous = sections_.back();
            if (section.virtualAddress < uint64_t(previous.virtualAddress) + MappedSize(previous))
                throw Refusal(kDamaged);
        }
        sections_.push_back(section);
    }
    // This also catches a sizeOfHeaders larger than the file, which no per-section check covers.
    if (overlay_ > file_.size())
        throw Refusal(kDamaged);
}

DataDirectory PeImage::Directory(unsigned index) const
{
    // An index past the directories read gives an empty directory (rva and size zero), which
    // callers treat as absent.
    return index < directories_.size() ? directories_[index] : DataDirectory();
}

const Section* PeImage::SectionAt(uint32_t rva) const
{
    for (const Section& section : sections_) {
        // Subtracting first avoids overflow in virtualAddress + size. Because sections do not
        // overlap, at most one can match.
        if (rva >= section.virtualAddress && rva - section.virtualAddress < MappedSize(section))
            return &section;
    }
    return nullptr;
}

ByteView PeImage::At(uint32_t rva, uint32_t size, const std::string& malformed) const
{
    const Section* section = SectionAt(rva);
    const uint32_t offset = section ? rva - section->virtualAddress : 0;
    // An rva in the mapped tail beyond the raw data has no bytes in the file, so it is refused.
    // Testing offset against rawSize first keeps rawSize - offset from wrapping. With rawSize
    // 0x200, offset 0x1f0 and size 0x20: 0x20 > 0x10, so it is refused.
    if (!section || offset > section->rawSize || size > section->rawSize - offset)
        throw Refusal(malformed);
    return ByteView(file_.data() + section->rawOffset + offset, size, malformed);
}

uint32_t PeChecksum(const Bytes& file, size_t checksumOffset)
{
    uint64_t sum = 0;
    // The file is summed as little-endian 16-bit words, and the carry is folded back into the low
    // 16 bits after each add. An odd last byte counts as a word with a zero high byte.
    for (size_t i = 0; i < file.size(); i += 2) {
        uint32_t word = file[i];
        if (i + 1 < file.size())
            word |= uint32_t(file[i + 1]) << 8;
        if (i >= checksumOffset && i < checksumOffset + 4)
            word = 0;
        sum += word;
        sum = (sum & 0xffff) + (sum >> 16);
    }
    // A last fold absorbs any carry the loop left. Adding the length can then take the result past
    // 16 bits.
    sum = (sum & 0xffff) + (sum >> 16);
    return static_cast<uint32_t>(sum + file.size());
}

const Section& ResourceSection(const PeImage& image)
{
    const DataDirectory resources = image.Directory(kResourceDirectory);
    for (const Section& section : image.Sections()) {
        // Only a section whose start is exactly the directory's address, and that has file data,
        // qualifies. A directory that begins partway into a section is refused.
        if (resources.size != 0 && section.virtualAddress == resources.rva && section.rawSize != 0)
            return section;
    }
    throw Refusal("the executable has no resource section of its own");
}

namespace {

// Relocations name the addresses the loader patches. None may lie at or
// after `from`: the sections there are about to move.
void CheckRelocationsBefore(const PeImage& image, uint32_t from)
{
    const DataDirectory relocations = image.Directory(kBaseRelocations);
    if (relocations.size == 0)
        return;
    const ByteView blocks = image.At(relocations.rva, relocations.size, "damaged relocation table");
    size_t offset = 0;
    // Each block holds a page address and a block size, which counts its own 8-byte header, then
    // 16-bit entries. A size below 8, an odd size or a size running past the table is handed to
    // Fail.
    while (offset + 8 <= blocks.Size()) {
        const uint32_t page = blocks.U32(offset);
        const uint32_t blockSize = blocks.U32(offset + 4);
        if (blockSize < 8 || blockSize % 2 != 0 || !blocks.Holds(offset, blockSize))
            blocks.Fail();
        for (size_t entry = offset + 8; entry < offset + blockSize; entry += 2) {
            const uint16_t value = blocks.U16(entry);
            // Type 0 entries only pad a block.
            if ((value >> 12) != 0 && uint64_t(page) + (value & 0xfff) >= from)
                throw Refusal("the executable relocates addresses after its resources");
        }
        offset += blockSize;
    }
}

}  // namespace

Bytes ReplaceResourceSection(const PeImage& image, const Bytes& resources)
{
    const Bytes& file = image.File();
    const std::vector<Section>& sections = image.Sections();
    const Section& rsrc = ResourceSection(image);
    // ResourceSection returns a reference into this same vector, so the pointer difference is the
    // section's index.
    const size_t index = static_cast<size_t>(&rsrc - sections.data());

    // Sections after the resources move with the resources' new size. Only
    // the relocation table can: nothing but its data directory points at
    // it. Code and data would carry addresses that nothing could fix.
    const DataDirectory relocations = image.Directory(kBaseRelocations);
    for (size_t i = index + 1; i < sections.size(); ++i) {
        const Section& later = sections[i];
        const bool isRelocationTable = relocations.size != 0 &&
                                       later.virtualAddress == relocations.rva &&
                                       relocations.size <= MappedSize(later);
        if (!isRelocationTable)
            throw Refusal("the executable has a section after its resources that cannot move: " +
                          later.name);
        // The relocation data must also lie after the old resource data in the file, since it is
        // recopied after the new data.
        if (later.rawSize != 0 && later.rawOffset < size_t(rsrc.rawOffset) + rsrc.rawSize)
            throw Refusal(kDamaged);
    }
    // Earlier sections' data must end at or before the resources, because the output keeps only
    // the bytes before rsrc.rawOffset.
    for (size_t i = 0; i < index; ++i) {
        if (sections[i].rawSize != 0 &&
            size_t(sections[i].rawOffset) + sections[i].rawSize > rsrc.rawOffset)
            throw Refusal(kDamaged);
    }
    for (unsigned d = 0; d < image.DirectoryCount(); ++d) {
        const DataDirectory directory = image.Directory(d);
        if (d == kResourceDirectory || d == kBaseRelocations || directory.size == 0)
            continue;
        // The certificate table is refused wherever it lies. Every other directory must end at or
        // before the resources' address, since its target cannot move.
        if (d == kCertificateTable)
            throw Refusal("the executable is signed: brand it before signing it");
        if (uint64_t(directory.rva) + directory.size > rsrc.virtualAddress)
            throw Refusal("the executable has data after its resources that cannot move");
    }
    if (image.EntryPoint() >= rsrc.virtualAddress)
        throw Refusal("the executable's entry point lies after its resources");
    CheckRelocationsBefore(image, rsrc.virtualAddress);
    const uint32_t symbols = image.PointerToSymbolTable();
    // The symbol table pointer is a file offset. Before the resources it stays valid, and in the
    // overlay it is shifted below. Inside the data that moves it could not be kept.
    if (symbols != 0 && symbols >= rsrc.rawOffset && symbols < image.OverlayOffset())
        throw Refusal(kDamaged);
    // The cap keeps the size within the 32-bit header fields it is written to.
    if (resources.size() > 0x7fffffff)
        throw Refusal("the resources are too large");

    const uint32_t fileAlignment = image.FileAlignment();
    const uint32_t sectionAlignment = image.SectionAlignment();

    // Headers and every section before the resources are copied unchanged. The section table lies
    // in that prefix, so the PutU32 calls below patch it in place.
    Bytes out(file.begin(), file.begin() + rsrc.rawOffset);
    out.insert(out.end(), resources.begin(), resources.end());
    // The raw size is padded to the file alignment, while the virtual size is the exact length.
    // With 0x1234 bytes and alignment 0x200, raw is 0x1400 and virtual is 0x1234.
    out.resize(AlignUp(out.size(), fileAlignment), 0);
    const uint32_t rsrcRawSize = static_cast<uint32_t>(out.size() - rsrc.rawOffset);
    PutU32(out, rsrc.headerOffset + 8, static_cast<uint32_t>(resources.size()));
    PutU32(out, rsrc.headerOffset + 16, rsrcRawSize);

    // With rva 0x5000, 0x1234 bytes and section alignment 0x1000, the next section starts at
    // 0x7000.
    uint64_t nextAddress = AlignUp(uint64_t(rsrc.virtualAddress) + resources.size(), sectionAlignment);
    for (size_t i = index + 1; i < sections.size(); ++i) {
        const Section& later = sections[i];
        // The relocation directory follows its section to the new address, and its size stays. Its
        // entries need no change, because CheckRelocationsBefore proved that they name only
        // addresses before the resources, which stay put.
        if (later.virtualAddress == relocations.rva)
            PutU32(out, image.DirectoryOffset(kBaseRelocations), static_cast<uint32_t>(nextAddress));
        PutU32(out, later.headerOffset + 12, static_cast<uint32_t>(nextAddress));
        if (later.rawSize != 0) {
            // Each moved section's data starts at a file-aligned offset and is copied byte for
            // byte.
            out.resize(AlignUp(out.size(), fileAlignment), 0);
            PutU32(out, later.headerOffset + 20, static_cast<uint32_t>(out.size()));
            out.insert(out.end(), file.begin() + later.rawOffset,
                       file.begin() + later.rawOffset + later.rawSize);
        }
        nextAddress = AlignUp(nextAddress + MappedSize(later), sectionAlignment);
    }
    // The loop stored these values through 32-bit casts. Refusing here discards the whole result
    // if either total went past 32 bits.
    if (nextAddress > 0xffffffffu || out.size() > 0xffffffffu)
        throw Refusal("the resources are too large");

    const size_t overlayStart = out.size();
    out.insert(out.end(), file.begin() + image.OverlayOffset(), file.end());
    // A symbol table in the overlay moves by the overlay's shift: new = old - old overlay start +
    // overlayStart.
    if (symbols != 0 && symbols >= image.OverlayOffset())
        PutU32(out, image.FileHeaderOffset() + 8,
               static_cast<uint32_t>(symbols - image.OverlayOffset() + overlayStart));

    const size_t optional = image.OptionalHeaderOffset();
    // Where a section after the last would start: the end of the image.
    PutU32(out, optional + kSizeOfImage, static_cast<uint32_t>(nextAddress));
    // The initialized-data total changes by the difference in raw size. Old 0x3000 with raw 0x800
    // becoming 0x1400 gives 0x3c00.
    if (rsrc.characteristics & kInitializedData) {
        const ByteView header(file, kDamaged);
        const uint32_t initialized = header.U32(optional + kSizeOfInitializedData);
        PutU32(out, optional + kSizeOfInitializedData, initialized - rsrc.rawSize + rsrcRawSize);
    }
    // Only the size is patched: the resources keep the section's address, so the directory's rva
    // still holds.
    PutU32(out, image.DirectoryOffset(kResourceDirectory) + 4, static_cast<uint32_t>(resources.size()));
    // The checksum goes last because it covers every other byte, field zeroed, and any later write
    // would spoil it.
    PutU32(out, image.ChecksumOffset(), PeChecksum(out, image.ChecksumOffset()));
    return out;
}
