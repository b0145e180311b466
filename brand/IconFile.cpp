/*
 * Reads .ico files and puts their images into an executable's resource list. ReadIconFile walks
 * the file's directory, copies each image's bytes under a total size limit and checks each image
 * as a PNG or a DIB. ReplaceIconGroup then removes the chosen group and the icon resources only it
 * referenced. It adds one icon resource per image at the lowest free ids and writes a new group
 * directory that points at those ids.
 */
#include "brand/IconFile.h"

#include <algorithm>
#include <cstring>
#include <set>

namespace {

// The file header is 6 bytes, a file directory entry is 16 bytes (ending in a 32-bit offset), and
// a group entry in a resource is 14 bytes (ending in a 16-bit icon id).
constexpr size_t kHeaderSize = 6;
constexpr size_t kFileEntrySize = 16;
constexpr size_t kGroupEntrySize = 14;
constexpr uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
// What the images of one icon may come to in all. A real icon's largest
// image, 256 x 256 pixels of 32 bits, is 256 KiB; the directory of a small
// file can name one image thousands of times, each a copy in the output.
constexpr size_t kImagesLimit = 16 * 1024 * 1024;

bool IsPng(const Bytes& data)
{
    return data.size() >= sizeof kPngSignature &&
           std::memcmp(data.data(), kPngSignature, sizeof kPngSignature) == 0;
}

// Checks that an image is a PNG file or a DIB, and fills in planes and
// bits per pixel from it where the directory left them zero.
void CheckImage(IconImage& image, size_t number)
{
    const std::string damaged =
        "image " + std::to_string(number) + " of the icon file is neither a bitmap nor a PNG image";
    const ByteView view(image.data, damaged);
    if (IsPng(image.data)) {
        // IHDR: bit depth and colour type after the width and height.
        if (view.Size() < 26 || std::memcmp(view.At(12, 4), "IHDR", 4) != 0)
            view.Fail();
        // PNG layout: the 8-byte signature, then the 4-byte chunk length, "IHDR" at 12, width at
        // 16, height at 20, bit depth at 24 and colour type at 25.
        const unsigned depth = view.U8(24);
        const unsigned colorType = view.U8(25);
        // Channels per colour type: 2 (RGB) has 3, 4 (grey and alpha) has 2, 6 (RGBA) has 4, and
        // the rest have 1. Colour type 6 at depth 8 gives a bit count of 32.
        const unsigned channels = colorType == 2 ? 3 : colorType == 4 ? 2 : colorType == 6 ? 4 : 1;
        if (image.planes == 0)
            image.planes = 1;
        if (image.bitCount == 0)
            image.bitCount = static_cast<uint16_t>(depth * channels);
        return;
    }
    // BITMAPINFOHEADER or a later version of it (only its size grows).
    if (view.Size() < 40 || view.U32(0) < 40 || !view.Holds(0, view.U32(0)))
        view.Fail();
    // In the DIB header, planes sit at offset 12 and bit count at offset 14.
    if (image.planes == 0)
        image.planes = view.U16(12);
    if (image.bitCount == 0)
        image.bitCount = view.U16(14);
}

}  // namespace

