/*
 * Decides whether the Java runtime's own splash screen appears, and shows it through the runtime's
 * splash library before the VM exists. ChooseRuntimeSplash weighs the program's splash settings
 * and the VM options and returns a SplashImage, which is empty when nothing is to be shown.
 * ShowRuntimeSplash opens the splash library next to the VM library's folder, looks up its entries
 * by name, and loads the image from a file or from the bytes of a jar entry. A failed step writes
 * at most one trace line and returns, so the launch goes on.
 */
#include "jvm/RuntimeSplash.h"

#include <vector>

#include "jar/JarFile.h"
#include "launcher/Chars.h"
#include "launcher/Launcher.h"

namespace {

// Far beyond any splash image; a jar entry larger than this is not shown.
constexpr std::size_t kImageLimit = 32u << 20;

// The library's entries, as the java command calls them (C calling
// convention, on every platform).
using SplashInitFunction = int (*)();
using SplashLoadFileFunction = int (*)(const char* fileName);
using SplashLoadMemoryFunction = int (*)(void* data, int size);
using SplashSetFileJarNameFunction = void (*)(const char* fileName, const char* jarName);
using SplashCloseFunction = void (*)();
using SplashSetScaleFactorFunction = void (*)(float scaleFactor);
using SplashGetScaledImgNameMaxPstfixLenFunction = int (*)(const char* fileName);
using SplashGetScaledImageNameFunction = unsigned char (*)(const char* jarName,
                                                           const char* fileName, float* scaleFactor,
                                                           char* scaledName, std::size_t length);

// Looks up one exported symbol and casts it to the given function type; the error text is dropped,
// and callers test the result for null instead.
template <typename Function>
Function Entry(Platform& platform, void* library, const char* name)
{
    std::string error;
    return reinterpret_cast<Function>(platform.FindSymbol(library, name, error));
}

// The folder above the VM library's own: bin\ for bin\server\jvm.dll,
// lib/ for lib/server/libjvm.so, in every layout since Java 8.
std::string SplashLibraryPath(Platform& platform, const std::string& jvmPath)
{
    const char separator = platform.PathSeparator();
    // The trailing separator is stripped so that FolderOf climbs one level more:
    // lib/server/libjvm.so gives lib/server, then lib/.
    const std::string vmFolder = WithoutTrailingSeparator(FolderOf(jvmPath, separator), separator);
    const std::string parent = FolderOf(vmFolder, separator);
    // An empty parent leaves an empty path, which ShowRuntimeSplash treats as no library.
    return parent.empty() ? std::string() : parent + platform.SplashLibraryName();
}

bool IsHeadless(const StringList& vmOptions)
{
    // Only this exact option text counts as headless.
    for (const std::string& option : vmOptions) {
        if (option == "-Djava.awt.headless=true")
            return true;
    }
    return false;
}

}  // namespace

SplashImage ChooseRuntimeSplash(Launcher& launcher)
{
    const Program& program = launcher.program;
    SplashImage image;
    // With neither -splash nor a manifest image there is nothing to show, and no trace line is
    // written.
    if (program.splashOption.empty() && program.jarSplash.empty())
        return image;
    const char* passedOver = nullptr;
    // The launcher's own bitmap is tested first, so its reason is the one traced when several
    // apply.
    if (program.bitmapSplash)
        passedOver = "the launcher's own \"Splash Screen\" is configured";
    else if (program.noSplash)
        passedOver = "this run shows none (-nosplash, the console flavour, the cache's builder)";
    else if (IsHeadless(launcher.vmOptions))
        passedOver = "the VM is headless";
    if (passedOver) {
        launcher.trace.Line(std::string("splash: the runtime's splash is not shown: ") + passedOver);
        return image;
    }
    // -splash wins over the manifest image; only the jar case sets image.jar, which later selects
    // reading the entry from the jar.
    if (!program.splashOption.empty()) {
        image.file = program.splashOption;
    } else {
        image.file = program.jarSplash;
        image.jar = program.jar;
    }
    return image;
}

