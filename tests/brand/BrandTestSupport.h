#pragma once
// Fixtures of the branding tool's tests: stand-in launchers linked by the
// MinGW tools from the launcher's own resources (see CMakeLists.txt), and
// small builders for icon files.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "brand/Bytes.h"
#include "brand/IconFile.h"
#include "brand/PeImage.h"
#include "brand/Resources.h"

namespace brandtest {

// The stand-in launchers: 32-bit and 64-bit with the launcher's manifest,
// and 32-bit with a minimal manifest (identity, description and the common
// controls only: no trustInfo, no windowsSettings).
inline std::vector<std::string> LauncherFixtures()
{
    return {BRAND_FIXTURE_DIR "/launcher32.exe", BRAND_FIXTURE_DIR "/launcher64.exe",
            BRAND_FIXTURE_DIR "/minimal32.exe"};
}

inline Bytes ReadFile(const std::string& path)
{
    Bytes bytes;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        ADD_FAILURE() << "cannot read " << path;
        return bytes;
    }
    int c;
    while ((c = std::fgetc(file)) != EOF)
        bytes.push_back(static_cast<uint8_t>(c));
    std::fclose(file);
    return bytes;
}

// A copy of bytes with a little-endian value written at offset.
inline Bytes Patched(Bytes bytes, size_t offset, uint32_t value)
{
    PutU32(bytes, offset, value);
    return bytes;
}

inline Bytes Patched16(Bytes bytes, size_t offset, uint16_t value)
{
    PutU16(bytes, offset, value);
    return bytes;
}

// The text that call refuses with, or "accepted".
template <typename Call>
std::string RefusalOf(Call call)
{
    try {
        call();
    } catch (const Refusal& refusal) {
        return refusal.what();
    }
    return "accepted";
}

inline std::vector<Resource> ResourcesOf(const Bytes& file)
{
    return ReadResources(PeImage(file));
}

inline std::string Text(const Bytes& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

// A BITMAPINFOHEADER-based icon image of size x size at 32 bits per pixel
// (XOR pixels and AND mask), filled with one colour.
inline Bytes BitmapImage(int size, uint32_t colour)
{
    ByteWriter out;
    out.U32(40);
    out.U32(static_cast<uint32_t>(size));
    out.U32(static_cast<uint32_t>(2 * size));  // XOR and AND bitmaps
    out.U16(1);
    out.U16(32);
    for (int i = 0; i < 6; ++i)
        out.U32(0);
    for (int i = 0; i < size * size; ++i)
        out.U32(colour);
    const int maskRow = ((size + 31) / 32) * 4;
    for (int i = 0; i < maskRow * size; ++i)
        out.U8(0);
    return out.Take();
}

// The start of a PNG file up to its IHDR chunk: enough for the tool, which
// copies PNG images unchanged.
inline Bytes PngImage(uint32_t size, uint8_t depth, uint8_t colourType)
{
    Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
    for (int shift = 24; shift >= 0; shift -= 8)
        png.push_back(static_cast<uint8_t>(size >> shift));
    for (int shift = 24; shift >= 0; shift -= 8)
        png.push_back(static_cast<uint8_t>(size >> shift));
    png.insert(png.end(), {depth, colourType, 0, 0, 0, 0, 0, 0, 0});
    return png;
}

struct IcoEntry {
    uint8_t width;
    uint8_t height;
    uint16_t planes;
    uint16_t bitCount;
    Bytes data;
};

// An .ico file holding the images in order.
inline Bytes IcoFile(const std::vector<IcoEntry>& entries)
{
    ByteWriter out;
    out.U16(0);
    out.U16(1);
    out.U16(static_cast<uint16_t>(entries.size()));
    uint32_t offset = static_cast<uint32_t>(6 + 16 * entries.size());
    for (const IcoEntry& entry : entries) {
        out.U8(entry.width);
        out.U8(entry.height);
        out.U8(0);
        out.U8(0);
        out.U16(entry.planes);
        out.U16(entry.bitCount);
        out.U32(static_cast<uint32_t>(entry.data.size()));
        out.U32(offset);
        offset += static_cast<uint32_t>(entry.data.size());
    }
    for (const IcoEntry& entry : entries)
        out.Append(entry.data);
    return out.Take();
}

}  // namespace brandtest
