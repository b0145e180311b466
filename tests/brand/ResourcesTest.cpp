// The resource tree: read from what windres and ld wrote, written back in
// a layout of the tool's own, and refused when damaged.
#include <gtest/gtest.h>

#include <algorithm>

#include "BrandTestSupport.h"
#include "brand/PeImage.h"
#include "brand/Resources.h"

using namespace brandtest;

namespace {

// The same resources, in any order.
bool SameResources(const std::vector<Resource>& a, const std::vector<Resource>& b)
{
    return std::is_permutation(a.begin(), a.end(), b.begin(), b.end(), [](const Resource& x, const Resource& y) {
        return x.type == y.type && x.name == y.name && x.language == y.language &&
               x.codePage == y.codePage && x.data == y.data;
    });
}

ResourceName Named(const std::u16string& text)
{
    return {false, 0, text};
}

}  // namespace

TEST(Resources, ReadsTheLauncherResources)
{
    for (const std::string& path : LauncherFixtures()) {
        SCOPED_TRACE(path);
        const std::vector<Resource> resources = ResourcesOf(ReadFile(path));
        for (uint16_t type : {kTypeDialog, kTypeGroupIcon, kTypeVersion, kTypeManifest}) {
            const uint16_t name = type == kTypeDialog ? 201 : type == kTypeGroupIcon ? 128 : 1;
            const Resource* resource = FindResource(resources, type, name);
            ASSERT_NE(resource, nullptr) << type;
            EXPECT_EQ(resource->language, 0x0409);
            EXPECT_FALSE(resource->data.empty());
        }
        EXPECT_NE(FindResource(resources, kTypeIcon, 1), nullptr);
        EXPECT_TRUE(std::is_sorted(resources.begin(), resources.end(), [](const Resource& a, const Resource& b) {
            return NameLess(a.type, b.type);
        }));
    }
}

TEST(Resources, WrittenLayoutDependsOnlyOnTheResources)
{
    const PeImage image(ReadFile(LauncherFixtures()[0]));
    const uint32_t rva = ResourceSection(image).virtualAddress;
    std::vector<Resource> resources = ReadResources(image);
    resources.push_back({Named(u"config"), Named(u"Second"), 0x0407, 1252, Bytes{1, 2, 3}});
    resources.push_back({Named(u"CONFIG"), ResourceName::Number(7), 0, 0, Bytes{4}});
    resources.push_back({Named(u"config"), Named(u"first"), 0x0409, 0, Bytes(33, 5)});
    const Bytes written = WriteResources(resources, rva);

    std::vector<Resource> reversed(resources.rbegin(), resources.rend());
    EXPECT_EQ(WriteResources(reversed, rva), written);

    // Read back through a real image: the same resources, written again
    // the same bytes.
    const Bytes rewritten = ReplaceResourceSection(image, written);
    const std::vector<Resource> back = ResourcesOf(rewritten);
    EXPECT_TRUE(SameResources(back, resources));
    EXPECT_EQ(WriteResources(back, rva), written);
    // In directory order: named types and names first, their case aside.
    EXPECT_EQ(back.front().type, Named(u"CONFIG"));
    EXPECT_EQ(back[1].name, Named(u"first"));
    EXPECT_EQ(back[2].name, Named(u"Second"));
    EXPECT_EQ(written.size() % 8, 0u);
}

TEST(Resources, RefusesDuplicates)
{
    std::vector<Resource> resources = {
        {ResourceName::Number(10), ResourceName::Number(1), 0x409, 0, Bytes{1}},
        {ResourceName::Number(10), ResourceName::Number(1), 0x409, 0, Bytes{2}},
    };
    EXPECT_THROW(WriteResources(resources, 0x1000), Refusal);
    resources[1].language = 0x407;
    EXPECT_NO_THROW(WriteResources(resources, 0x1000));
}

TEST(Resources, RefusesMoreEntriesThanADirectoryCounts)
{
    // 65536 different types, names or languages: one entry too many for
    // the directory table at that level.
    for (int level = 0; level < 3; ++level) {
        SCOPED_TRACE(level);
        std::vector<Resource> resources;
        for (uint32_t i = 0; i <= 0xffff; ++i) {
            Resource resource{ResourceName::Number(10), ResourceName::Number(1), 0x409, 0, {}};
            const uint16_t id = static_cast<uint16_t>(i);
            (level == 0 ? resource.type.number : level == 1 ? resource.name.number : resource.language) = id;
            resources.push_back(resource);
        }
        EXPECT_EQ(RefusalOf([&] { WriteResources(resources, 0x1000); }), "too many resources");
    }
}

TEST(Resources, RefusesDamagedTrees)
{
    const Bytes launcher = ReadFile(LauncherFixtures()[0]);
    const PeImage image(launcher);
    const Section& rsrc = ResourceSection(image);
    const size_t root = rsrc.rawOffset;
    const ByteView view(launcher, "");
    // The first type's directory, its first name's directory, that name's
    // first language entry and its data entry.
    const size_t typeTable = root + (view.U32(root + 20) & 0x7fffffff);
    const size_t nameTable = root + (view.U32(typeTable + 20) & 0x7fffffff);
    const size_t dataEntry = root + view.U32(nameTable + 20);

    const auto patched = [&](size_t offset, uint32_t value) { return Patched(launcher, offset, value); };
    const struct {
        const char* name;
        Bytes file;
    } cases[] = {
        {"a type directory that is the root again", patched(root + 20, 0x80000000u)},
        {"more entries than the section holds", patched(root + 12, 0xffff0000u)},
        {"a type entry leading to data", patched(root + 20, view.U32(root + 20) & 0x7fffffff)},
        {"a language entry leading to a directory", patched(nameTable + 20, view.U32(nameTable + 20) | 0x80000000u)},
        {"a named language", patched(nameTable + 16, 0x80000000u)},
        {"a name string past the end", patched(typeTable + 16, 0x80000000u | 0x7ffffff0u)},
        {"data outside the image", patched(dataEntry, 0x7fff0000u)},
        {"data running past its section", patched(dataEntry + 4, rsrc.rawSize + 1)},
        {"an id above 16 bits", patched(root + 16, 0x00010003u)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_THROW(ResourcesOf(c.file), Refusal);
    }
}
