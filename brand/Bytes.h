#pragma once
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

using Bytes = std::vector<uint8_t>;

// Why the tool will not brand what it was given. The text is the one line
// it prints; the tool stops and leaves no output behind.
class Refusal : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Little-endian reads from a block of bytes that was not written by us.
// Every read is bounds-checked; one that runs past the end refuses with
// the given text ("truncated icon file", "malformed resource section").
class ByteView {
public:
    ByteView(const uint8_t* data, size_t size, std::string malformed)
        : data_(data), size_(size), malformed_(std::move(malformed))
    {
    }
    ByteView(const Bytes& bytes, std::string malformed)
        : ByteView(bytes.data(), bytes.size(), std::move(malformed))
    {
    }

    size_t Size() const { return size_; }

    // True when [offset, offset + length) lies inside the block.
    bool Holds(size_t offset, size_t length) const
    {
        return offset <= size_ && length <= size_ - offset;
    }

    uint8_t U8(size_t offset) const { return *At(offset, 1); }
    uint16_t U16(size_t offset) const;
    uint32_t U32(size_t offset) const;

    // The length bytes at offset; refuses when they are not all there.
    const uint8_t* At(size_t offset, size_t length) const;
    Bytes Copy(size_t offset, size_t length) const;

    [[noreturn]] void Fail() const { throw Refusal(malformed_); }

private:
    const uint8_t* data_;
    size_t size_;
    std::string malformed_;
};

// Little-endian writes to a growing block.
class ByteWriter {
public:
    void U8(uint8_t value) { bytes_.push_back(value); }
    void U16(uint16_t value);
    void U32(uint32_t value);
    void Append(const uint8_t* data, size_t size) { bytes_.insert(bytes_.end(), data, data + size); }
    void Append(const Bytes& data) { Append(data.data(), data.size()); }
    // Zero bytes up to the next multiple of alignment (a power of two).
    void AlignTo(size_t alignment);

    void PatchU16(size_t offset, uint16_t value);

    size_t Size() const { return bytes_.size(); }
    Bytes& Get() { return bytes_; }
    Bytes Take() { return std::move(bytes_); }

private:
    Bytes bytes_;
};

// In-place little-endian access to bytes the tool has itself laid out.
void PutU16(Bytes& bytes, size_t offset, uint16_t value);
void PutU32(Bytes& bytes, size_t offset, uint32_t value);

// The smallest multiple of alignment (a power of two) not below value.
inline uint64_t AlignUp(uint64_t value, uint64_t alignment)
{
    return (value + alignment - 1) & ~(alignment - 1);
}
