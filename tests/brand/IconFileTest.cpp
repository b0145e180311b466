// .ico files in, icon resources out.
#include <gtest/gtest.h>

#include <set>

#include "BrandTestSupport.h"
#include "brand/IconFile.h"

using namespace brandtest;

// Each image's bytes must come out identical to those in the file, and a directory width of 0
// stays 0. Where the directory leaves planes and bit count at zero, they are taken from the image.
// The bitmap header gives 1 and 32, and the 8-bit RGBA PNG gives 8 bits × 4 samples = 32.
TEST(IconFile, ReadsEveryImageAsItIs)
{
    const Bytes png = PngImage(256, 8, 6);
    const Bytes bmp16 = BitmapImage(16, 0xff0000ff);
    const Bytes bmp48 = BitmapImage(48, 0xff00ff00);
    // Planes and bit count left zero, as many tools write them, are taken
    // from the images.
    const std::vector<IconImage> images = ReadIconFile(IcoFile({
        {16, 16, 1, 32, bmp16},
        {48, 48, 0, 0, bmp48},
        {0, 0, 0, 0, png},
    }));
    ASSERT_EQ(images.size(), 3u);
    EXPECT_EQ(images[0].data, bmp16);
    EXPECT_EQ(images[1].data, bmp48);
    EXPECT_EQ(images[2].data, png);
    EXPECT_EQ(images[0].width, 16);
    EXPECT_EQ(images[2].width, 0);  // 256
    for (const IconImage& image : images) {
        EXPECT_EQ(image.planes, 1);
        EXPECT_EQ(image.bitCount, 32);
    }
    // Other PNG colour types: grey, RGB, grey with alpha, palette.
    for (const auto& [colourType, depth, bits] : {std::tuple{0, 8, 8}, {2, 8, 24}, {4, 16, 32}, {3, 4, 4}}) {
        // The bit count is the depth times the samples per pixel: grey 8×1 = 8, RGB 8×3 = 24, grey
        // with alpha 16×2 = 32, palette 4×1 = 4.
        const std::vector<IconImage> one = ReadIconFile(IcoFile({{0, 0, 0, 0, PngImage(256, depth, colourType)}}));
        EXPECT_EQ(one[0].bitCount, bits) << colourType;
    }
}

TEST(IconFile, RefusesDamagedFiles)
{
    // With two entries the directory takes 6 + 2 × 16 = 38 bytes. Entry 1 starts at 6, with its
    // size field at 6 + 8. Entry 2's offset field sits at 6 + 16 + 12. Image 1's bitmap header
    // begins at 6 + 32.
    const Bytes good = IcoFile({{16, 16, 1, 32, BitmapImage(16, 0)}, {32, 32, 1, 32, BitmapImage(32, 0)}});
    const Bytes png = PngImage(256, 8, 6);
    const Bytes pngWithoutHeader(png.begin(), png.begin() + 12);
    const auto patched = [&](size_t offset, uint32_t value) { return Patched(good, offset, value); };
    const auto patched16 = [&](size_t offset, uint16_t value) { return Patched16(good, offset, value); };
    // Images are numbered from 1 in the messages. A cut header, a type of 2 instead of 1, or a
    // bitmap file's signature all read as not an icon file. A count patched to 65535 overruns the
    // file, and a zero-size image counts as lying past the end. The PNG cut to 12 bytes keeps its
    // signature and chunk length but not IHDR. A header size of 4000 in image 1 exceeds that
    // image's bytes.
    const struct {
        const char* name;
        Bytes file;
        const char* message;
    } cases[] = {
        {"empty", {}, "not an icon file"},
        {"header cut short", Bytes(good.begin(), good.begin() + 5), "not an icon file"},
        {"a cursor file", patched16(2, 2), "not an icon file"},
        {"a bitmap file", Bytes{'B', 'M', 0, 0, 0, 0, 0, 0}, "not an icon file"},
        {"no image", IcoFile({}), "the icon file holds no image"},
        {"directory cut short", Bytes(good.begin(), good.begin() + 6 + 16 + 8), "truncated icon file"},
        {"more entries than the file holds", patched16(4, 0xffff), "truncated icon file"},
        {"an image past the end", Bytes(good.begin(), good.end() - 1), "image 2 of the icon file lies past its end"},
        {"a size past the end", patched(6 + 8, 0x7fffffff), "image 1 of the icon file lies past its end"},
        {"an offset past the end", patched(6 + 16 + 12, 0xfffffff0), "image 2 of the icon file lies past its end"},
        {"an empty image", patched(6 + 8, 0), "image 1 of the icon file lies past its end"},
        {"neither bitmap nor PNG", IcoFile({{16, 16, 1, 32, Bytes(64, 'x')}}),
         "image 1 of the icon file is neither a bitmap nor a PNG image"},
        {"a PNG image without its header", IcoFile({{0, 0, 1, 32, pngWithoutHeader}}),
         "image 1 of the icon file is neither a bitmap nor a PNG image"},
        {"a bitmap header larger than the image", patched(6 + 32, 4000),
         "image 1 of the icon file is neither a bitmap nor a PNG image"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RefusalOf([&] { ReadIconFile(c.file); }), c.message);
    }
}

