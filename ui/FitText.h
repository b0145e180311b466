#pragma once
#include <functional>
#include <string>

// The width a text takes when drawn, in whatever unit the caller measures
// (pixels of a font on a device).
using TextWidth = std::function<long(const std::string& text)>;

// The text as it is shown on one line of the given width: the whole text
// when it fits; otherwise its longest beginning that fits with "..." after
// it, cut between characters (never inside a double-byte character); just
// "..." when not even one character fits with it.
std::string FitWithEllipsis(const std::string& text, long width, const TextWidth& measure);
