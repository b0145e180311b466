#pragma once
#include <cstddef>
#include <string>

// The "deflate" compression of zip entries (RFC 1951), decoded. Jar
// entries are usually stored this way: the manifest and a splash image
// among them. The input is whatever a file holds, so every length, code
// and distance is checked against what has been read and written so far.

enum class InflateResult {
    Done,      // out holds the whole decoded data
    Damaged,   // the data is no valid deflate stream, or it is cut short
    TooLarge,  // it decodes to more than the limit
};

// Decodes data into out; never writes more than limit bytes.
InflateResult Inflate(const std::string& data, std::size_t limit, std::string& out);