// A directory whose entries all point at one image: each entry is one more
// copy of it in the output.
Bytes SharedImageIcon(size_t entries, const Bytes& image)
{
    ByteWriter out;
    out.U16(0);
    out.U16(1);
    out.U16(static_cast<uint16_t>(entries));
    // Every entry gets this same offset, the first byte after the directory, where the one image
    // is appended once below.
    const uint32_t offset = static_cast<uint32_t>(6 + 16 * entries);
    for (size_t i = 0; i < entries; ++i) {
        out.U8(16);
        out.U8(16);
        out.U8(0);
        out.U8(0);
        out.U16(1);
        out.U16(32);
        out.U32(static_cast<uint32_t>(image.size()));
        out.U32(offset);
    }
    out.Append(image);
    return out.Take();
}

// The images the output gets are capped at 16 MiB in all, whatever the
// directory claims: a small file can name one image thousands of times.
TEST(IconFile, RefusesImagesOfMoreThan16MiBInAll)
{
    Bytes image = BitmapImage(16, 0xff0000ff);
    // Padding each copy to 16 KiB makes 1024 copies exactly 1024 × 16384 = 16 MiB, which is
    // accepted, so the cap is inclusive. 1025 copies are one image over. 65535, the most the
    // 16-bit count holds, claims about 1 GiB from a file of about 1 MiB.
    image.resize(16 * 1024, 0);  // a bitmap with bytes to spare
    EXPECT_EQ(ReadIconFile(SharedImageIcon(1024, image)).size(), 1024u);
    EXPECT_EQ(RefusalOf([&] { ReadIconFile(SharedImageIcon(1025, image)); }),
              "the icon file's images come to more than 16 MiB");
    EXPECT_EQ(RefusalOf([&] { ReadIconFile(SharedImageIcon(65535, image)); }),
              "the icon file's images come to more than 16 MiB");
}

// Group 128's old icons are removed unless another group still uses one, and the new images get
// icon ids that are not in use.
TEST(IconFile, ReplacesTheGroupAndOnlyItsIcons)
{
    std::vector<Resource> resources = ResourcesOf(ReadFile(LauncherFixtures()[0]));
    const Resource* oldGroup = FindResource(resources, kTypeGroupIcon, 128);
    ASSERT_NE(oldGroup, nullptr);
    const ByteView groupView(oldGroup->data, "");
    std::set<uint16_t> oldIds;
    // A group has 6 header bytes, then 14 bytes per entry, with the icon id in the last two at
    // offset 12.
    for (size_t i = 0; i < groupView.U16(4); ++i)
        oldIds.insert(groupView.U16(6 + 14 * i + 12));
    // Another group that shows the first of those icons keeps it.
    const uint16_t shared = *oldIds.begin();
    ByteWriter other;
    other.U16(0);
    other.U16(1);
    other.U16(1);
    // The other group's single entry copies the first 12 bytes of group 128's first entry and then
    // points at the shared id.
    other.Append(Bytes(groupView.At(6, 12), groupView.At(6, 12) + 12));
    other.U16(shared);
    resources.push_back({ResourceName::Number(kTypeGroupIcon), ResourceName::Number(129), 0x409, 0, other.Take()});
    const size_t before = resources.size();

    const std::vector<IconImage> images = ReadIconFile(IcoFile({
        {16, 16, 1, 32, BitmapImage(16, 1)},
        {32, 32, 1, 32, BitmapImage(32, 2)},
        {0, 0, 1, 32, PngImage(256, 8, 6)},
    }));
    ReplaceIconGroup(resources, 128, images);

    // All old icons except the shared one are removed. The group is replaced rather than added,
    // and one icon resource is added per image: before − (old − 1) + 3.
    EXPECT_EQ(resources.size(), before - (oldIds.size() - 1) + images.size());
    EXPECT_NE(FindResource(resources, kTypeIcon, shared), nullptr);
    const Resource* group = FindResource(resources, kTypeGroupIcon, 128);
    ASSERT_NE(group, nullptr);
    // The new group and its icons keep the language of the group they replace.
    EXPECT_EQ(group->language, 0x409);
    const ByteView view(group->data, "");
    ASSERT_EQ(group->data.size(), 6 + 14 * images.size());
    EXPECT_EQ(view.U16(4), images.size());
    std::set<uint16_t> newIds;
    for (size_t i = 0; i < images.size(); ++i) {
        const size_t at = 6 + 14 * i;
        EXPECT_EQ(view.U8(at), images[i].width);
        // Offset 6 in a group entry is the bit count and offset 8 the image size. Byte 0 carries
        // the image's width as read, 0 for the PNG.
        EXPECT_EQ(view.U16(at + 6), 32);
        EXPECT_EQ(view.U32(at + 8), images[i].data.size());
        const uint16_t id = view.U16(at + 12);
        EXPECT_NE(id, shared);
        newIds.insert(id);
        const Resource* icon = FindResource(resources, kTypeIcon, id);
        ASSERT_NE(icon, nullptr);
        EXPECT_EQ(icon->data, images[i].data);
        EXPECT_EQ(icon->language, 0x409);
    }
    // Three distinct ids whose largest is 4 must fill 1 to 4, except for one id still in use.
    EXPECT_EQ(newIds.size(), images.size());
    // The lowest free ids, in the order of the file.
    EXPECT_EQ(*newIds.rbegin(), images.size() + 1);
}
