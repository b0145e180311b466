/*
 * Reads an executable's resource tree into a flat list and writes such a list back as a new
 * resource section. TreeReader walks three levels of directories (type, name, language) and
 * refuses any table or data entry reached twice. It copies each leaf's data out of the image.
 * WriteResources sorts and groups the list, then computes every offset before writing. The order
 * is directory tables, name strings, data entries, data. WithResources passes that output, built
 * for the existing resource section's address, to ReplaceResourceSection.
 */
#include "brand/Resources.h"

#include <algorithm>
#include <set>

#include "brand/PeImage.h"

namespace {

// In an entry's name field, this bit marks a string name; in its target field, it marks a
// subdirectory rather than a data entry.
constexpr uint32_t kHighBit = 0x80000000u;
constexpr size_t kDirectoryHeaderSize = 16;
constexpr size_t kEntrySize = 8;
constexpr size_t kDataEntrySize = 16;
// Far beyond any launcher's resources; bounds what a damaged file can make
// the tool allocate.
constexpr uint64_t kMaxTotalData = 64u << 20;

const char* const kMalformed = "malformed resource section";

// Only ASCII a to z are folded; every other code unit compares as it is.
char16_t FoldCase(char16_t c)
{
    return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - u'a' + u'A') : c;
}

class TreeReader {
public:
    TreeReader(const PeImage& image, ByteView directory) : image_(image), directory_(directory) {}

    struct Entry {
        ResourceName name;
        uint32_t target;  // offset of a subdirectory or a data entry
        bool isDirectory;
    };

    // The entries of the directory table at offset, each table read once.
    std::vector<Entry> Directory(uint32_t offset)
    {
        // visited_ is shared with Leaf, so any offset reached twice, table or data entry, is
        // refused. A tree that loops or shares tables therefore cannot make the walk repeat or run
        // forever.
        if (!visited_.insert(offset).second)
            directory_.Fail();
        // Named and numbered entries are read alike: the counts only add up to the number of
        // 8-byte entries after the 16-byte header.
        const size_t named = directory_.U16(size_t(offset) + 12);
        const size_t numbered = directory_.U16(size_t(offset) + 14);
        std::vector<Entry> entries;
        for (size_t i = 0; i < named + numbered; ++i) {
            const size_t at = size_t(offset) + kDirectoryHeaderSize + kEntrySize * i;
            const uint32_t id = directory_.U32(at);
            const uint32_t target = directory_.U32(at + 4);
            Entry entry{{}, target & ~kHighBit, (target & kHighBit) != 0};
            if (id & kHighBit) {
                entry.name.isNumber = false;
                entry.name.text = Text(id & ~kHighBit);
            } else {
                // Numeric IDs must fit 16 bits, the width ResourceName::number stores.
                if (id > 0xffff)
                    directory_.Fail();
                entry.name.number = static_cast<uint16_t>(id);
            }
            entries.push_back(std::move(entry));
        }
        return entries;
    }

    Resource Leaf(const Entry& type, const Entry& name, const Entry& language)
    {
        // A leaf must have a numbered language and point at a data entry, not a table.
        if (!language.name.isNumber || language.isDirectory ||
            !visited_.insert(language.target).second)
            directory_.Fail();
        Resource resource;
        resource.type = type.name;
        resource.name = name.name;
        resource.language = language.name.number;
        // The data entry's first field is an image address, not an offset in the directory, so it
        // is resolved through image_.At.
        const uint32_t rva = directory_.U32(language.target);
        const uint32_t size = directory_.U32(size_t(language.target) + 4);
        resource.codePage = directory_.U32(size_t(language.target) + 8);
        // The 64-bit total is checked before the copy, so a damaged size is refused before it
        // causes an allocation.
        total_ += size;
        if (total_ > kMaxTotalData)
            throw Refusal("the executable's resources are too large");
        resource.data = image_.At(rva, size, kMalformed).Copy(0, size);
        return resource;
    }

private:
    std::u16string Text(uint32_t offset)
    {
        // The count is in UTF-16 code units, and the At call bounds-checks all 2 * length bytes
        // before they are read.
        const size_t length = directory_.U16(offset);
        const uint8_t* p = directory_.At(size_t(offset) + 2, 2 * length);
        std::u16string text;
        for (size_t i = 0; i < length; ++i)
            text.push_back(static_cast<char16_t>(p[2 * i] | p[2 * i + 1] << 8));
        return text;
    }

    const PeImage& image_;
    ByteView directory_;
    std::set<uint32_t> visited_;
    uint64_t total_ = 0;
};

bool SameKey(const Resource& a, const Resource& b)
{
    return a.type == b.type && a.name == b.name && a.language == b.language;
}

