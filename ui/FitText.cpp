#include "ui/FitText.h"

#include <vector>

#include "launcher/Chars.h"

namespace {

constexpr const char* kEllipsis = "...";

}  // namespace

std::string FitWithEllipsis(const std::string& text, long width, const TextWidth& measure)
{
    if (measure(text) <= width)
        return text;

    // Where each character ends; a beginning is cut only there.
    std::vector<std::string::size_type> ends;
    const char* begin = text.c_str();
    const char* end = begin + text.size();
    for (const char* p = begin; p < end && *p;) {
        p = NextChar(p);
        ends.push_back(static_cast<std::string::size_type>(p - begin));
    }

    // A longer beginning is never narrower: the longest that fits is found
    // by halving, so a long address costs a few measurements, not one per
    // character.
    std::size_t fitting = 0;  // characters of the longest beginning known to fit
    std::size_t low = 1, high = ends.size();
    while (low <= high) {
        const std::size_t middle = low + (high - low) / 2;
        if (measure(text.substr(0, ends[middle - 1]) + kEllipsis) <= width) {
            fitting = middle;
            low = middle + 1;
        } else {
            high = middle - 1;
        }
    }
    return (fitting ? text.substr(0, ends[fitting - 1]) : std::string()) + kEllipsis;
}
