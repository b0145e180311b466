// The version resource of a damaged executable, and the strings an author
// sets: the reader refuses or gives a tree that writes and reads back to
// itself, and a string set is read back as it was set (up to the first
// NUL), unless the resource would outgrow its 16-bit lengths.
#include <cstddef>
#include <cstdint>
#include <string>

#include "brand/Bytes.h"
#include "brand/VersionResource.h"
#include "FuzzCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const Bytes bytes(data, data + size);
    VersionBlock root;
    try {
        root = ReadVersionResource(bytes);
    } catch (const Refusal&) {
        return 0;
    }
    Bytes written;
    try {
        written = WriteVersionResource(root);
    } catch (const Refusal&) {
        return 0;
    }
    Check(WriteVersionResource(ReadVersionResource(written)) == written);

    // The input again, as the value of a string and as a version number.
    std::u16string value;
    for (size_t i = 0; i + 1 < size; i += 2)
        value.push_back(static_cast<char16_t>(data[i] | data[i + 1] << 8));
    const std::u16string expected = value.substr(0, value.find(u'\0'));
    VersionChanges changes;
    changes.fileVersion = VersionNumbers{{static_cast<uint16_t>(size), 0, 1, 2}};
    changes.strings = {{u"Comments", value}};
    ApplyVersionChanges(root, changes);
    try {
        written = WriteVersionResource(root);
    } catch (const Refusal&) {
        return 0;
    }
    const VersionBlock back = ReadVersionResource(written);
    Check(FixedFileVersion(back).parts[0] == static_cast<uint16_t>(size));
    Check(VersionString(back, u"Comments").value_or(u"") == expected);
    const std::string dotted = DottedVersion(*changes.fileVersion);
    Check(VersionString(back, u"FileVersion") == std::u16string(dotted.begin(), dotted.end()));
    return 0;
}
