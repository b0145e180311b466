/*
 * Searches and edits narrow strings by stepping with NextChar, comparing only bytes that begin a
 * character, so a trail byte never matches an ASCII separator; results are byte offsets usable
 * with substr.
 */
#include "launcher/Chars.h"

// Every scan ends at the string's end or at its first NUL, whichever comes
// first: the system's character stepping stops at a NUL, and text from the
// registry, from files or from the environment may hold one inside.

std::string::size_type FindChar(const std::string& text, char c, std::string::size_type from)
{
    const char* begin = text.c_str();
    const char* end = begin + text.size();
    for (const char* p = begin; p < end && *p; p = NextChar(p)) {
        // The scan always starts at the beginning and skips offsets below from, since from may
        // fall inside a double-byte character; for example FindChar("a;b;c", ';', 2) gives 3.
        if (static_cast<std::string::size_type>(p - begin) >= from && *p == c)
            return static_cast<std::string::size_type>(p - begin);
    }
    return std::string::npos;
}

std::string::size_type FindLastChar(const std::string& text, char c)
{
    std::string::size_type found = std::string::npos;
    const char* begin = text.c_str();
    const char* end = begin + text.size();
    for (const char* p = begin; p < end && *p; p = NextChar(p)) {
        if (*p == c)
            found = static_cast<std::string::size_type>(p - begin);
    }
    return found;
}

bool EndsWithSeparator(const std::string& text, char separator)
{
    // A separator byte that is really a trail byte is never found by FindLastChar, so such text
    // does not count as ending with a separator.
    return !text.empty() && FindLastChar(text, separator) == text.size() - 1;
}

std::string FolderOf(const std::string& path, char separator)
{
    const std::string::size_type last = FindLastChar(path, separator);
    // Example: "C:\a\b.txt" gives "C:\a\".
    return last == std::string::npos ? std::string() : path.substr(0, last + 1);
}

std::string WithoutTrailingSeparator(const std::string& path, char separator)
{
    // The size check keeps a lone separator, such as "\", as it is.
    if (path.size() > 1 && EndsWithSeparator(path, separator))
        return path.substr(0, path.size() - 1);
    return path;
}

std::string HexText(unsigned long long value, int digits)
{
    std::string text(static_cast<std::size_t>(digits), '0');
    // Fills from the last digit, four bits at a time; higher digits are dropped, so HexText(0x1ab,
    // 2) gives "ab" and HexText(255, 4) gives "00ff".
    for (int i = digits - 1; i >= 0; --i, value >>= 4)
        text[static_cast<std::size_t>(i)] = "0123456789abcdef"[value & 15];
    return text;
}

std::string ReplaceChar(std::string text, char from, char to)
{
    char* begin = &text[0];
    char* end = begin + text.size();
    for (char* p = begin; p < end && *p; p = const_cast<char*>(NextChar(p))) {
        if (*p == from)
            *p = to;
    }
    return text;
}
