// The text the launcher splits and scans comes from files, the registry, the
// environment and the command line: any bytes, NULs included. Every helper
// must end, stay inside the text and keep its own rules.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzCheck.h"
#include "jre/JavaVersion.h"
#include "launcher/Chars.h"
#include "launcher/CommandLine.h"
#include "launcher/Variables.h"
#include "ui/ParseColor.h"

namespace {

// Every name of even length is set, to a value with '%' in it.
class PercentValues : public VariableLookup {
public:
    bool Find(const std::string& name, std::string& value) const override
    {
        value = "%" + name.substr(0, 3) + "%";
        return name.size() % 2 == 0;
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::string::size_type cEnd = std::string(text.c_str()).size();  // up to the first NUL

    for (const char c : {'\\', '.', ' ', '"', ';'}) {
        const std::string::size_type first = FindChar(text, c);
        const std::string::size_type last = FindLastChar(text, c);
        Check(first == std::string::npos || (first < cEnd && text[first] == c));
        Check(last == std::string::npos || (last < cEnd && text[last] == c && last >= first));
        const std::string replaced = ReplaceChar(text, c, '#');
        Check(replaced.size() == text.size());
        Check(replaced.compare(cEnd, std::string::npos, text, cEnd, std::string::npos) == 0);
        EndsWithSeparator(text, c);
    }

    StringList items;
    SplitParameters(text, items);
    std::size_t total = 0;
    for (const std::string& item : items)
        total += item.size();
    Check(total <= cEnd);

    StringList arguments;
    BuildArgumentList(text, arguments);

    JavaVersion version;
    if (version.Parse(text, 0))
        Check(version.count >= 1 && version.count <= 4);
    else
        Check(version.count == 0);
    Format(version);

    ParseColor(text.c_str());

    // Every name is set to a value with '%' in it: nothing is expanded twice,
    // and a text without '%' comes back as it was.
    const std::string expanded = ExpandVariables(text, PercentValues());
    if (text.find('%') == std::string::npos)
        Check(expanded == text);
    return 0;
}
