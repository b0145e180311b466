/*
 * Decides how the Java program is started, from a main module, a main jar or a plain main class,
 * and records it in the Launcher. ReadProgramKeys stores the configured keys in launcher.program,
 * and ChooseProgram, which relies on them, checks the module first, then the jar, then a
 * configured main class, setting the mode, mainClass and VM options or reporting the message and
 * returning false. ProgramClassPath puts the jar in front of the class path, TakeSplashOption
 * moves a "-splash:" option out of vmOptions, and TraceProgram writes the outcome.
 */
#include "launcher/Program.h"

#include "jar/JarFile.h"
#include "launcher/Chars.h"
#include "launcher/ClassPathWildcards.h"
#include "launcher/Configuration.h"
#include "launcher/ErrorReport.h"
#include "launcher/Launcher.h"
#include "launcher/Messages.h"

namespace {

constexpr const char* kSplashOption = "-splash:";

bool StartsWith(const std::string& text, const char* prefix)
{
    // A text shorter than the prefix compares unequal, so no bounds check is needed.
    return text.compare(0, std::char_traits<char>::length(prefix), prefix) == 0;
}

std::string ReadQuietly(Launcher& launcher, const std::string& iniPath, const char* section,
                        const char* key)
{
    const std::string value = ReadIniString(launcher.platform, iniPath, section, key);
    // An empty value is not traced, so an unset key and an empty one look alike.
    if (!value.empty())
        launcher.trace.Line(std::string("config: [") + section + "] " + key + "=" + value);
    return value;
}

// A module name is Java identifiers joined by dots; what matters here is
// what can never be one: nothing, blanks, control characters, separators.
bool IsModuleText(const std::string& text)
{
    if (text.empty())
        return false;
    for (char c : text) {
        const unsigned char u = static_cast<unsigned char>(c);
        // Rejects space and controls (0x00 to 0x20, 0x7f) and path or list separators: "my app"
        // fails, "com.example" passes.
        if (u <= 0x20 || u == 0x7f || c == '/' || c == '\\' || c == ';' || c == ':')
            return false;
    }
    return true;
}

bool CheckModule(Launcher& launcher)
{
    Program& program = launcher.program;
    const std::string::size_type slash = program.module.find('/');
    // For "app/com.example.Main" both "app" and "com.example.Main" must pass; "app/" and "/Main"
    // fail on their empty part.
    const bool valid = IsModuleText(program.ModuleName()) &&
                       (slash == std::string::npos || IsModuleText(program.module.substr(slash + 1)));
    if (!valid) {
        ReportErrorText(launcher.platform, launcher.messageOwner, Messages::kMainModuleName,
                        program.module);
        return false;
    }
    program.mode = LaunchMode::Module;
    // Only used where the runtime has no launcher helper to ask.
    if (slash != std::string::npos)
        launcher.mainClass = ReplaceChar(program.module.substr(slash + 1), '.', '/');
    if (!program.modulePath.empty())
        launcher.vmOptions.push_back("--module-path=" + program.modulePath);
    // Only the module name, never the class after the slash, goes into this property.
    launcher.vmOptions.push_back("-Djdk.module.main=" + program.ModuleName());
    return true;
}

bool CheckJar(Launcher& launcher)
{
    Program& program = launcher.program;
    const JarContents jar = ReadJar(launcher.platform, program.jar);
    const char* problem = nullptr;
    switch (jar.status) {
    case JarStatus::Read:
        break;
    case JarStatus::Missing:
        problem = Messages::kMainJarMissing;
        break;
    case JarStatus::NotAJar:
        problem = Messages::kMainJarNotAJar;
        break;
    case JarStatus::BadManifest:
        problem = Messages::kMainJarBadManifest;
        break;
    }
    // Each status other than Read has its own message, filled with the jar's path.
    if (problem) {
        ReportErrorText(launcher.platform, launcher.messageOwner, problem, program.jar);
        return false;
    }
    program.jarSplash = ManifestValue(jar.manifest, "SplashScreen-Image");
    // Main-Class "com.example.App" becomes "com/example/App", the form mainClass holds.
    const std::string manifestMain = ReplaceChar(ManifestValue(jar.manifest, "Main-Class"), '.', '/');
    if (launcher.mainClass.empty() && manifestMain.empty()) {
        ReportError(launcher.platform, Messages::kNoMainClass, launcher.messageOwner);
        return false;
    }
    // A configured main class of its own makes the jar an ordinary class
    // path entry: the jar's other launch attributes belong to its own main.
    if (launcher.mainClass.empty() || launcher.mainClass == manifestMain) {
        // Either no main class was configured or it names the manifest's own, which then fills
        // mainClass; otherwise the mode stays as it was.
        program.mode = LaunchMode::Jar;
        launcher.mainClass = manifestMain;
    }
    return true;
}

}  // namespace

