// The PE reader and writer against executables that MinGW's linker wrote.
#include <gtest/gtest.h>

#include "BrandTestSupport.h"
#include "brand/PeImage.h"
#include "brand/Resources.h"

using namespace brandtest;

namespace {

// Returns the first section with that name. It throws runtime_error rather than Refusal, so
// RefusalOf does not catch it and the test fails on the exception.
const Section& Named(const PeImage& image, const std::string& name)
{
    for (const Section& section : image.Sections()) {
        if (section.name == name)
            return section;
    }
    throw std::runtime_error("no section " + name);
}

// The checksum as stored in the file bytes, read little-endian at the image's checksum field.
uint32_t StoredChecksum(const PeImage& image)
{
    return ByteView(image.File(), "").U32(image.ChecksumOffset());
}

// SizeOfImage sits 56 bytes into the optional header in both the 32-bit and the 64-bit layout.
uint32_t SizeOfImage(const PeImage& image)
{
    return ByteView(image.File(), "").U32(image.OptionalHeaderOffset() + 56);
}

}  // namespace

// Recomputing each fixture's sum must reproduce the stored value. The nonzero assertion makes sure
// the linker stored one, so the equality has something to match.
TEST(PeImage, ChecksumIsTheOneTheLinkerWrote)
{
    for (const std::string& path : LauncherFixtures()) {
        SCOPED_TRACE(path);
        const PeImage image(ReadFile(path));
        ASSERT_NE(StoredChecksum(image), 0u);
        EXPECT_EQ(PeChecksum(image.File(), image.ChecksumOffset()), StoredChecksum(image));
    }
}

TEST(PeImage, ReadsTheLayoutOfBothArchitectures)
{
    const PeImage image32(ReadFile(LauncherFixtures()[0]));
    const PeImage image64(ReadFile(LauncherFixtures()[1]));
    EXPECT_FALSE(image32.Is64());
    EXPECT_EQ(image32.Machine(), 0x14c);
    EXPECT_TRUE(image64.Is64());
    EXPECT_EQ(image64.Machine(), 0x8664);
    for (const PeImage* image : {&image32, &image64}) {
        // The layout the tool is built for: the relocations follow the
        // resources, and nothing follows the last section.
        EXPECT_EQ(&ResourceSection(*image), &Named(*image, ".rsrc"));
        EXPECT_EQ(image->Sections().back().name, ".reloc");
        // An overlay offset equal to the file size means no bytes follow the last section's raw
        // data.
        EXPECT_EQ(image->OverlayOffset(), image->File().size());
    }
}

// Every bad file is cut or patched from the real launcher. peOffset steps back over the 4-byte PE
// signature before the file header, and 0x3c holds the PE header's offset. Optional header + 36 is
// FileAlignment, set to 0x300. Last section header + 12 is its virtual address, moved onto the
// first section's. First header + 20 is its raw data offset, set to 0.
TEST(PeImage, RefusesWhatIsNotACompletePeImage)
{
    const Bytes launcher = ReadFile(LauncherFixtures()[0]);
    const PeImage image(launcher);
    const size_t peOffset = image.FileHeaderOffset() - 4;
    const Section& last = image.Sections().back();
    const auto truncated = [&](size_t size) { return Bytes(launcher.begin(), launcher.begin() + size); };
    const auto patched = [&](size_t offset, uint32_t value) { return Patched(launcher, offset, value); };
    // A copy of the section table at the end of the file, the optional
    // header made long enough that the table is read from there.
    const auto tableAtTheEnd = [&] {
        const size_t table = image.Sections()[0].headerOffset;
        Bytes copy = launcher;
        // The copy spans all section headers, 40 bytes each, from the first one to the end of the
        // last.
        copy.insert(copy.end(), launcher.begin() + table, launcher.begin() + last.headerOffset + 40);
        // The 16-bit field at file header + 16 is the optional header's size. Stretching it to the
        // old file end makes the reader look for the section table at the copy, past the headers.
        return Patched16(copy, image.FileHeaderOffset() + 16,
                         static_cast<uint16_t>(launcher.size() - image.OptionalHeaderOffset()));
    };
    const struct {
        const char* name;
        Bytes file;
        const char* message;
    } cases[] = {
        {"empty", {}, "not a Windows executable (no MZ header)"},
        {"a Linux executable", ReadFile("/proc/self/exe"), "not a Windows executable (no MZ header)"},
        {"MZ only", {'M', 'Z'}, "not a Windows executable (no MZ header)"},
        {"DOS header only", truncated(0x40), "not a Windows executable (no PE header)"},
        {"PE offset past the end", patched(0x3c, 0x7ffffff0), "not a Windows executable (no PE header)"},
        {"cut in the file header", truncated(peOffset + 10), "truncated or damaged executable"},
        {"cut in the optional header", truncated(image.OptionalHeaderOffset() + 50),
         "truncated or damaged executable"},
        {"cut in the section table", truncated(last.headerOffset + 20), "truncated or damaged executable"},
        {"cut in the last section", truncated(last.rawOffset + 16),
         "truncated executable: section .reloc ends past the end of the file"},
        {"unknown optional header", patched(image.OptionalHeaderOffset(), 0x0107),
         "not a Windows executable (unknown optional header)"},
        {"file alignment not a power of two", patched(image.OptionalHeaderOffset() + 36, 0x300),
         "truncated or damaged executable"},
        {"sections overlapping", patched(last.headerOffset + 12, image.Sections()[0].virtualAddress),
         "truncated or damaged executable"},
        {"section table outside the headers", tableAtTheEnd(), "truncated or damaged executable"},
        {"section data inside the headers", patched(image.Sections()[0].headerOffset + 20, 0),
         "truncated or damaged executable"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RefusalOf([&] { PeImage read(c.file); }), c.message);
    }
}

