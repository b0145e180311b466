#pragma once
#include <string>

// UTF-16 from UTF-8 text; refuses bytes that are not UTF-8 (overlong forms
// and surrogates included), naming what the text was.
std::u16string Utf16FromUtf8(const std::string& text, const std::string& what);

// UTF-8 from UTF-16 text; unpaired surrogates become U+FFFD.
std::string Utf8FromUtf16(const std::u16string& text);