// The order is type, then name, then language, the same key SameKey compares, so equal keys end up
// adjacent after sorting.
bool KeyLess(const Resource& a, const Resource& b)
{
    if (a.type != b.type)
        return NameLess(a.type, b.type);
    if (a.name != b.name)
        return NameLess(a.name, b.name);
    return a.language < b.language;
}

// The tree of a sorted list: runs of equal types, and inside each, runs of
// equal names.
struct NameGroup {
    size_t first;
    size_t count;
};
struct TypeGroup {
    size_t first;
    std::vector<NameGroup> names;
};

// The input must be sorted. Types 3, 3, 14 with names 1, 2, 1 give two groups: the first with name
// runs {0,1} and {1,1}, the second with {2,1}.
std::vector<TypeGroup> Group(const std::vector<Resource>& sorted)
{
    std::vector<TypeGroup> types;
    for (size_t i = 0; i < sorted.size(); ++i) {
        if (types.empty() || sorted[i].type != sorted[types.back().first].type)
            types.push_back({i, {}});
        std::vector<NameGroup>& names = types.back().names;
        if (names.empty() || sorted[i].name != sorted[names.back().first].name)
            names.push_back({i, 0});
        ++names.back().count;
    }
    return types;
}

}  // namespace

bool operator==(const ResourceName& a, const ResourceName& b)
{
    return a.isNumber == b.isNumber && (a.isNumber ? a.number == b.number : a.text == b.text);
}

bool NameLess(const ResourceName& a, const ResourceName& b)
{
    // String names sort before numbers, matching the named-first order of each table. Strings
    // compare case-folded, and exact code units break ties, so "ABC" still sorts before "abc".
    if (a.isNumber != b.isNumber)
        return !a.isNumber;
    if (a.isNumber)
        return a.number < b.number;
    const auto folded = [](char16_t x, char16_t y) { return FoldCase(x) < FoldCase(y); };
    if (std::lexicographical_compare(a.text.begin(), a.text.end(), b.text.begin(), b.text.end(), folded))
        return true;
    if (std::lexicographical_compare(b.text.begin(), b.text.end(), a.text.begin(), a.text.end(), folded))
        return false;
    return a.text < b.text;
}

std::vector<Resource> ReadResources(const PeImage& image)
{
    const DataDirectory directory = image.Directory(kResourceDirectory);
    if (directory.size == 0)
        throw Refusal("the executable has no resources");
    // The whole directory must lie within one section's file data; every offset below is relative
    // to its start.
    TreeReader reader(image, image.At(directory.rva, directory.size, kMalformed));
    std::vector<Resource> resources;
    for (const TreeReader::Entry& type : reader.Directory(0)) {
        if (!type.isDirectory)
            throw Refusal(kMalformed);
        for (const TreeReader::Entry& name : reader.Directory(type.target)) {
            if (!name.isDirectory)
                throw Refusal(kMalformed);
            for (const TreeReader::Entry& language : reader.Directory(name.target))
                resources.push_back(reader.Leaf(type, name, language));
        }
    }
    return resources;
}