// A resource is removed, or 100 or 3 × 4096 + 7 bytes are added. .rsrc must keep its address, take
// the written size and round its raw size to the file alignment. .reloc must move to the next
// section-aligned address and sit right after .rsrc in the file. Both directories, SizeOfImage and
// the checksum must be updated, and the relocation bytes kept.
TEST(PeImage, MovesTheRelocationsAsTheResourcesGrowOrShrink)
{
    for (const std::string& path : LauncherFixtures()) {
        SCOPED_TRACE(path);
        const PeImage image(ReadFile(path));
        const Section& rsrc = ResourceSection(image);
        const Section& reloc = Named(image, ".reloc");
        // The relocations are copied before any rewrite, to compare with what the moved section
        // holds.
        const Bytes relocations = image.At(reloc.virtualAddress, reloc.virtualSize, "").Copy(0, reloc.virtualSize);
        std::vector<Resource> resources = ReadResources(image);
        // The bytes of a resource added; none: one removed instead.
        for (size_t extra : {size_t(0), size_t(100), size_t(3 * 4096 + 7)}) {
            SCOPED_TRACE(extra);
            std::vector<Resource> changed = resources;
            if (extra)
                changed.push_back({ResourceName::Number(10), ResourceName::Number(1), 0x409, 0, Bytes(extra, 0xab)});
            else
                changed.erase(changed.begin());  // an icon image: it shrinks
            const Bytes written = WriteResources(changed, rsrc.virtualAddress);
            const PeImage out(ReplaceResourceSection(image, written));

            const Section& newRsrc = ResourceSection(out);
            const Section& newReloc = Named(out, ".reloc");
            EXPECT_EQ(newRsrc.virtualAddress, rsrc.virtualAddress);
            EXPECT_EQ(newRsrc.virtualSize, written.size());
            EXPECT_EQ(newRsrc.rawSize % out.FileAlignment(), 0u);
            EXPECT_EQ(newReloc.virtualAddress,
                      AlignUp(rsrc.virtualAddress + written.size(), out.SectionAlignment()));
            EXPECT_EQ(newReloc.rawOffset, newRsrc.rawOffset + newRsrc.rawSize);
            EXPECT_EQ(out.Directory(kBaseRelocations).rva, newReloc.virtualAddress);
            EXPECT_EQ(out.Directory(kBaseRelocations).size, image.Directory(kBaseRelocations).size);
            EXPECT_EQ(out.Directory(kResourceDirectory).size, written.size());
            EXPECT_EQ(SizeOfImage(out), AlignUp(newReloc.virtualAddress + newReloc.virtualSize,
                                                out.SectionAlignment()));
            EXPECT_EQ(out.At(newReloc.virtualAddress, newReloc.virtualSize, "").Copy(0, newReloc.virtualSize),
                      relocations);
            EXPECT_EQ(StoredChecksum(out), PeChecksum(out.File(), out.ChecksumOffset()));
            // Reading the resources back and writing them again at the same address must give the
            // same bytes.
            EXPECT_EQ(WriteResources(ReadResources(out), rsrc.virtualAddress), written);
            // Everything before the resources is as it was, headers aside.
            EXPECT_TRUE(std::equal(image.File().begin() + image.Sections()[0].rawOffset,
                                   image.File().begin() + rsrc.rawOffset,
                                   out.File().begin() + image.Sections()[0].rawOffset));
        }
    }
}

