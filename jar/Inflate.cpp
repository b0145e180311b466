/*
 * Decodes a deflate stream into the caller's string. Inflate builds an Inflater, whose Run reads
 * each block header and hands the block to Stored, Fixed or Dynamic. The two coded kinds fill
 * literals_ and distances_ through BuildHuffman, then share Codes, which pulls symbols through
 * Decode from the one BitReader. Every append checks out_ against limit_, so out_.size() never
 * exceeds it and limit_ - out_.size() never wraps. Run clears out first; when a block fails, out
 * keeps the bytes decoded before it.
 */
#include "jar/Inflate.h"

#include <cstdint>

namespace {

// Longest code length deflate allows; Huffman::count is indexed 0 to 15, index 0 counting symbols
// without a code.
constexpr int kMaxBits = 15;
// Literal/length alphabet: 0-255 literals, 256 end of block, 257-285 lengths; the fixed code also
// assigns 286 and 287, which Codes refuses.
constexpr int kLiteralCodes = 288;
constexpr int kDistanceCodes = 30;

// Bits are taken from the least significant end of each byte, as deflate
// packs them.
class BitReader {
public:
    // Keeps a pointer into data, so the string must outlive the reader and stay unchanged while it
    // is used.
    explicit BitReader(const std::string& data)
        : data_(reinterpret_cast<const unsigned char*>(data.data())), size_(data.size())
    {
    }

    // The next n bits (n <= 16), first bit lowest; 0 once past the end,
    // which Overrun() then reports.
    unsigned Bits(int n)
    {
        // Loads whole bytes above the bits held; count_ < n <= 16 before each load, so count_
        // stays under 24 and the shift fits in 32 bits. With count_ 0 and n 3, one byte is loaded,
        // its low three bits returned and five kept.
        while (count_ < n) {
            if (position_ >= size_) {
                overrun_ = true;
                return 0;
            }
            buffer_ |= static_cast<std::uint32_t>(data_[position_++]) << count_;
            count_ += 8;
        }
        // For n 0 the mask is 0, so table entries with no extra bits read nothing and add 0.
        const unsigned value = buffer_ & ((1u << n) - 1);
        buffer_ >>= n;
        count_ -= n;
        return value;
    }

    // Drops the bits left of the current byte (stored blocks start on one).
    void AlignToByte()
    {
        // Each Bits call leaves fewer than 8 bits buffered, all from the byte last loaded, so
        // clearing them moves to the byte boundary position_ already points at.
        buffer_ = 0;
        count_ = 0;
    }

    // Up to n whole bytes at the current position; false when fewer are left.
    bool Bytes(std::size_t n, const unsigned char*& bytes)
    {
        // Written as a subtraction so a large n cannot overflow position_ + n; position_ never
        // passes size_. These bytes bypass buffer_, so this is only meaningful right after
        // AlignToByte.
        if (size_ - position_ < n) {
            overrun_ = true;
            return false;
        }
        bytes = data_ + position_;
        position_ += n;
        return true;
    }