Bytes WriteResources(std::vector<Resource> resources, uint32_t sectionRva)
{
    // Duplicates are refused rather than one being dropped. The sort is stable, so equal keys stay
    // in list order until then.
    std::stable_sort(resources.begin(), resources.end(), KeyLess);
    for (size_t i = 1; i < resources.size(); ++i) {
        if (SameKey(resources[i - 1], resources[i]))
            throw Refusal("duplicate resource");
    }
    const std::vector<TypeGroup> types = Group(resources);

    // Offsets of every part, in the order they are written.
    size_t offset = kDirectoryHeaderSize + kEntrySize * types.size();
    // The root table comes first, then one table per type, then one per name, each 16 bytes plus 8
    // per entry. One type with two names: the type table is at 24, the name tables at 56 and 80,
    // and the strings at 104.
    std::vector<size_t> typeTables;
    for (const TypeGroup& type : types) {
        typeTables.push_back(offset);
        offset += kDirectoryHeaderSize + kEntrySize * type.names.size();
    }
    std::vector<size_t> nameTables;
    for (const TypeGroup& type : types) {
        for (const NameGroup& name : type.names) {
            nameTables.push_back(offset);
            offset += kDirectoryHeaderSize + kEntrySize * name.count;
        }
    }

    ByteWriter strings;  // the name strings, placed at `offset`
    const size_t stringsStart = offset;
    // Strings are appended as their fields are written, so their order follows the tables. The
    // high bit marks the field as a string offset.
    const auto stringOffset = [&](const ResourceName& name) -> uint32_t {
        const size_t at = stringsStart + strings.Size();
        strings.U16(static_cast<uint16_t>(name.text.size()));
        for (char16_t c : name.text)
            strings.U16(c);
        return static_cast<uint32_t>(at) | kHighBit;
    };
    const auto nameField = [&](const ResourceName& name) -> uint32_t {
        if (name.isNumber)
            return name.number;
        // The string's length field is 16 bits wide.
        if (name.text.size() > 0xffff)
            throw Refusal("a resource name is too long");
        return stringOffset(name);
    };

    ByteWriter tables;
    // A directory table's header: its named entries come first.
    const auto header = [&](size_t named, size_t numbered) {
        if (named + numbered > 0xffff)
            throw Refusal("too many resources");
        tables.U32(0);  // characteristics
        tables.U32(0);  // time stamp
        tables.U32(0);  // major and minor version
        tables.U16(static_cast<uint16_t>(named));
        tables.U16(static_cast<uint16_t>(numbered));
    };

    const size_t namedTypes = std::count_if(types.begin(), types.end(), [&](const TypeGroup& type) {
        return !resources[type.first].type.isNumber;
    });
    header(namedTypes, types.size() - namedTypes);
    for (size_t t = 0; t < types.size(); ++t) {
        tables.U32(nameField(resources[types[t].first].type));
        tables.U32(static_cast<uint32_t>(typeTables[t]) | kHighBit);
    }
    size_t nameTable = 0;
    for (const TypeGroup& type : types) {
        const size_t named = std::count_if(type.names.begin(), type.names.end(), [&](const NameGroup& name) {
            return !resources[name.first].name.isNumber;
        });
        header(named, type.names.size() - named);
        for (const NameGroup& name : type.names) {
            tables.U32(nameField(resources[name.first].name));
            tables.U32(static_cast<uint32_t>(nameTables[nameTable++]) | kHighBit);
        }
    }

    // The data entries follow the strings; each resource's entry in list
    // order.
    const size_t dataEntries = AlignUp(stringsStart + strings.Size(), 4);
    // The data begins 8-aligned after all data entries. One 16-byte entry per resource is
    // reserved, in sorted-list order.
    size_t dataOffset = AlignUp(dataEntries + kDataEntrySize * resources.size(), 8);
    ByteWriter entries;
    ByteWriter data;
    for (const TypeGroup& type : types) {
        for (const NameGroup& name : type.names) {
            // Language tables hold numbered entries only. Entry i points at the data entry at
            // dataEntries + 16 * i, with no high bit, which marks a leaf.
            header(0, name.count);
            for (size_t i = name.first; i < name.first + name.count; ++i) {
                tables.U32(resources[i].language);
                tables.U32(static_cast<uint32_t>(dataEntries + kDataEntrySize * i));
            }
        }
    }
    for (const Resource& resource : resources) {
        // The data entry takes an image address: the section's rva plus the datum's offset in the
        // section.
        const uint64_t rva = uint64_t(sectionRva) + dataOffset + data.Size();
        if (rva > 0xffffffffu || resource.data.size() > 0xffffffffu)
            throw Refusal("the resources are too large");
        entries.U32(static_cast<uint32_t>(rva));
        entries.U32(static_cast<uint32_t>(resource.data.size()));
        entries.U32(resource.codePage);
        entries.U32(0);
        data.Append(resource.data);
        // Padding each datum to 8 bytes keeps the next one 8-aligned, as the offsets above assume.
        data.AlignTo(8);
    }

    ByteWriter out;
    out.Append(tables.Get());
    out.Append(strings.Get());
    // These pads reproduce the AlignUp calls above, so the written offsets match the computed
    // ones.
    out.AlignTo(4);
    out.Append(entries.Get());
    out.AlignTo(8);
    out.Append(data.Get());
    return out.Take();
}

Bytes WithResources(const PeImage& image, std::vector<Resource> resources)
{
    return ReplaceResourceSection(image, WriteResources(std::move(resources), ResourceSection(image).virtualAddress));
}

// Returns the first resource with this numbered type and name, in any language, or null when none
// matches.
const Resource* FindResource(const std::vector<Resource>& resources, uint16_t type, uint16_t name)
{
    for (const Resource& resource : resources) {
        if (resource.type == ResourceName::Number(type) && resource.name == ResourceName::Number(name))
            return &resource;
    }
    return nullptr;
}

Resource* FindResource(std::vector<Resource>& resources, uint16_t type, uint16_t name)
{
    // Casting away const is valid here, since the vector passed in is non-const.
    return const_cast<Resource*>(FindResource(static_cast<const std::vector<Resource>&>(resources), type, name));
}
