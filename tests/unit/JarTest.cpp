// The readers of jar files: deflate, the zip directory, the manifest, and a
// jar as the launcher reads it through the (fake) platform. The manifest
// cases are what the Java runtime does with each manifest when started
// with java -jar (OpenJDK 17 and Temurin 25 agree on all of them).
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "FakePlatform.h"
#include "ZipBytes.h"
#include "jar/Inflate.h"
#include "jar/JarFile.h"
#include "jar/JarManifest.h"
#include "jar/ZipArchive.h"

namespace {

// A literal with the NUL bytes inside it.
template <std::size_t N>
std::string Literal(const char (&text)[N])
{
    // N counts the literal's terminating NUL, so N - 1 keeps every other byte, NULs inside
    // included. Building from a plain const char* would stop at the first NUL.
    return std::string(text, N - 1);
}

// Takes two hex digits per byte, so "0a" gives one byte of value 10. An odd last digit is dropped
// because the loop needs i + 1 inside the string.
std::string FromHex(const std::string& hex)
{
    std::string bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return bytes;
}

// Raw deflate streams made by zlib: a fixed-code block, a dynamic one
// (about a manifest's size), a stored one.
const std::string kFixed = FromHex(
    "f34dcccb4c4b2d2ed10d4b2d2acecccfb35230d433e0f24dccccd375ce492c2eb65248cecfd54bad48cc2dc849d5"
    "0389730100");
const char kFixedText[] = "Manifest-Version: 1.0\nMain-Class: com.example.Main\n";
const std::string kDynamic = FromHex(
    "75d23b0ac2401485e17e56910d8cce9df7a4132cacd2b8821182441434a6baab3720e4829e81c3df7ddd19ea63ec"
    "bbfb74d93febbc6863ccee5667753e1db40d511fa7ebf85efaee65f83ba5865f4158142a2c01ce62975d66097"
    "00ebb14124b80f3d8c51459025cc02e94c012e062c391670970093bef1c4b80cbd8b96059025cc1ce2662c9bfa"
    "3c653a8ac47d9025ce32f64d6ab6c51ea03");
const std::string kStored = FromHex("010500faff68656c6c6f");

// kDynamic must inflate to exactly this text, so the loop count, the format and the arithmetic
// here cannot change without a new stream. Each section's piece is written three times.
std::string DynamicText()
{
    std::string text;
    for (int i = 0; i < 12; ++i) {
        char line[64];
        std::snprintf(line, sizeof line, "Name: lib/part-%03d.jar\nSHA-256-Digest: ", i);
        text += line;
        std::string piece = "q" + std::to_string(i * 7919 % 1000) + "z";
        text += piece + piece + piece + "\n\n";
    }
    return text;
}

TEST(Inflate, DecodesEveryKindOfBlock)
{
    std::string out;
    // The limit 1 << 20 is far above each expected text, so only the data decides the result. out
    // is reused across calls, so each comparison holds only if Inflate replaces its contents
    // rather than appending.
    ASSERT_EQ(Inflate(kFixed, 1 << 20, out), InflateResult::Done);
    EXPECT_EQ(out, kFixedText);
    ASSERT_EQ(Inflate(kDynamic, 1 << 20, out), InflateResult::Done);
    EXPECT_EQ(out, DynamicText());
    ASSERT_EQ(Inflate(kStored, 1 << 20, out), InflateResult::Done);
    EXPECT_EQ(out, "hello");
}

TEST(Inflate, RefusesWhatIsDamagedOrTooLarge)
{
    std::string out;
    // Every cut of a valid stream ends without its last block.
    for (const std::string* stream : {&kFixed, &kDynamic, &kStored}) {
        // Sizes run from 0 to one byte short of the whole stream, so the empty input must be
        // Damaged too.
        for (std::size_t size = 0; size < stream->size(); ++size)
            EXPECT_EQ(Inflate(stream->substr(0, size), 1 << 20, out), InflateResult::Damaged)
                << size;
    }
    // Block type 3 does not exist; a stored block's length must match its
    // complement; a reference cannot reach before the start.
    EXPECT_EQ(Inflate(FromHex("07"), 100, out), InflateResult::Damaged);
    EXPECT_EQ(Inflate(FromHex("010500fbff68656c6c6f"), 100, out), InflateResult::Damaged);
    EXPECT_EQ(Inflate(FromHex("030200"), 100, out), InflateResult::Damaged);
    // The limit holds whatever the data claims.
    EXPECT_EQ(Inflate(kFixed, 10, out), InflateResult::TooLarge);
    // After TooLarge out may hold part of the text, but never more than the limit.
    EXPECT_LE(out.size(), 10u);
    // The stored stream holds "hello", 5 bytes, against a limit of 4.
    EXPECT_EQ(Inflate(kStored, 4, out), InflateResult::TooLarge);
    // The limit is inclusive: a limit exactly the text's size still gives Done.
    EXPECT_EQ(Inflate(kDynamic, DynamicText().size(), out), InflateResult::Done);
}

// Opens the bytes from memory, finds the name with case counted, and reads it under limit. result
// starts as Damaged, so a failed Open or Find reports Damaged with empty bytes. That is how
// "missing.txt" comes out Damaged below.
std::string EntryOf(const std::string& zip, const std::string& name, ZipEntryResult& result,
                    std::size_t limit = 1 << 20)
{
    MemoryBytes source(zip);
    ZipArchive archive;
    std::string bytes;
    ZipEntry entry;
    result = ZipEntryResult::Damaged;
    if (archive.Open(source) && archive.Find(name, entry, false))
        result = archive.ReadEntry(entry, limit, bytes);
    return bytes;
}

TEST(ZipArchive, FindsAndReadsEntriesInEveryLayout)
{
    ZipWriter zip;
    zip.Add("com/example/Main.class", "\xca\xfe\xba\xbe");
    // Method 8 is deflate in the zip format. kFixed is the stored data, and the last argument is
    // the size after inflating, the text without its NUL.
    zip.Add("META-INF/MANIFEST.MF", "", 8, kFixed, sizeof kFixedText - 1);
    zip.Add("splash.png", "", 8, kDynamic, static_cast<std::uint32_t>(DynamicText().size()));
    struct Case {
        const char* what;
        std::string bytes;
    };
    // Each layout must give the same entries. The prefixed ones shift every position from where
    // the end record says the directory is, and the ZIP64 ones add the ZIP64 end records.
    const Case cases[] = {
        {"plain", zip.Bytes()},
        {"with a comment", zip.Bytes(false, "made by hand")},
        {"after other bytes (appended to an executable)", std::string(5000, 'M') + zip.Bytes()},
        {"ZIP64 end records", zip.Bytes(true)},
        {"ZIP64 after other bytes", std::string(300, 'x') + zip.Bytes(true, "c")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ZipEntryResult result;
        EXPECT_EQ(EntryOf(c.bytes, "com/example/Main.class", result), "\xca\xfe\xba\xbe");
        EXPECT_EQ(result, ZipEntryResult::Read);
        EXPECT_EQ(EntryOf(c.bytes, "META-INF/MANIFEST.MF", result), kFixedText);
        EXPECT_EQ(EntryOf(c.bytes, "splash.png", result), DynamicText());
        EXPECT_EQ(EntryOf(c.bytes, "missing.txt", result), "");
        EXPECT_EQ(result, ZipEntryResult::Damaged);  // not found
    }
}

TEST(ZipArchive, NamesMatchExactlyUnlessCaseIsIgnored)
{
    ZipWriter zip;
    zip.Add("meta-inf/manifest.mf", "x");
    MemoryBytes source(zip.Bytes());
    ZipArchive archive;
    ASSERT_TRUE(archive.Open(source));
    ZipEntry entry;
    EXPECT_FALSE(archive.Find("META-INF/MANIFEST.MF", entry, false));
    // Only with the third argument true does the upper-case name find the lower-case entry, and
    // the entry keeps the name as stored.
    ASSERT_TRUE(archive.Find("META-INF/MANIFEST.MF", entry, true));
    EXPECT_EQ(entry.name, "meta-inf/manifest.mf");
}

TEST(ZipArchive, RefusesWhatIsNoArchiveOrDoesNotFit)
{
    ZipWriter zip;
    zip.Add("a.txt", "hello");
    const std::string good = zip.Bytes();
    // good has no archive comment, so its last 22 bytes are the classic end-of-central-directory
    // record. At offset 12 in it is the directory's size and at 16 its offset. Each 4-byte field
    // is overwritten with a value far past the archive's end.
    const std::string::size_type end = good.size() - 22;
    std::string offsetPastEnd = good;
    offsetPastEnd.replace(end + 16, 4, ZipWriter::U32(0x7fffffff));
    std::string sizePastEnd = good;
    sizePastEnd.replace(end + 12, 4, ZipWriter::U32(0x7fffffff));
    const char* const texts[] = {"", "PK", "not a zip at all, just text\n"};
    for (const char* text : texts) {
        MemoryBytes source(text);
        ZipArchive archive;
        EXPECT_FALSE(archive.Open(source)) << text;
    }
    // Open must check both fields against the source's size and refuse rather than read past it.
    for (const std::string* bytes : {&offsetPastEnd, &sizePastEnd}) {
        MemoryBytes source(*bytes);
        ZipArchive archive;
        EXPECT_FALSE(archive.Open(source));
    }
    // Every archive cut short loses its end record.
    for (std::size_t size = 0; size < good.size(); ++size) {
        MemoryBytes source(good.substr(0, size));
        ZipArchive archive;
        EXPECT_FALSE(archive.Open(source)) << size;
    }
}

TEST(ZipArchive, EntriesThatDoNotFitAreNotRead)
{
    struct Case {
        const char* what;
        std::uint16_t method;
        std::string stored;
        std::uint32_t size;
        std::size_t limit;
        ZipEntryResult result;
    };
    // A claimed size below what the data inflates to is Damaged. A claimed size above the limit is
    // TooLarge, as is real output above it. Method 12 is neither stored nor deflate, so it is
    // Unsupported.
    const Case cases[] = {
        {"deflated", 8, kFixed, sizeof kFixedText - 1, 1 << 20, ZipEntryResult::Read},
        {"larger than the limit", 8, kFixed, sizeof kFixedText - 1, 10, ZipEntryResult::TooLarge},
        {"claims a smaller size than it holds", 8, kFixed, 5, 1 << 20, ZipEntryResult::Damaged},
        {"claims a size beyond the limit", 8, kFixed, 0x7fffffff, 1 << 20, ZipEntryResult::TooLarge},
        {"not deflate data", 8, "\x07garbage", 9, 1 << 20, ZipEntryResult::Damaged},
        {"another method", 12, "BZh9", 4, 1 << 20, ZipEntryResult::Unsupported},
    };
    for (const Case& c : cases) {
        ZipWriter zip;
        zip.Add("entry", "", c.method, c.stored, c.size);
        ZipEntryResult result;
        EntryOf(zip.Bytes(), "entry", result, c.limit);
        EXPECT_EQ(result, c.result) << c.what;
    }
    // A local header that is not where the directory says.
    ZipWriter zip;
    zip.Add("entry", "hello");
    std::string moved = zip.Bytes();
    // The archive starts with the local header of its only entry. Changing the first byte leaves
    // the directory pointing at a header without its signature.
    moved[0] = 'X';
    ZipEntryResult result;
    EntryOf(moved, "entry", result);
    EXPECT_EQ(result, ZipEntryResult::Damaged);
}

TEST(JarManifest, ReadsAsTheRuntimeDoes)
{
    // Worked: "X-Long: " is 8 bytes, so with 503 of value the line is 511. With its LF it is 512
    // bytes and read; with CR LF it is 513 and refused, so the limit counts the line end.
    const std::string longValue(511 - 8, 'a');  // "X-Long: " + value = 511 bytes
    struct Case {
        const char* what;
        std::string text;
        bool read;
        const char* mainClass;
    };
    const Case cases[] = {
        {"plain", "Manifest-Version: 1.0\nMain-Class: com.ex.App\n", true, "com.ex.App"},
        {"CR LF and lone CR line ends", "Manifest-Version: 1.0\r\nMain-Class: a.B\rX: y\r", true,
         "a.B"},
        {"names in any case, the value trimmed", "main-CLASS:   com.ex.App  \n", true,
         "com.ex.App"},
        {"continuation lines", "Main-Class: com.ex.\n A\n pp\n", true, "com.ex.App"},
        {"the last of two", "Main-Class: one\nMain-Class: two\n", true, "two"},
        {"a last line without its end is not taken", "Manifest-Version: 1.0\nMain-Class: a.B",
         true, ""},
        {"only the main section counts", "Manifest-Version: 1.0\n\nName: x\nMain-Class: a.B\n",
         true, ""},
        {"sections after empty lines", "Main-Class: a.B\n\n\n\nName: x\nSHA: 1\n\nName: y\n", true,
         "a.B"},
        {"binary bytes in a value", Literal("X-B: \x00\xff\xfe\nMain-Class: a.B\n"), true,
         "a.B"},
        {"a line of 511 bytes and its LF", "X-Long: " + longValue + "\nMain-Class: a.B\n", true,
         "a.B"},
        {"the same line with CR LF", "X-Long: " + longValue + "\r\nMain-Class: a.B\r\n", false, ""},
        {"a line of 100,000 bytes", "X-Long: " + std::string(100000, 'a') + "\nMain-Class: a.B\n",
         false, ""},
        {"a long last line without its end", "Main-Class: a.B\nX: " + std::string(600, 'a'),
         false, ""},
        {"no colon", "Manifest-Version: 1.0\nfoo\nMain-Class: a.B\n", false, ""},
        {"no blank after the colon", "Main-Class:a.B\n", false, ""},
        {"nothing after the colon", "Main-Class:\n", false, ""},
        {"binary bytes as a name", Literal("\x00\xff\xfe garbage\nMain-Class: a.B\n"),
         false, ""},
        {"a blank in a name", "Bad Name: x\nMain-Class: a.B\n", false, ""},
        {"a name of 71 letters", std::string(71, 'N') + ": x\n", false, ""},
        {"a continuation first", " cont\nMain-Class: a.B\n", false, ""},
        {"a section without its name", "Main-Class: a.B\n\nbad: line\n", false, ""},
        {"empty", "", true, ""},
    };
    // Main-Class is checked only for a manifest that was read. ManifestValue gives an empty string
    // for a missing attribute, as the cases expecting "" show.
    for (const Case& c : cases) {
        ManifestAttributes attributes;
        EXPECT_EQ(ReadManifest(c.text, attributes), c.read) << c.what;
        if (c.read) {
            EXPECT_EQ(ManifestValue(attributes, "Main-Class"), c.mainClass) << c.what;
        }
    }
}

TEST(JarFile, TellsWhatAFileIs)
{
    ZipWriter jar;
    jar.Add("META-INF/MANIFEST.MF", "Manifest-Version: 1.0\nMain-Class: com.ex.App\n"
                                    "SplashScreen-Image: images/splash.gif\n");
    jar.Add("images/splash.gif", "GIF89a...");
    ZipWriter noManifest;
    noManifest.Add("com/ex/App.class", "\xca\xfe");
    ZipWriter badManifest;
    // A 100,000-byte line, like the one ReadManifest refuses above.
    badManifest.Add("META-INF/MANIFEST.MF", "Main-Class: a\n" + std::string(100000, 'x') + "\n");
    ZipWriter undecodable;
    // Deflate data that Inflate refuses as damaged, claiming 10 bytes after inflating.
    undecodable.Add("META-INF/MANIFEST.MF", "", 8, "\x07", 10);

    FakePlatform platform;
    // Paths map to file contents. text.jar holds a manifest's text with no archive around it.
    platform.fileContents = {{"C:\\app.jar", jar.Bytes()},
                             {"C:\\plain.jar", noManifest.Bytes()},
                             {"C:\\bad.jar", badManifest.Bytes()},
                             {"C:\\undecodable.jar", undecodable.Bytes()},
                             {"C:\\text.jar", "Manifest-Version: 1.0\n"},
                             {"C:\\empty.jar", ""}};
    platform.folders = {"C:\\folder.jar"};
    struct Case {
        const char* path;
        JarStatus status;
        const char* mainClass;
    };
    // A jar without a manifest is Read with no Main-Class. A manifest that cannot be read or
    // inflated is BadManifest. Text, an empty file and a folder are NotAJar, and only an absent
    // path is Missing.
    const Case cases[] = {
        {"C:\\app.jar", JarStatus::Read, "com.ex.App"},
        {"C:\\plain.jar", JarStatus::Read, ""},
        {"C:\\bad.jar", JarStatus::BadManifest, ""},
        {"C:\\undecodable.jar", JarStatus::BadManifest, ""},
        {"C:\\text.jar", JarStatus::NotAJar, ""},
        {"C:\\empty.jar", JarStatus::NotAJar, ""},
        {"C:\\folder.jar", JarStatus::NotAJar, ""},
        {"C:\\missing.jar", JarStatus::Missing, ""},
    };
    for (const Case& c : cases) {
        const JarContents contents = ReadJar(platform, c.path);
        EXPECT_EQ(contents.status, c.status) << c.path;
        EXPECT_EQ(ManifestValue(contents.manifest, "Main-Class"), c.mainClass) << c.path;
    }
    std::string image;
    ASSERT_TRUE(ReadJarEntry(platform, "C:\\app.jar", "images/splash.gif", 100, image));
    EXPECT_EQ(image, "GIF89a...");
    // The entry is 9 bytes against a limit of 5, so it is refused just like a missing entry or a
    // file that is no jar.
    EXPECT_FALSE(ReadJarEntry(platform, "C:\\app.jar", "images/splash.gif", 5, image));
    EXPECT_FALSE(ReadJarEntry(platform, "C:\\app.jar", "images/other.gif", 100, image));
    EXPECT_FALSE(ReadJarEntry(platform, "C:\\text.jar", "images/splash.gif", 100, image));
}

}  // namespace
