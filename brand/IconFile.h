#pragma once
#include <cstdint>
#include <vector>

#include "brand/Bytes.h"
#include "brand/Resources.h"

// One image of an .ico file: its directory fields and its data (a DIB or
// a PNG file), which the tool copies unchanged.
struct IconImage {
    uint8_t width;       // 0 stands for 256
    uint8_t height;      // 0 stands for 256
    uint8_t colorCount;
    uint8_t reserved;
    uint16_t planes;
    uint16_t bitCount;
    Bytes data;
};

// Every image of an .ico file. Refuses a file that is truncated, holds no
// image, whose directory points past its end or at data that is neither a
// bitmap nor a PNG image, or whose images come to more than 16 MiB in all
// (one image named many times counts each time). Planes and bit count, where the directory
// leaves them zero, are taken from the image itself, as the loader picks
// an image by them.
std::vector<IconImage> ReadIconFile(const Bytes& file);

// Replaces the icon group `group` (every language) and the icons only it
// used with the given images: the icons get the lowest free ids, the group
// the language of the group it replaces.
void ReplaceIconGroup(std::vector<Resource>& resources, uint16_t group,
                      const std::vector<IconImage>& images);
