#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "brand/Bytes.h"

// A Windows executable as the tool reads it: the headers it rewrites, the
// section table and the bytes after the last section (an appended archive,
// say), which it keeps.
struct Section {
    std::string name;       // up to 8 bytes, as stored
    size_t headerOffset;    // of its entry in the section table
    uint32_t virtualSize;
    uint32_t virtualAddress;
    uint32_t rawSize;
    uint32_t rawOffset;
    uint32_t characteristics;
};

struct DataDirectory {
    uint32_t rva = 0;
    uint32_t size = 0;
};

enum DataDirectoryIndex : unsigned {
    kResourceDirectory = 2,
    kCertificateTable = 4,
    kBaseRelocations = 5,
};

// Values of the subsystem field: which kind of program Windows starts,
// one with windows of its own or a console program.
constexpr uint16_t kSubsystemWindows = 2;
constexpr uint16_t kSubsystemConsole = 3;

class PeImage {
public:
    // Reads the headers and the section table; refuses what is not a
    // complete PE image.
    explicit PeImage(Bytes file);

    const Bytes& File() const { return file_; }
    uint16_t Machine() const { return machine_; }
    bool Is64() const { return is64_; }
    uint32_t FileAlignment() const { return fileAlignment_; }
    uint32_t SectionAlignment() const { return sectionAlignment_; }
    uint32_t EntryPoint() const { return entryPoint_; }
    uint32_t PointerToSymbolTable() const { return symbolTable_; }
    const std::vector<Section>& Sections() const { return sections_; }
    DataDirectory Directory(unsigned index) const;
    unsigned DirectoryCount() const { return static_cast<unsigned>(directories_.size()); }

    // Where the header fields the tool rewrites lie in the file.
    size_t FileHeaderOffset() const { return fileHeader_; }
    size_t OptionalHeaderOffset() const { return optionalHeader_; }
    size_t ChecksumOffset() const { return optionalHeader_ + 64; }
    size_t SubsystemOffset() const { return optionalHeader_ + 68; }
    size_t DirectoryOffset(unsigned index) const { return directoryTable_ + 8 * size_t(index); }

    // The first byte after the last section's data: what follows belongs
    // to no section.
    size_t OverlayOffset() const { return overlay_; }

    // The size bytes at rva, wholly inside one section's data in the file;
    // refuses with malformed otherwise.
    ByteView At(uint32_t rva, uint32_t size, const std::string& malformed) const;

    // The section whose address range holds rva; null when none does.
    const Section* SectionAt(uint32_t rva) const;

private:
    Bytes file_;
    uint16_t machine_ = 0;
    bool is64_ = false;
    uint32_t fileAlignment_ = 0;
    uint32_t sectionAlignment_ = 0;
    uint32_t entryPoint_ = 0;
    uint32_t symbolTable_ = 0;
    size_t fileHeader_ = 0;
    size_t optionalHeader_ = 0;
    size_t directoryTable_ = 0;
    size_t overlay_ = 0;
    std::vector<DataDirectory> directories_;
    std::vector<Section> sections_;
};

// The PE checksum of a file whose checksum field lies at checksumOffset,
// as Windows computes it (CheckSumMappedFile): the 16-bit one's-complement
// style sum of the file with that field taken as zero, plus the length.
uint32_t PeChecksum(const Bytes& file, size_t checksumOffset);

// The file with the resource section's contents replaced by resources
// (laid out for the section's unchanged address). Sections after it move
// up or down, the data after the last section is kept byte for byte, and
// the sizes, data directories and checksum are brought up to date. Refuses
// a layout in which something that cannot move would have to.
Bytes ReplaceResourceSection(const PeImage& image, const Bytes& resources);

// The section that the resource directory starts; refuses when there is
// none or the directory does not start it.
const Section& ResourceSection(const PeImage& image);
