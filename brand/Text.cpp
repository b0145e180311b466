/*
 * Converts text between the UTF-8 the tool takes in and the UTF-16 that resources store, one code
 * point at a time. Reading UTF-8 refuses malformed input, while writing UTF-8 never fails.
 */
#include "brand/Text.h"

#include "brand/Bytes.h"

std::u16string Utf16FromUtf8(const std::string& text, const std::string& what)
{
    std::u16string out;
    const auto bad = [&]() { return Refusal(what + " is not UTF-8 text"); };
    for (size_t i = 0; i < text.size();) {
        const unsigned char lead = static_cast<unsigned char>(text[i]);
        size_t length = 0;
        char32_t c = 0;
        char32_t minimum = 0;
        // The lead byte fixes the sequence length and its payload bits; minimum is the smallest
        // code point that length may carry, so overlong forms fail below.
        if (lead < 0x80) {
            length = 1;
            c = lead;
        } else if ((lead & 0xe0) == 0xc0) {
            length = 2;
            c = lead & 0x1f;
            minimum = 0x80;
        } else if ((lead & 0xf0) == 0xe0) {
            length = 3;
            c = lead & 0x0f;
            minimum = 0x800;
        } else if ((lead & 0xf8) == 0xf0) {
            length = 4;
            c = lead & 0x07;
            minimum = 0x10000;
        } else {
            throw bad();
        }
        // Written as a subtraction so that i + length cannot overflow; a sequence cut off by the
        // end of the text is refused.
        if (length > text.size() - i)
            throw bad();
        for (size_t k = 1; k < length; ++k) {
            const unsigned char next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xc0) != 0x80)
                throw bad();
            // Example: C3 A9 starts with 0x03, then 0x03 << 6 | 0x29 gives 0xE9.
            c = c << 6 | (next & 0x3f);
        }
        // C0 80 decodes to 0 and fails the minimum; leads F5 to F7 pass the class test but exceed
        // 0x10FFFF.
        if (c < minimum || c > 0x10ffff || (c >= 0xd800 && c <= 0xdfff))
            throw bad();
        if (c >= 0x10000) {
            // Example: U+1F600 becomes 0xF600 here, written as 0xD83D and 0xDE00.
            c -= 0x10000;
            out.push_back(static_cast<char16_t>(0xd800 + (c >> 10)));
            out.push_back(static_cast<char16_t>(0xdc00 + (c & 0x3ff)));
        } else {
            out.push_back(static_cast<char16_t>(c));
        }
        i += length;
    }
    return out;
}

std::string Utf8FromUtf16(const std::u16string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        // Only a high surrogate followed by a low one is joined: 0xD83D, 0xDE00 give 0x10000 +
        // 0xF400 + 0x200 = 0x1F600; any other surrogate becomes U+FFFD, written as three bytes.
        if (c >= 0xd800 && c <= 0xdbff && i + 1 < text.size() && text[i + 1] >= 0xdc00 &&
            text[i + 1] <= 0xdfff) {
            c = 0x10000 + ((c - 0xd800) << 10) + (text[i + 1] - 0xdc00);
            ++i;
        } else if (c >= 0xd800 && c <= 0xdfff) {
            c = 0xfffd;
        }
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            out.push_back(static_cast<char>(0xc0 | c >> 6));
            out.push_back(static_cast<char>(0x80 | (c & 0x3f)));
        } else if (c < 0x10000) {
            out.push_back(static_cast<char>(0xe0 | c >> 12));
            out.push_back(static_cast<char>(0x80 | (c >> 6 & 0x3f)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3f)));
        } else {
            out.push_back(static_cast<char>(0xf0 | c >> 18));
            out.push_back(static_cast<char>(0x80 | (c >> 12 & 0x3f)));
            out.push_back(static_cast<char>(0x80 | (c >> 6 & 0x3f)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3f)));
        }
    }
    return out;
}
