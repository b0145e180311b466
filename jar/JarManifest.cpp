#include "jar/JarManifest.h"

namespace {

// The runtime reads a manifest line into a buffer of this many bytes,
// line end included, and refuses a longer one.
constexpr std::size_t kLineLimit = 512;
constexpr std::size_t kNameLimit = 70;

char Lower(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool SameName(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (Lower(a[i]) != Lower(b[i]))
            return false;
    }
    return true;
}

bool IsNameChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           c == '_' || c == '-';
}

// One line of the text, without its line end.
struct Line {
    std::string::size_type start = 0;
    std::string::size_type length = 0;
    bool ended = false;  // false for a last line without a line end
};

// The line at position at; advances at past its line end.
Line NextLine(const std::string& text, std::string::size_type& at)
{
    Line line;
    line.start = at;
    std::string::size_type end = text.find_first_of("\r\n", at);
    std::size_t terminator = 0;
    if (end == std::string::npos) {
        end = text.size();
    } else {
        line.ended = true;
        terminator = (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ? 2 : 1;
    }
    line.length = end - at;
    at = end + terminator;
    // A line the runtime's buffer cannot hold: its length alone decides.
    if (line.length + terminator > kLineLimit)
        line.length = std::string::npos;
    return line;
}

// "Name: value": false when the line is not of that form.
bool SplitHeader(const std::string& text, const Line& line, std::string& name, std::string& value)
{
    const std::string content = text.substr(line.start, line.length);
    const std::string::size_type colon = content.find(':');
    if (colon == std::string::npos || colon + 1 >= content.size() || content[colon + 1] != ' ')
        return false;
    name = content.substr(0, colon);
    if (name.empty() || name.size() > kNameLimit)
        return false;
    for (char c : name) {
        if (!IsNameChar(c))
            return false;
    }
    value = content.substr(colon + 2);
    return true;
}

}  // namespace

namespace {

bool ReadLines(const std::string& text, ManifestAttributes& main)
{
    bool inMain = true;
    bool inSection = true;       // false between sections, where empty lines are skipped
    bool haveAttribute = false;  // a value a continuation line may extend
    std::string::size_type at = 0;
    while (at < text.size()) {
        const Line line = NextLine(text, at);
        if (line.length == std::string::npos)
            return false;
        if (line.length == 0) {
            // A section ends at an empty line; the main one is then complete.
            if (inSection) {
                inMain = false;
                inSection = false;
                haveAttribute = false;
            }
            continue;
        }
        if (text[line.start] == ' ') {
            if (!haveAttribute)
                return false;
            if (inMain && line.ended)
                main.back().second.append(text, line.start + 1, line.length - 1);
            continue;
        }
        std::string name;
        std::string value;
        if (!SplitHeader(text, line, name, value))
            return false;
        // Every section after the main one starts with its entry's name.
        if (!inSection && !SameName(name, "Name"))
            return false;
        inSection = true;
        if (!line.ended)
            break;  // the runtime does not take a last line without its end
        if (inMain)
            main.emplace_back(name, value);
        haveAttribute = true;
    }
    return true;
}

}  // namespace

bool ReadManifest(const std::string& text, ManifestAttributes& main)
{
    main.clear();
    if (ReadLines(text, main))
        return true;
    main.clear();
    return false;
}

std::string ManifestValue(const ManifestAttributes& attributes, const std::string& name)
{
    for (auto it = attributes.rbegin(); it != attributes.rend(); ++it) {
        if (!SameName(it->first, name))
            continue;
        const std::string& value = it->second;
        const std::string::size_type first = value.find_first_not_of(" \t");
        if (first == std::string::npos)
            return std::string();
        return value.substr(first, value.find_last_not_of(" \t") - first + 1);
    }
    return std::string();
}