    bool Overrun() const { return overrun_; }

private:
    const unsigned char* data_;
    std::size_t size_;
    std::size_t position_ = 0;
    std::uint32_t buffer_ = 0;
    int count_ = 0;
    bool overrun_ = false;
};

// A canonical Huffman code: how many codes there are of each length, and
// the symbols in the order of their codes.
struct Huffman {
    // count[length] is how many symbols have a code of that length; count[0] counts those with
    // length 0.
    std::uint16_t count[kMaxBits + 1] = {};
    // Sized for the largest alphabet; only as many slots as symbols with a nonzero length are
    // filled by a build.
    std::uint16_t symbol[kLiteralCodes] = {};
};

// False for lengths that describe more codes than bits allow. A code with
// unused space is allowed (a single distance code is one); decoding into
// that space fails.
bool BuildHuffman(Huffman& code, const std::uint8_t* lengths, int n)
{
    for (int length = 0; length <= kMaxBits; ++length)
        code.count[length] = 0;
    for (int i = 0; i < n; ++i)
        ++code.count[lengths[i]];
    // left is the number of codes still free at each length: each length doubles the room and
    // takes away its own codes. Lengths {1,1,1} leave 2 - 3 = -1 and are refused; {1,2} leave one
    // code of length 2 free and are kept.
    int left = 1;
    for (int length = 1; length <= kMaxBits; ++length) {
        left <<= 1;
        left -= code.count[length];
        if (left < 0)
            return false;
    }
    // offsets[length] is where that length's symbols start in symbol; counts 1, 0, 2 for lengths 1
    // to 3 give offsets 0, 1, 1. Within one length symbols stay in ascending order, which makes
    // the code canonical.
    std::uint16_t offsets[kMaxBits + 1];
    offsets[1] = 0;
    for (int length = 1; length < kMaxBits; ++length)
        offsets[length + 1] = static_cast<std::uint16_t>(offsets[length] + code.count[length]);
    for (int i = 0; i < n; ++i) {
        if (lengths[i] != 0)
            code.symbol[offsets[lengths[i]]++] = static_cast<std::uint16_t>(i);
    }
    return true;
}

// The next symbol, read one bit at a time; -1 for a code that is not in
// the table or data that ends first.
int Decode(BitReader& bits, const Huffman& code)
{
    int value = 0;   // the code read so far, first bit highest
    int first = 0;   // the first code of the current length
    int index = 0;   // where the current length's symbols start
    // Codes of one length are consecutive numbers from first, so the code is complete when value -
    // first < count. With one code of length 1 and two of length 2, reading bit 1 gives value 1,
    // not below 1; first becomes 2, and value 2 or 3 then picks symbol[1] or symbol[2].
    for (int length = 1; length <= kMaxBits; ++length) {
        value |= static_cast<int>(bits.Bits(1));
        if (bits.Overrun())
            return -1;
        const int count = code.count[length];
        if (value - first < count)
            return code.symbol[index + (value - first)];
        index += count;
        first = (first + count) << 1;
        value <<= 1;
    }
    // Reached when the bits fall into the space an incomplete code leaves unused.
    return -1;
}

// Base lengths of symbols 257-285 and the extra bits added to them; symbol 285 is 258 with none.
const std::uint16_t kLengthBase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                       31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
const std::uint8_t kLengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                       2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
// Distance bases of codes 0-29 with their extra bits; the largest, 24577 plus 13 bits, reaches
// 32768.
const std::uint16_t kDistanceBase[kDistanceCodes] = {
    1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
    193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
const std::uint8_t kDistanceExtra[kDistanceCodes] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                                     6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

class Inflater {
public:
    Inflater(const std::string& data, std::size_t limit, std::string& out)
        : bits_(data), limit_(limit), out_(out)
    {
    }

    InflateResult Run()
    {
        out_.clear();
        for (;;) {
            // Each block starts with a last-block bit and a two-bit type; type 3 keeps the Damaged
            // default below.
            const unsigned last = bits_.Bits(1);
            const unsigned type = bits_.Bits(2);
            if (bits_.Overrun())
                return InflateResult::Damaged;
            InflateResult result = InflateResult::Damaged;
            if (type == 0)
                result = Stored();
            else if (type == 1)
                result = Fixed();
            else if (type == 2)
                result = Dynamic();
            if (result != InflateResult::Done)
                return result;
            // Anything after the last block is not read.
            if (last)
                return InflateResult::Done;
        }
    }

private:
    InflateResult Stored()
    {
        bits_.AlignToByte();
        const unsigned char* header = nullptr;
        if (!bits_.Bytes(4, header))
            return InflateResult::Damaged;
        // LEN and NLEN are little-endian and NLEN must be LEN's one's complement: 0x0005 pairs
        // only with 0xfffa.
        const unsigned length = header[0] | (header[1] << 8);
        const unsigned complement = header[2] | (header[3] << 8);
        if (length != (~complement & 0xffffu))
            return InflateResult::Damaged;
        // Checked before the bytes are taken, so an oversized block reports TooLarge even when it
        // is also cut short.
        if (length > limit_ - out_.size())
            return InflateResult::TooLarge;
        const unsigned char* bytes = nullptr;
        if (!bits_.Bytes(length, bytes))
            return InflateResult::Damaged;
        out_.append(reinterpret_cast<const char*>(bytes), length);
        return InflateResult::Done;
    }

    InflateResult Fixed()
    {
        std::uint8_t lengths[kLiteralCodes + kDistanceCodes];
        int i = 0;
        for (; i < 144; ++i)
            lengths[i] = 8;
        for (; i < 256; ++i)
            lengths[i] = 9;
        for (; i < 280; ++i)
            lengths[i] = 7;
        for (; i < kLiteralCodes; ++i)
            lengths[i] = 8;
        for (; i < kLiteralCodes + kDistanceCodes; ++i)
            lengths[i] = 5;
        // The fixed lengths form a complete literal code and a 30-of-32 distance code, so neither
        // build can be refused and the results are not checked.
        BuildHuffman(literals_, lengths, kLiteralCodes);
        BuildHuffman(distances_, lengths + kLiteralCodes, kDistanceCodes);
        return Codes();
    }

    InflateResult Dynamic()
    {
        // HLIT, HDIST and HCLEN give 257-288 literal codes, 1-32 distance codes and 4-19
        // code-length codes; more than 286 or 30 are refused.
        const int literalCount = static_cast<int>(bits_.Bits(5)) + 257;
        const int distanceCount = static_cast<int>(bits_.Bits(5)) + 1;
        const int lengthCodeCount = static_cast<int>(bits_.Bits(4)) + 4;
        if (bits_.Overrun() || literalCount > 286 || distanceCount > kDistanceCodes)
            return InflateResult::Damaged;

        static const std::uint8_t order[19] = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                               11, 4,  12, 3, 13, 2, 14, 1, 15};
        // Zero-filled so code-length codes not listed get no code. The array first holds the 19
        // code-length lengths, then is overwritten from index 0 with literal and distance lengths,
        // which is harmless because lengthCode is already built.
        std::uint8_t lengths[kLiteralCodes + kDistanceCodes] = {};
        for (int i = 0; i < lengthCodeCount; ++i)
            lengths[order[i]] = static_cast<std::uint8_t>(bits_.Bits(3));
        Huffman lengthCode;
        if (bits_.Overrun() || !BuildHuffman(lengthCode, lengths, 19))
            return InflateResult::Damaged;

        const int total = literalCount + distanceCount;
        // Literal and distance lengths are one sequence, so a repeat may run from the literal
        // lengths into the distance lengths.
        for (int i = 0; i < total;) {
            const int symbol = Decode(bits_, lengthCode);
            if (symbol < 0)
                return InflateResult::Damaged;
            if (symbol < 16) {
                lengths[i++] = static_cast<std::uint8_t>(symbol);
                continue;
            }
            // 16 repeats the previous length 3-6 times; 17 and 18 repeat zero 3-10 and 11-138
            // times.
            std::uint8_t repeated = 0;
            int times = 0;
            if (symbol == 16) {
                if (i == 0)
                    return InflateResult::Damaged;
                repeated = lengths[i - 1];
                times = 3 + static_cast<int>(bits_.Bits(2));
            } else if (symbol == 17) {
                times = 3 + static_cast<int>(bits_.Bits(3));
            } else {
                times = 11 + static_cast<int>(bits_.Bits(7));
            }
            // A repeat past total would write lengths beyond those declared.
            if (bits_.Overrun() || i + times > total)
                return InflateResult::Damaged;
            while (times-- > 0)
                lengths[i++] = repeated;
        }
        // Without a code for the end of the block, the block cannot end.
        if (lengths[256] == 0)
            return InflateResult::Damaged;
        // Each code is built from its declared count only, so the lengths past literalCount belong
        // to the distance code.
        if (!BuildHuffman(literals_, lengths, literalCount) ||
            !BuildHuffman(distances_, lengths + literalCount, distanceCount))
            return InflateResult::Damaged;
        return Codes();
    }

    // Literals and back references up to the end of the block.
    InflateResult Codes()
    {
        for (;;) {
            const int symbol = Decode(bits_, literals_);
            if (symbol < 0)
                return InflateResult::Damaged;
            if (symbol < 256) {
                // At the limit not even one more byte fits.
                if (out_.size() >= limit_)
                    return InflateResult::TooLarge;
                out_ += static_cast<char>(symbol);
                continue;
            }
            if (symbol == 256)
                return InflateResult::Done;
            // Symbol 266 is index 9: base 13 plus one extra bit gives length 13 or 14.
            const int lengthIndex = symbol - 257;
            if (lengthIndex >= 29)
                return InflateResult::Damaged;
            const std::size_t length =
                kLengthBase[lengthIndex] + bits_.Bits(kLengthExtra[lengthIndex]);
            const int distanceSymbol = Decode(bits_, distances_);
            if (distanceSymbol < 0 || distanceSymbol >= kDistanceCodes)
                return InflateResult::Damaged;
            const std::size_t distance =
                kDistanceBase[distanceSymbol] + bits_.Bits(kDistanceExtra[distanceSymbol]);
            // A reference may reach back only into bytes this call has written.
            if (bits_.Overrun() || distance > out_.size())
                return InflateResult::Damaged;
            if (length > limit_ - out_.size())
                return InflateResult::TooLarge;
            // Byte by byte: a reference may overlap what it writes.
            std::size_t from = out_.size() - distance;
            // Indexing, not a pointer, since out_ may reallocate as it grows. With distance 1 and
            // length 4 after "a", each byte read was appended just before, giving "aaaaa".
            for (std::size_t k = 0; k < length; ++k)
                out_ += out_[from++];
        }
    }

    BitReader bits_;
    std::size_t limit_;
    std::string& out_;
    // literals_ and distances_ are rebuilt by every Fixed or Dynamic block before Codes reads
    // them.
    Huffman literals_;
    Huffman distances_;
};

}  // namespace

// The Inflater borrows data and out only for the length of this call.
InflateResult Inflate(const std::string& data, std::size_t limit, std::string& out)
{
    return Inflater(data, limit, out).Run();
}