std::vector<IconImage> ReadIconFile(const Bytes& file)
{
    const ByteView view(file, "truncated icon file");
    // Reserved must be 0 and type 1, which marks an icon.
    if (view.Size() < kHeaderSize || view.U16(0) != 0 || view.U16(2) != 1)
        throw Refusal("not an icon file");
    const size_t count = view.U16(4);
    if (count == 0)
        throw Refusal("the icon file holds no image");
    // Bounds-checks the whole directory at once, so a count larger than the file fails before any
    // image is read.
    view.At(kHeaderSize, kFileEntrySize * count);
    std::vector<IconImage> images;
    size_t total = 0;
    for (size_t i = 0; i < count; ++i) {
        const size_t at = kHeaderSize + kFileEntrySize * i;
        IconImage image;
        image.width = view.U8(at);
        image.height = view.U8(at + 1);
        image.colorCount = view.U8(at + 2);
        image.reserved = view.U8(at + 3);
        image.planes = view.U16(at + 4);
        image.bitCount = view.U16(at + 6);
        const uint32_t size = view.U32(at + 8);
        const uint32_t offset = view.U32(at + 12);
        // Holds also catches an offset and size whose sum would wrap.
        if (size == 0 || !view.Holds(offset, size))
            throw Refusal("image " + std::to_string(i + 1) + " of the icon file lies past its end");
        // The running total is checked before each copy, so a directory that repeats one large
        // image stops before memory grows.
        total += size;
        if (total > kImagesLimit)
            throw Refusal("the icon file's images come to more than 16 MiB");
        image.data = view.Copy(offset, size);
        CheckImage(image, i + 1);
        images.push_back(std::move(image));
    }
    return images;
}

void ReplaceIconGroup(std::vector<Resource>& resources, uint16_t group,
                      const std::vector<IconImage>& images)
{
    const ResourceName groupName = ResourceName::Number(group);
    const ResourceName groupType = ResourceName::Number(kTypeGroupIcon);
    const ResourceName iconType = ResourceName::Number(kTypeIcon);

    // The icons each group names: the replaced group's go, unless another
    // group still shows them.
    std::set<uint16_t> replaced;
    std::set<uint16_t> kept;
    // Used when no group with this name exists.
    uint16_t language = 0x0409;
    bool found = false;
    for (const Resource& resource : resources) {
        if (resource.type != groupType)
            continue;
        const bool isReplaced = resource.name == groupName;
        if (isReplaced && !found) {
            language = resource.language;
            found = true;
        }
        const ByteView view(resource.data, "malformed icon group in the executable");
        // The count sits at offset 4, and entry i's icon id at 6 + 14·i + 12; entry 0's id is at
        // 18. ByteView refuses a group that is too short.
        const size_t count = view.U16(4);
        for (size_t i = 0; i < count; ++i)
            (isReplaced ? replaced : kept).insert(view.U16(kHeaderSize + kGroupEntrySize * i + 12));
    }
    // Drops the group in every language, along with each numbered icon that only replaced groups
    // referenced.
    resources.erase(std::remove_if(resources.begin(), resources.end(),
                                   [&](const Resource& r) {
                                       if (r.type == groupType)
                                           return r.name == groupName;
                                       return r.type == iconType && r.name.isNumber &&
                                              replaced.count(r.name.number) &&
                                              !kept.count(r.name.number);
                                   }),
                    resources.end());

    std::set<uint16_t> used;
    for (const Resource& resource : resources) {
        if (resource.type == iconType && resource.name.isNumber)
            used.insert(resource.name.number);
    }
    // Makes sure enough ids remain after the ones in use, so the id search below cannot run out.
    if (images.size() > 0xffff - used.size())
        throw Refusal("too many icon images");

    ByteWriter directory;
    directory.U16(0);
    directory.U16(1);
    directory.U16(static_cast<uint16_t>(images.size()));
    // Ids are handed out from 1 upward, skipping any still in use; each new id is marked used at
    // once, so no two images share one.
    uint16_t id = 1;
    for (const IconImage& image : images) {
        while (used.count(id))
            ++id;
        used.insert(id);
        directory.U8(image.width);
        directory.U8(image.height);
        directory.U8(image.colorCount);
        directory.U8(image.reserved);
        directory.U16(image.planes);
        directory.U16(image.bitCount);
        directory.U32(static_cast<uint32_t>(image.data.size()));
        directory.U16(id);
        resources.push_back({iconType, ResourceName::Number(id), language, 0, image.data});
    }
    // The new group is added last, after the icon resources its entries name.
    resources.push_back({groupType, groupName, language, 0, directory.Take()});
}
