// Executables may be damaged, or made to mislead. The PE reader and writer
// either refuse one or rewrite it so that it reads back the same: the same
// resources, the data after the last section kept, a correct checksum; and
// branding a branded executable again the same way changes nothing.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "brand/Brand.h"
#include "brand/Bytes.h"
#include "brand/PeImage.h"
#include "brand/Resources.h"
#include "FuzzCheck.h"

namespace {

uint32_t StoredChecksum(const PeImage& image)
{
    return ByteView(image.File(), "").U32(image.ChecksumOffset());
}

void RewriteResources(const Bytes& file)
{
    try {
        const PeImage image(file);
        const std::vector<Resource> resources = ReadResources(image);
        const uint32_t rva = ResourceSection(image).virtualAddress;
        const Bytes section = WriteResources(resources, rva);
        const Bytes out = ReplaceResourceSection(image, section);

        const PeImage back(out);
        Check(StoredChecksum(back) == PeChecksum(out, back.ChecksumOffset()));
        const size_t overlay = file.size() - image.OverlayOffset();
        Check(out.size() - back.OverlayOffset() == overlay);
        Check(std::equal(file.end() - overlay, file.end(), out.end() - overlay));
        std::vector<Resource> sorted = ReadResources(back);
        Check(WriteResources(sorted, rva) == section);
        Check(ReplaceResourceSection(back, section) == out);
    } catch (const Refusal&) {
    }
}

void BrandTwice(const Bytes& file)
{
    Branding branding;
    branding.icon = std::vector<IconImage>{{16, 16, 0, 0, 1, 32, Bytes(40, 1)}};
    branding.version.fileVersion = VersionNumbers{{1, 2, 3, 4}};
    branding.version.strings = {{u"ProductName", u"Fuzzed"}, {u"LegalCopyright", u""}};
    branding.executionLevel = "requireAdministrator";
    branding.utf8 = true;
    try {
        const Bytes once = BrandLauncher(file, branding);
        Check(BrandLauncher(once, branding) == once);
    } catch (const Refusal&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const Bytes file(data, data + size);
    RewriteResources(file);
    BrandTwice(file);
    return 0;
}
