/*
 * Default Platform members that follow from the pure virtual ones: the configuration path, folder
 * identity and absolute-path test, and two readers built on ReadFileInPieces. Each reader hands it
 * a FilePieces receiver: FileHead keeps the first bytes up to a limit, FileRange skips to an
 * offset and keeps a size, and both return false once full so the read stops early.
 */
#include "launcher/Platform.h"

#include <algorithm>

#include "launcher/Chars.h"

bool Platform::ConfigurationPath(const std::string& modulePath, std::string& iniPath)
{
    // The last '.' of the whole path, not only of the file name.
    const std::string::size_type dot = FindLastChar(modulePath, '.');
    if (dot == std::string::npos)
        return false;
    // Keeps the dot and replaces what follows it: "C:\App\tool.exe" gives "C:\App\tool.ini".
    iniPath = modulePath.substr(0, dot + 1) + "ini";
    return true;
}

std::string Platform::FolderIdentity(const std::string& path)
{
    return WithoutTrailingSeparator(path, PathSeparator());
}

bool Platform::SameFolder(const std::string& a, const std::string& b)
{
    return FolderIdentity(a) == FolderIdentity(b);
}

bool Platform::IsAbsolutePath(const std::string& path) const
{
    // Windows takes '/' for a separator too: C:/Java and //server/share.
    auto separator = [](char c) { return c == '\\' || c == '/'; };
    const bool drive = path.size() >= 3 &&
                       ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z')) &&
                       path[1] == ':' && separator(path[2]);
    // Two separators and then a name, as in \\server\share; a single leading separator, or three,
    // do not count.
    const bool unc = path.size() >= 3 && separator(path[0]) && separator(path[1]) &&
                     !separator(path[2]);
    return drive || unc;
}

namespace {

// The first bytes of a file, up to a limit.
class FileHead : public FilePieces {
public:
    FileHead(std::size_t limit, std::string& bytes) : limit_(limit), bytes_(bytes) {}
    bool Take(const char* data, std::size_t size) override
    {
        // The min keeps bytes at most limit long, so the subtraction never wraps; a limit of 0
        // keeps nothing and stops at once.
        bytes_.append(data, std::min(size, limit_ - bytes_.size()));
        return bytes_.size() < limit_;
    }

private:
    std::size_t limit_;
    std::string& bytes_;
};

}  // namespace

namespace {

// The bytes of a file from an offset on, up to a size.
class FileRange : public FilePieces {
public:
    FileRange(std::uint64_t offset, std::size_t size, std::string& bytes)
        : skip_(offset), size_(size), bytes_(bytes)
    {
    }
    bool Take(const char* data, std::size_t size) override
    {
        // Whole pieces inside the offset are skipped: offset 10 in pieces of 8 skips the first
        // piece and starts 2 bytes into the second.
        if (skip_ >= size) {
            skip_ -= size;
            return true;
        }
        data += skip_;
        size -= static_cast<std::size_t>(skip_);
        skip_ = 0;
        bytes_.append(data, std::min(size, size_ - bytes_.size()));
        return bytes_.size() < size_;
    }

private:
    std::uint64_t skip_;
    std::size_t size_;
    std::string& bytes_;
};

}  // namespace

bool Platform::ReadFileRange(const std::string& path, std::uint64_t offset, std::size_t size,
                             std::string& bytes)
{
    bytes.clear();
    FileRange range(offset, size, bytes);
    // A file that ends before offset + size reads fine but falls short, so the length is checked
    // too.
    return ReadFileInPieces(path, range) && bytes.size() == size;
}

bool Platform::ReadFileBytes(const std::string& path, std::size_t limit, std::string& bytes)
{
    bytes.clear();
    FileHead head(limit, bytes);
    return ReadFileInPieces(path, head);
}