std::string Program::What(const std::string& mainClass) const
{
    switch (mode) {
    case LaunchMode::Jar:
        return jar;
    case LaunchMode::Module:
        return module;
    case LaunchMode::Class:
        break;
    }
    return mainClass;
}

std::string Program::ModuleName() const
{
    // Without a slash find gives npos, so the whole text is the name.
    return module.substr(0, module.find('/'));
}

const char* LaunchModeName(LaunchMode mode)
{
    switch (mode) {
    case LaunchMode::Jar:
        return "jar";
    case LaunchMode::Module:
        return "module";
    case LaunchMode::Class:
        break;
    }
    return "class";
}

void ReadProgramKeys(Launcher& launcher, const std::string& iniPath)
{
    Program& program = launcher.program;
    program.jar = ExpandConfigured(launcher, ReadQuietly(launcher, iniPath, Ini::kJre, Ini::kMainJar));
    // Only the jar and the module path go through ExpandConfigured; the module is taken as
    // written.
    program.module = ReadQuietly(launcher, iniPath, Ini::kJre, Ini::kMainModule);
    program.modulePath = ExpandConfigured(
        launcher, ReadQuietly(launcher, iniPath, Ini::kClassPathSection, Ini::kModulePath));
}

std::string ProgramClassPath(Launcher& launcher, const std::string& configuredClassPath)
{
    std::string classPath =
        ExpandClassPathWildcards(launcher.platform, ExpandConfigured(launcher, configuredClassPath));
    const Program& program = launcher.program;
    // The jar joins the class path only without a module: jar "app.jar" and "lib\a.jar" give
    // "app.jar;lib\a.jar" on Windows.
    if (!program.jar.empty() && program.module.empty())
        classPath = classPath.empty() ? program.jar
                                      : program.jar + launcher.platform.PathListSeparator() + classPath;
    return classPath;
}

void TakeSplashOption(Launcher& launcher)
{
    StringList kept;
    for (const std::string& option : launcher.vmOptions) {
        // Every "-splash:" option is removed; when several are given, the last one's value is
        // kept.
        if (StartsWith(option, kSplashOption))
            launcher.program.splashOption = option.substr(std::char_traits<char>::length(kSplashOption));
        else
            kept.push_back(option);
    }
    launcher.vmOptions.swap(kept);
}

void TraceProgram(Launcher& launcher)
{
    if (!launcher.trace.Enabled())
        return;
    const Program& program = launcher.program;
    std::string line = std::string("launch: ") + LaunchModeName(program.mode) + " " +
                       program.What(launcher.mainClass);
    if (program.mode == LaunchMode::Jar)
        line += " (its manifest names " + launcher.mainClass + ")";
    launcher.trace.Line(line);
    const std::string classPathOption = "-Djava.class.path=";
    // Traced only when the class path option comes first among the VM options.
    if (!launcher.vmOptions.empty() && StartsWith(launcher.vmOptions[0], classPathOption.c_str()))
        launcher.trace.Line("launch: class path " + launcher.vmOptions[0].substr(classPathOption.size()));
    if (program.mode == LaunchMode::Module)
        launcher.trace.Line("launch: module path " + program.modulePath);
}

bool ChooseProgram(Launcher& launcher)
{
    const Program& program = launcher.program;
    // A module wins: the jar is then not read at all.
    if (!program.module.empty())
        return CheckModule(launcher);
    if (!program.jar.empty())
        return CheckJar(launcher);
    // A plain class launch has nothing to fall back on, so a configured main class is required.
    if (launcher.mainClass.empty()) {
        ReportError(launcher.platform, Messages::kNoMainClass, launcher.messageOwner);
        return false;
    }
    return true;
}
