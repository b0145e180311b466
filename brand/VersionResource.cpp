/*
 * Parses a version resource into a tree of blocks, edits its strings and fixed version numbers,
 * and writes the tree back. Each block is a header of three 16-bit fields, a NUL-terminated key, a
 * value and child blocks, all 4-byte aligned. ReadVersionResource checks the root and its fixed
 * info, ApplyVersionChanges edits the tree in place, and WriteVersionResource recomputes every
 * length. Lengths are not stored in the tree, so edits never need to update them.
 */
#include "brand/VersionResource.h"

#include <algorithm>
#include <cstdio>

namespace {

// The header holds the block length, the value length and the type, each 16 bits.
constexpr size_t kBlockHeaderSize = 6;
// The root's value must be exactly this size; GetVersion reads at most up to byte 24 of it.
constexpr size_t kFixedInfoSize = 52;
constexpr uint32_t kFixedInfoSignature = 0xfeef04bd;
// Bounds the recursion on crafted input: the root is depth 0, so at most nine levels are read.
constexpr int kMaxDepth = 8;
// VS_FIXEDFILEINFO: dwFileVersionMS, dwFileVersionLS, dwProductVersionMS, dwProductVersionLS.
constexpr size_t kFileVersionOffset = 8;
constexpr size_t kProductVersionOffset = 16;

const char* const kMalformed = "malformed version resource in the executable";

// Reads one block at offset, then its children until fewer than a header's bytes remain; the
// length field confines the key, value and children.
VersionBlock ReadBlock(const ByteView& view, size_t offset, int depth)
{
    if (depth > kMaxDepth)
        view.Fail();
    const size_t length = view.U16(offset);
    const size_t valueLength = view.U16(offset + 2);
    VersionBlock block;
    block.type = view.U16(offset + 4);
    // Type 0 is binary and 1 is text; any other value is refused, like a length shorter than the
    // header or past the data.
    if (length < kBlockHeaderSize || !view.Holds(offset, length) || block.type > 1)
        view.Fail();
    const size_t end = offset + length;
    size_t at = offset + kBlockHeaderSize;
    // The key must end with a NUL inside the block.
    for (;; at += 2) {
        if (at + 2 > end)
            view.Fail();
        const char16_t c = view.U16(at);
        if (c == 0)
            break;
        block.key.push_back(c);
    }
    at = AlignUp(at + 2, 4);
    // A text value's length counts characters. Some writers count bytes:
    // such a value runs to the end of its block, never past it.
    size_t valueBytes = block.type == 1 ? 2 * valueLength : valueLength;
    // The key's NUL and alignment can carry at past a short block's end; the value is then empty.
    if (at > end)
        valueBytes = 0;
    else if (valueBytes > end - at) {
        if (block.type != 1)
            view.Fail();
        // Example: valueLength 10 means 20 bytes, but with 11 left the value keeps 10, dropping
        // the odd byte so only whole characters remain.
        valueBytes = (end - at) & ~size_t(1);
    }
    // The min keeps the copy offset inside the block when at ran past end.
    block.value = view.Copy(std::min(at, end), valueBytes);
    at = AlignUp(at + valueBytes, 4);
    // Fewer than six trailing bytes are padding, not a child.
    while (at + kBlockHeaderSize <= end) {
        const size_t childLength = view.U16(at);
        if (childLength < kBlockHeaderSize || childLength > end - at)
            view.Fail();
        block.children.push_back(ReadBlock(view, at, depth + 1));
        at = AlignUp(at + childLength, 4);
    }
    return block;
}

// Writes a zero length first and patches it once the children are written, so the length covers
// the children but no padding after the last one.
void WriteBlock(ByteWriter& out, const VersionBlock& block)
{
    const size_t start = out.Size();
    out.U16(0);  // length, filled in below
    // A text value's length counts characters, including the NUL that TextValue appends.
    out.U16(static_cast<uint16_t>(block.type == 1 ? block.value.size() / 2 : block.value.size()));
    out.U16(block.type);
    for (char16_t c : block.key)
        out.U16(c);
    out.U16(0);
    out.AlignTo(4);
    out.Append(block.value);
    for (const VersionBlock& child : block.children) {
        out.AlignTo(4);
        WriteBlock(out, child);
    }
    const size_t length = out.Size() - start;
    // Children are checked first by recursion; a value over 0xFFFF bytes is refused because the
    // cast above would truncate its length.
    if (length > 0xffff || block.value.size() > 0xffff)
        throw Refusal("the version strings are too long: the version resource would exceed 65535 bytes");
    out.PatchU16(start, static_cast<uint16_t>(length));
}

// Little-endian UTF-16 plus a NUL: "1.0" gives 8 bytes, written with a length of 4.
Bytes TextValue(const std::u16string& text)
{
    Bytes value;
    for (char16_t c : text) {
        value.push_back(static_cast<uint8_t>(c));
        value.push_back(static_cast<uint8_t>(c >> 8));
    }
    value.push_back(0);
    value.push_back(0);
    return value;
}

// Stops at the first NUL; an odd trailing byte is ignored.
std::u16string ValueText(const Bytes& value)
{
    std::u16string text;
    for (size_t i = 0; i + 1 < value.size(); i += 2) {
        const char16_t c = static_cast<char16_t>(value[i] | value[i + 1] << 8);
        if (c == 0)
            break;
        text.push_back(c);
    }
    return text;
}

// Matches the key exactly, including case; the pointer lasts only until parent's children vector
// grows.
const VersionBlock* Child(const VersionBlock& parent, const std::u16string& key)
{
    for (const VersionBlock& child : parent.children) {
        if (child.key == key)
            return &child;
    }
    return nullptr;
}

VersionBlock* Child(VersionBlock& parent, const std::u16string& key)
{
    return const_cast<VersionBlock*>(Child(static_cast<const VersionBlock&>(parent), key));
}

// Each char becomes one UTF-16 unit; the callers pass dotted numbers and hex keys.
std::u16string Ascii(const std::string& text)
{
    return std::u16string(text.begin(), text.end());
}

// The key of a new string table: the language and code page that the
// translation variable names first, else US English in UTF-16.
std::u16string TableKey(const VersionBlock& root)
{
    uint32_t translation = 0x04b00409;
    if (const VersionBlock* vars = Child(root, u"VarFileInfo")) {
        if (const VersionBlock* var = Child(*vars, u"Translation")) {
            // A Translation value shorter than four bytes leaves the default.
            if (var->value.size() >= 4)
                translation = ByteView(var->value, kMalformed).U32(0);
        }
    }
    char key[9];
    // The low half comes first: 0x04B00409 gives "040904b0".
    std::snprintf(key, sizeof key, "%04x%04x", translation & 0xffff, translation >> 16);
    return Ascii(key);
}

// An empty value removes only the first matching string; a match gets type 1 and loses any
// children, and a new string goes at the end of the table.
void SetString(VersionBlock& table, const std::u16string& name, const std::u16string& value)
{
    auto& strings = table.children;
    const auto found = std::find_if(strings.begin(), strings.end(),
                                    [&](const VersionBlock& s) { return s.key == name; });
    if (value.empty()) {
        if (found != strings.end())
            strings.erase(found);
        return;
    }
    if (found != strings.end()) {
        found->type = 1;
        found->value = TextValue(value);
        found->children.clear();
    } else {
        strings.push_back({name, 1, TextValue(value), {}});
    }
}

void PutVersion(VersionBlock& root, size_t offset, const VersionNumbers& version)
{
    PutU32(root.value, offset, uint32_t(version.parts[0]) << 16 | version.parts[1]);
    PutU32(root.value, offset + 4, uint32_t(version.parts[2]) << 16 | version.parts[3]);
}

VersionNumbers GetVersion(const VersionBlock& root, size_t offset)
{
    const ByteView view(root.value, kMalformed);
    const uint32_t high = view.U32(offset);
    const uint32_t low = view.U32(offset + 4);
    return {{static_cast<uint16_t>(high >> 16), static_cast<uint16_t>(high),
             static_cast<uint16_t>(low >> 16), static_cast<uint16_t>(low)}};
}

}  // namespace