// Fourteen bytes appended after the last section must survive a rewrite that grows the resources
// by 5000 bytes. They must end the output, the overlay offset must point at them, and the checksum
// must cover them.
TEST(PeImage, KeepsTheDataAfterTheLastSection)
{
    Bytes launcher = ReadFile(LauncherFixtures()[1]);
    const Bytes appended = {'P', 'K', 3, 4, 1, 2, 3, 0, 0, 'P', 'K', 5, 6, 9};
    launcher.insert(launcher.end(), appended.begin(), appended.end());
    const PeImage image(launcher);
    std::vector<Resource> resources = ReadResources(image);
    resources.push_back({ResourceName::Number(10), ResourceName::Number(1), 0x409, 0, Bytes(5000, 1)});
    const Bytes out = WithResources(image, std::move(resources));
    const PeImage read(out);
    EXPECT_EQ(read.OverlayOffset(), out.size() - appended.size());
    EXPECT_TRUE(std::equal(appended.begin(), appended.end(), out.end() - appended.size()));
    EXPECT_EQ(StoredChecksum(read), PeChecksum(out, read.ChecksumOffset()));
}

// Each case patches the launcher. A certificate entry over the file's last 8 bytes marks it
// signed. A relocation directory of size 0 leaves .reloc an unknown section after the resources.
// The first relocation block's page set to the resource address relocates inside them. Data
// directory 6 pointed into .reloc claims data there. A resource directory of size 0, or one
// starting 16 bytes into .rsrc, is not a section of its own.
TEST(PeImage, RefusesLayoutsItCannotRewrite)
{
    const Bytes launcher = ReadFile(LauncherFixtures()[0]);
    const PeImage image(launcher);
    const Section& rsrc = ResourceSection(image);
    const Section& reloc = Named(image, ".reloc");
    const auto patched = [&](std::initializer_list<std::pair<size_t, uint32_t>> changes) {
        Bytes copy = launcher;
        for (const auto& [offset, value] : changes)
            copy = Patched(copy, offset, value);
        return copy;
    };
    const size_t certificates = image.DirectoryOffset(kCertificateTable);
    const size_t debug = image.DirectoryOffset(6);
    const size_t resources = image.DirectoryOffset(kResourceDirectory);

    const struct {
        const char* name;
        Bytes file;
        const char* message;
    } cases[] = {
        {"signed", patched({{certificates, static_cast<uint32_t>(launcher.size() - 8)}, {certificates + 4, 8}}),
         "the executable is signed: brand it before signing it"},
        {"a section after the resources that is not the relocations",
         patched({{image.DirectoryOffset(kBaseRelocations) + 4, 0}}),
         "the executable has a section after its resources that cannot move: .reloc"},
        {"a relocation of an address in the resources", patched({{reloc.rawOffset, rsrc.virtualAddress}}),
         "the executable relocates addresses after its resources"},
        {"data after the resources", patched({{debug, reloc.virtualAddress}, {debug + 4, 28}}),
         "the executable has data after its resources that cannot move"},
        {"no resource directory", patched({{resources + 4, 0}}),
         "the executable has no resource section of its own"},
        {"resources inside a section", patched({{resources, rsrc.virtualAddress + 16}}),
         "the executable has no resource section of its own"},
    };
    // The same resource bytes go to every case, so only the patched layout differs between them.
    const Bytes written = WriteResources(ResourcesOf(launcher), rsrc.virtualAddress);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RefusalOf([&] { ReplaceResourceSection(PeImage(c.file), written); }), c.message);
    }
}
