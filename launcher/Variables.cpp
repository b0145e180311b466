#include "launcher/Variables.h"

#include "launcher/Chars.h"

std::string ExpandVariables(const std::string& text, const VariableLookup& lookup)
{
    std::string result;
    std::string::size_type copied = 0;  // text before this is in result
    std::string::size_type open = FindChar(text, '%');
    while (open != std::string::npos) {
        const std::string::size_type close = FindChar(text, '%', open + 1);
        if (close == std::string::npos)
            break;
        const std::string name = text.substr(open + 1, close - open - 1);
        std::string value;
        if (!name.empty() && name.find('=') == std::string::npos && lookup.Find(name, value)) {
            result.append(text, copied, open - copied);
            result += value;
            copied = close + 1;
            open = FindChar(text, '%', close + 1);
        } else {
            // Not a reference: this '%' stays, and the closing one may open
            // the next reference ("50%%EXEDIR%").
            open = close;
        }
    }
    result.append(text, copied, std::string::npos);
    return result;
}
