/*
 * Builds zip archives byte by byte for tests. Add appends each entry's header and data to body_
 * and a matching directory record to directory_. Bytes then joins the two and appends the end
 * records, optionally in ZIP64 form. All numbers go through U16, U32 and U64, low byte first.
 * Nothing is compressed here: a deflated entry's bytes come from the caller.
 */
#pragma once
// Zip archives made in memory for the tests of what reads jars.
#include <cstdint>
#include <string>

// A zip archive written here, entries stored or given as deflated bytes.
class ZipWriter {
public:
    // With method 0, data is written as is and its length is both sizes. Otherwise stored is
    // written and size gives the uncompressed length: Add("a", "", 8, deflated, 5) records
    // deflated.size() and 5.
    void Add(const std::string& name, const std::string& data, std::uint16_t method = 0,
             const std::string& stored = std::string(), std::uint32_t size = 0)
    {
        const std::string& bytes = method == 0 ? data : stored;
        // The entry's header starts at the current end of body_, and its directory record keeps
        // this offset so a reader can find it.
        const std::uint32_t offset = static_cast<std::uint32_t>(body_.size());
        body_ += U32(0x04034b50) + U16(20) + U16(0) + U16(method) + U32(0) + U32(0) +
                 U32(static_cast<std::uint32_t>(bytes.size())) +
                 U32(method == 0 ? static_cast<std::uint32_t>(data.size()) : size) +
                 U16(static_cast<std::uint16_t>(name.size())) + U16(0) + name + bytes;
        directory_ += U32(0x02014b50) + U16(20) + U16(20) + U16(0) + U16(method) + U32(0) +
                      U32(0) + U32(static_cast<std::uint32_t>(bytes.size())) +
                      U32(method == 0 ? static_cast<std::uint32_t>(data.size()) : size) +
                      U16(static_cast<std::uint16_t>(name.size())) + U16(0) + U16(0) + U16(0) +
                      U16(0) + U32(0) + U32(offset) + name;
        ++count_;
    }

    // The archive; with zip64, its end records in the ZIP64 form.
    std::string Bytes(bool zip64 = false, const std::string& comment = std::string()) const
    {
        std::string out = body_ + directory_;
        const std::uint64_t directoryOffset = body_.size();
        if (zip64) {
            const std::uint64_t zip64End = out.size();
            out += U32(0x06064b50) + U64(44) + U16(45) + U16(45) + U32(0) + U32(0) + U64(count_) +
                   U64(count_) + U64(directory_.size()) + U64(directoryOffset);
            out += U32(0x07064b50) + U32(0) + U64(zip64End) + U32(1);
            out += U32(0x06054b50) + U16(0) + U16(0) + U16(0xffff) + U16(0xffff) +
                   U32(0xffffffffu) + U32(0xffffffffu) + U16(static_cast<std::uint16_t>(comment.size())) +
                   comment;
        } else {
            out += U32(0x06054b50) + U16(0) + U16(0) + U16(count_) + U16(count_) +
                   U32(static_cast<std::uint32_t>(directory_.size())) +
                   U32(static_cast<std::uint32_t>(directoryOffset)) +
                   U16(static_cast<std::uint16_t>(comment.size())) + comment;
        }
        return out;
    }

    // U16(0x1234) gives the bytes 0x34 then 0x12; U32 and U64 build on it the same way, lower half
    // first.
    static std::string U16(std::uint16_t v) { return {char(v & 0xff), char(v >> 8)}; }
    static std::string U32(std::uint32_t v) { return U16(v & 0xffff) + U16(v >> 16); }
    static std::string U64(std::uint64_t v) { return U32(v & 0xffffffffu) + U32(v >> 32); }

private:
    std::string body_;
    std::string directory_;
    std::uint16_t count_ = 0;
};

