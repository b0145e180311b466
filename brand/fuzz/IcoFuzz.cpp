// An .ico file is what an author downloads from anywhere: any bytes. The
// reader either refuses them or returns images that lie inside the file,
// and the icon group made of them names each image once, with its size.
#include <cstddef>
#include <cstdint>
#include <set>

#include "brand/Bytes.h"
#include "brand/IconFile.h"
#include "brand/Resources.h"
#include "FuzzCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const Bytes file(data, data + size);
    std::vector<IconImage> images;
    try {
        images = ReadIconFile(file);
    } catch (const Refusal&) {
        return 0;
    }
    Check(!images.empty());
    size_t total = 0;
    for (const IconImage& image : images) {
        Check(!image.data.empty() && image.data.size() <= size);
        total += image.data.size();
    }

    // An existing group with one icon, replaced by the file's images.
    std::vector<Resource> resources = {
        {ResourceName::Number(kTypeIcon), ResourceName::Number(1), 0x0409, 0, Bytes{1, 2, 3}},
        {ResourceName::Number(kTypeGroupIcon), ResourceName::Number(128), 0x0409, 0,
         Bytes{0, 0, 1, 0, 1, 0, 16, 16, 0, 0, 1, 0, 32, 0, 3, 0, 0, 0, 1, 0}},
    };
    try {
        ReplaceIconGroup(resources, 128, images);
    } catch (const Refusal&) {
        return 0;
    }
    const Resource* group = FindResource(resources, kTypeGroupIcon, 128);
    Check(group != nullptr && group->data.size() == 6 + 14 * images.size());
    const ByteView view(group->data, "");
    std::set<uint16_t> ids;
    for (size_t i = 0; i < images.size(); ++i) {
        const uint16_t id = view.U16(6 + 14 * i + 12);
        Check(ids.insert(id).second);
        const Resource* icon = FindResource(resources, kTypeIcon, id);
        Check(icon != nullptr && icon->data == images[i].data);
        Check(view.U32(6 + 14 * i + 8) == images[i].data.size());
    }
    Check(resources.size() == images.size() + 1);

    // Laid out as a resource section: it holds every image.
    const Bytes section = WriteResources(resources, 0x1000);
    Check(section.size() >= total);
    return 0;
}