VersionBlock ReadVersionResource(const Bytes& data)
{
    const ByteView view(data, kMalformed);
    // Bytes past the root's own length are not read.
    VersionBlock root = ReadBlock(view, 0, 0);
    if (root.key != u"VS_VERSION_INFO" || root.value.size() != kFixedInfoSize ||
        ByteView(root.value, kMalformed).U32(0) != kFixedInfoSignature)
        throw Refusal(kMalformed);
    return root;
}

Bytes WriteVersionResource(const VersionBlock& root)
{
    ByteWriter out;
    WriteBlock(out, root);
    return out.Take();
}

std::string DottedVersion(const VersionNumbers& version)
{
    std::string text;
    for (int i = 0; i < 4; ++i) {
        if (i > 0)
            text += '.';
        text += std::to_string(version.parts[i]);
    }
    return text;
}

// Derived version strings are listed before the given ones, so a given string applied later wins;
// a version string that is given is not derived at all.
void ApplyVersionChanges(VersionBlock& root, const VersionChanges& changes)
{
    std::vector<std::pair<std::u16string, std::u16string>> strings;
    const auto given = [&](const std::u16string& name) {
        return std::any_of(changes.strings.begin(), changes.strings.end(),
                           [&](const auto& s) { return s.first == name; });
    };
    if (changes.fileVersion) {
        // The fixed numbers change even when no string table is touched.
        PutVersion(root, kFileVersionOffset, *changes.fileVersion);
        if (!given(u"FileVersion"))
            strings.emplace_back(u"FileVersion", Ascii(DottedVersion(*changes.fileVersion)));
    }
    if (changes.productVersion) {
        PutVersion(root, kProductVersionOffset, *changes.productVersion);
        if (!given(u"ProductVersion"))
            strings.emplace_back(u"ProductVersion", Ascii(DottedVersion(*changes.productVersion)));
    }
    strings.insert(strings.end(), changes.strings.begin(), changes.strings.end());
    if (strings.empty())
        return;

    VersionBlock* info = Child(root, u"StringFileInfo");
    if (!info) {
        // The insert can move the children, so info is taken from the front afterwards.
        root.children.insert(root.children.begin(), {u"StringFileInfo", 1, {}, {}});
        info = &root.children.front();
    }
    if (info->children.empty())
        info->children.push_back({TableKey(root), 1, {}, {}});
    // Every table gets every string, whatever its language.
    for (VersionBlock& table : info->children) {
        for (const auto& [name, value] : strings)
            SetString(table, name, value);
    }
}

std::optional<std::u16string> VersionString(const VersionBlock& root, const std::u16string& name)
{
    const VersionBlock* info = Child(root, u"StringFileInfo");
    if (!info || info->children.empty())
        return std::nullopt;
    // Only the first table is searched.
    const VersionBlock* string = Child(info->children.front(), name);
    if (!string)
        return std::nullopt;
    return ValueText(string->value);
}

VersionNumbers FixedFileVersion(const VersionBlock& root)
{
    return GetVersion(root, kFileVersionOffset);
}

VersionNumbers FixedProductVersion(const VersionBlock& root)
{
    return GetVersion(root, kProductVersionOffset);
}
