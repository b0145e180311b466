#include "jre/RuntimeVersion.h"

bool RuntimeVersionFromText(const std::string& text, JavaVersion& version)
{
    if (!version.Parse(text, 0))
        return false;
    const int32_t first = version.components[0];
    if (first >= 2 && first <= 8) {
        // 8.0.392.8 -> 1.8.0.392: the components move one place right; a
        // fourth one (Temurin's build number) falls off.
        for (int i = 3; i > 0; --i)
            version.components[i] = version.components[i - 1];
        version.components[0] = 1;
        if (version.count < 4)
            ++version.count;
    }
    return true;
}

namespace {

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool IsVersionPunctuation(char c)
{
    return c == '.' || c == '_' || c == '+' || c == '-';
}

}  // namespace

bool RuntimeVersionFromName(const std::string& name, JavaVersion& version)
{
    // Up to a NUL, as every scan of text from the system.
    const std::string text(name.c_str());
    std::string::size_type start = 0;
    while (start < text.size() && !IsDigit(text[start]))
        ++start;
    std::string::size_type end = start;
    while (end < text.size() && (IsDigit(text[end]) || IsVersionPunctuation(text[end])))
        ++end;
    return RuntimeVersionFromText(text.substr(start, end - start), version);
}
