/*
 * Implements the bounds-checked little-endian reader and the growing little-endian writer. Every
 * ByteView read goes through At, which throws the view's own Refusal text instead of reading past
 * the end. Writes append the low byte first.
 */
#include "brand/Bytes.h"

uint16_t ByteView::U16(size_t offset) const
{
    const uint8_t* p = At(offset, 2);
    // Low byte first: the bytes 0x34 0x12 give 0x1234.
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

uint32_t ByteView::U32(size_t offset) const
{
    const uint8_t* p = At(offset, 4);
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

const uint8_t* ByteView::At(size_t offset, size_t length) const
{
    // Holds compares length with size minus offset, so a huge offset plus length cannot wrap
    // around and pass.
    if (!Holds(offset, length))
        Fail();
    return data_ + offset;
}

Bytes ByteView::Copy(size_t offset, size_t length) const
{
    const uint8_t* p = At(offset, length);
    return Bytes(p, p + length);
}

void ByteWriter::U16(uint16_t value)
{
    bytes_.push_back(static_cast<uint8_t>(value));
    bytes_.push_back(static_cast<uint8_t>(value >> 8));
}

void ByteWriter::U32(uint32_t value)
{
    // Emitted as two halves, low half first: 0x12345678 becomes 78 56 34 12.
    U16(static_cast<uint16_t>(value));
    U16(static_cast<uint16_t>(value >> 16));
}

void ByteWriter::AlignTo(size_t alignment)
{
    bytes_.resize(AlignUp(bytes_.size(), alignment), 0);
}

void ByteWriter::PatchU16(size_t offset, uint16_t value)
{
    PutU16(bytes_, offset, value);
}

void PutU16(Bytes& bytes, size_t offset, uint16_t value)
{
    // at() throws std::out_of_range rather than Refusal. These writes target bytes the tool laid
    // out itself.
    bytes.at(offset) = static_cast<uint8_t>(value);
    bytes.at(offset + 1) = static_cast<uint8_t>(value >> 8);
}

void PutU32(Bytes& bytes, size_t offset, uint32_t value)
{
    PutU16(bytes, offset, static_cast<uint16_t>(value));
    PutU16(bytes, offset + 2, static_cast<uint16_t>(value >> 16));
}