void ShowRuntimeSplash(Launcher& launcher, const SplashImage& image)
{
    if (image.file.empty())
        return;
    Platform& platform = launcher.platform;
    const std::string path = SplashLibraryPath(platform, launcher.jvmPath);
    std::string error;
    void* library = path.empty() ? nullptr : platform.OpenLibrary(path, error);
    const auto init = library ? Entry<SplashInitFunction>(platform, library, "SplashInit") : nullptr;
    const auto loadFile = library ? Entry<SplashLoadFileFunction>(platform, library, "SplashLoadFile")
                                  : nullptr;
    const auto loadMemory =
        library ? Entry<SplashLoadMemoryFunction>(platform, library, "SplashLoadMemory") : nullptr;
    // These three entries are required; the rest are optional and are tested before each call.
    if (!init || !loadFile || !loadMemory) {
        launcher.trace.Line("splash: no splash: the runtime has no splash library " + path);
        return;
    }
    const auto setNames =
        Entry<SplashSetFileJarNameFunction>(platform, library, "SplashSetFileJarName");
    const auto close = Entry<SplashCloseFunction>(platform, library, "SplashClose");
    const auto setScale = Entry<SplashSetScaleFactorFunction>(platform, library, "SplashSetScaleFactor");
    const auto scaledLength = Entry<SplashGetScaledImgNameMaxPstfixLenFunction>(
        platform, library, "SplashGetScaledImgNameMaxPstfixLen");
    const auto scaledName =
        Entry<SplashGetScaledImageNameFunction>(platform, library, "SplashGetScaledImageName");

    // Nothing may be loaded before init succeeds; a zero return ends without a splash.
    if (!init()) {
        launcher.trace.Line("splash: no splash: " + path + " cannot start one (no display?)");
        return;
    }
    // A variant for the display's scale (name@2x.png), where the library
    // names one.
    float scale = 1;
    std::string scaled;
    if (scaledLength && scaledName) {
        const int length = scaledLength(image.file.c_str());
        if (length > 0) {
            // Sized to the library's maximum name length plus a terminator; on success, scaledName
            // also writes the scale.
            std::vector<char> buffer(static_cast<std::size_t>(length) + 1, '\0');
            if (scaledName(image.jar.empty() ? nullptr : image.jar.c_str(), image.file.c_str(),
                           &scale, buffer.data(), buffer.size()))
                scaled = buffer.data();
        }
    }

    std::string shown = image.file;
    bool loaded = false;
    if (image.jar.empty()) {
        if (!scaled.empty())
            shown = scaled;
        else
            scale = 1;
        if (setScale)
            setScale(scale);
        loaded = loadFile(shown.c_str()) != 0;
    } else {
        std::string bytes;
        // The scaled entry is tried first; if it is missing, the plain entry is read at scale 1.
        // Entries above kImageLimit are not read.
        if (scaled.empty() || !ReadJarEntry(platform, image.jar, scaled, kImageLimit, bytes)) {
            scale = 1;
            ReadJarEntry(platform, image.jar, image.file, kImageLimit, bytes);
        } else {
            shown = scaled;
        }
        if (bytes.empty()) {
            // init has already started a splash, so it is closed before giving up.
            if (close)
                close();
            launcher.trace.Line("splash: no splash: " + image.file + " cannot be read from " +
                                image.jar);
            return;
        }
        if (setScale)
            setScale(scale);
        // The buffer is non-empty here, so &bytes[0] is valid.
        loaded = loadMemory(&bytes[0], static_cast<int>(bytes.size())) != 0;
    }
    if (setNames)
        setNames(image.file.c_str(), image.jar.empty() ? nullptr : image.jar.c_str());
    // For example, "splash.png of app.jar".
    const std::string what = image.jar.empty() ? shown : shown + " of " + image.jar;
    launcher.trace.Line(loaded ? "splash: the runtime's splash shows " + what
                               : "splash: no splash: " + what + " cannot be shown");
}
