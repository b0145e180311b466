// The kinds of program a configuration names (a class, an executable jar,
// a main module), class-path wildcards and the -splash: option, read
// through the fake platform (a test double: the real jars, folders and
// runtimes are tested on Linux with the real JVM).
#include <gtest/gtest.h>

#include <string>

#include "FakePlatform.h"
#include "ZipBytes.h"
#include "launcher/ClassPathWildcards.h"
#include "launcher/Configuration.h"
#include "launcher/Launcher.h"
#include "jvm/RuntimeSplash.h"

namespace {

const char* const kJre = "Java Runtime Environment";

// Builds the bytes of a jar with one class entry, plus a META-INF/MANIFEST.MF entry only when the
// manifest text is not empty; Jar("") is how a jar with no manifest at all is made.
std::string Jar(const std::string& manifest)
{
    ZipWriter zip;
    if (!manifest.empty())
        zip.Add("META-INF/MANIFEST.MF", manifest);
    zip.Add("com/ex/App.class", "\xca\xfe\xba\xbe");
    return zip.Bytes();
}

TEST(ClassPathWildcards, ExpandAsTheJavaCommandDoes)
{
    FakePlatform platform;
    for (const char* name : {"lib\\b.jar", "lib\\A.JAR", "lib\\a.jar", "lib\\c.Jar", "lib\\d.txt",
                             "lib\\jar", "lib\\sub\\e.jar", "other\\z.jar", ".\\here.jar"})
        platform.fileContents[name] = "PK";
    platform.folders = {"lib", "lib\\sub", "empty"};
    struct Case {
        const char* classPath;
        const char* expanded;
    };
    const Case cases[] = {
        {"lib\\*", "lib\\A.JAR;lib\\a.jar;lib\\b.jar"},
        {"lib/*", "lib/A.JAR;lib/a.jar;lib/b.jar"},
        {"first.jar;lib\\*;other\\*;last", "first.jar;lib\\A.JAR;lib\\a.jar;lib\\b.jar;other\\z.jar;last"},
        {"*", "here.jar"},
        {"empty\\*;x.jar", "x.jar"},
        {"x.jar;missing\\*", "x.jar"},
        {"lib\\*.jar;lib*;lib\\a*", "lib\\*.jar;lib*;lib\\a*"},
        {"a.jar;;b.jar;", "a.jar;;b.jar;"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ExpandClassPathWildcards(platform, c.classPath), c.expanded) << c.classPath;
}

TEST(ClassPathWildcards, AFolderOfManyJarsKeepsThemAllInOrder)
{
    FakePlatform platform;
    // The names run from part100000 to part104999. Their numbers all have the same width, so name
    // order and numeric order agree. That lets the expected list below be built by counting up,
    // and it must hold all 5000 names.
    for (int i = 4999; i >= 0; --i)
        platform.fileContents["lib\\part" + std::to_string(100000 + i) + ".jar"] = "PK";
    const std::string expanded = ExpandClassPathWildcards(platform, "lib\\*");
    std::string expected;
    for (int i = 0; i < 5000; ++i)
        expected += (i ? ";lib\\part" : "lib\\part") + std::to_string(100000 + i) + ".jar";
    EXPECT_EQ(expanded, expected);
}

class ProgramTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform.modulePath = "C:\\App\\viewer.exe";
        // The manifest uses CRLF line endings and names both a main class and a splash image,
        // which the jar tests read back.
        platform.fileContents["C:\\App\\app.jar"] =
            Jar("Manifest-Version: 1.0\r\nMain-Class: com.ex.App\r\n"
                "SplashScreen-Image: images/splash.png\r\n");
    }

    // Reads the configuration; the messages shown, if any, in messages.
    bool Read(Launcher& launcher)
    {
        // Sets the executable variables before reading, so %EXEDIR% in a key becomes C:\App, the
        // folder of modulePath. Tests that call ReadConfiguration alone use literal paths for this
        // reason.
        SetExecutableVariables(launcher);
        return ReadConfiguration(launcher);
    }

    FakePlatform platform;
};

TEST_F(ProgramTest, AJarAloneIsStartedAsAnExecutableJar)
{
    platform.SetIni(kJre, "Main Jar", "%EXEDIR%\\app.jar");
    Launcher launcher(platform);
    ASSERT_TRUE(Read(launcher));
    // The manifest's com.ex.App is held with slashes, its SplashScreen-Image becomes jarSplash,
    // and the class path is the jar alone. In Jar mode, What names the jar.
    EXPECT_EQ(launcher.program.mode, LaunchMode::Jar);
    EXPECT_EQ(launcher.mainClass, "com/ex/App");
    EXPECT_EQ(launcher.program.jarSplash, "images/splash.png");
    EXPECT_EQ(launcher.vmOptions, (StringList{"-Djava.class.path=C:\\App\\app.jar"}));
    EXPECT_EQ(launcher.program.What(launcher.mainClass), "C:\\App\\app.jar");
    EXPECT_TRUE(platform.messages.empty());
}

TEST_F(ProgramTest, TheMainClassDecidesWhetherTheJarIsStartedAsOne)
{
    struct Case {
        const char* mainClass;
        const char* classPath;
        LaunchMode mode;
        const char* effectiveClass;
        const char* option;
    };
    // An empty Main Class keeps Jar mode and puts the INI class path after the jar. A Main Class
    // equal to the manifest's also keeps Jar mode. A different one switches to Class mode, but the
    // jar still comes first on the class path.
    const Case cases[] = {
        {"", "lib\\util.jar", LaunchMode::Jar, "com/ex/App",
         "-Djava.class.path=C:\\App\\app.jar;lib\\util.jar"},
        {"com.ex.App", "", LaunchMode::Jar, "com/ex/App", "-Djava.class.path=C:\\App\\app.jar"},
        {"com.ex.Other", "", LaunchMode::Class, "com/ex/Other",
         "-Djava.class.path=C:\\App\\app.jar"},
    };
    for (const Case& c : cases) {
        // Each case gets a fresh platform with only the module path and files copied over, so INI
        // keys set by one case never reach the next.
        FakePlatform p;
        p.modulePath = platform.modulePath;
        p.fileContents = platform.fileContents;
        p.SetIni(kJre, "Main Jar", "C:\\App\\app.jar");
        p.SetIni(kJre, "Main Class", c.mainClass);
        p.SetIni("Class Path", "Class Path", c.classPath);
        Launcher launcher(p);
        ASSERT_TRUE(ReadConfiguration(launcher)) << c.mainClass;
        EXPECT_EQ(launcher.program.mode, c.mode) << c.mainClass;
        EXPECT_EQ(launcher.mainClass, c.effectiveClass);
        EXPECT_EQ(launcher.vmOptions[0], c.option);
    }
}

TEST_F(ProgramTest, JarsThatCannotBeStartedAreNamed)
{
    platform.fileContents["C:\\App\\nomain.jar"] = Jar("Manifest-Version: 1.0\n");
    platform.fileContents["C:\\App\\nomanifest.jar"] = Jar("");
    platform.fileContents["C:\\App\\long.jar"] =
        Jar("Main-Class: a.B\nX: " + std::string(100000, 'x') + "\n");
    platform.fileContents["C:\\App\\binary.jar"] = Jar(std::string("\x00\xff\xfe\x01\n", 5));
    platform.fileContents["C:\\App\\text.jar"] = "Main-Class: a.B\n";
    platform.folders = {"C:\\App\\folder.jar"};
    struct Case {
        const char* jar;
        const char* message;
    };
    // Each bad jar gives exactly one message. A missing file, a folder and a plain text file are
    // told apart from a jar whose manifest cannot be read, whether that is because of a
    // 100000-character line or binary bytes. A jar without a Main-Class, or with no manifest,
    // falls back to the INI message, which has no trailing newline.
    const Case cases[] = {
        {"C:\\App\\missing.jar", "Could not find the main jar C:\\App\\missing.jar.\n"},
        {"C:\\App\\folder.jar",
         "The main jar C:\\App\\folder.jar is not a jar file that can be read.\n"},
        {"C:\\App\\text.jar", "The main jar C:\\App\\text.jar is not a jar file that can be read.\n"},
        {"C:\\App\\long.jar", "The manifest of the main jar C:\\App\\long.jar cannot be read.\n"},
        {"C:\\App\\binary.jar",
         "The manifest of the main jar C:\\App\\binary.jar cannot be read.\n"},
        {"C:\\App\\nomain.jar", "Main class was not specified in INI file."},
        {"C:\\App\\nomanifest.jar", "Main class was not specified in INI file."},
    };
    for (const Case& c : cases) {
        FakePlatform p;
        p.modulePath = platform.modulePath;
        p.fileContents = platform.fileContents;
        p.folders = platform.folders;
        p.SetIni(kJre, "Main Jar", c.jar);
        Launcher launcher(p);
        // The owner is set to the splash window so the test can check that the message is shown
        // over it.
        launcher.messageOwner = p.splashWindow;
        EXPECT_FALSE(ReadConfiguration(launcher)) << c.jar;
        ASSERT_EQ(p.messages.size(), 1u) << c.jar;
        EXPECT_EQ(p.messages[0].text, c.message);
        EXPECT_EQ(p.messages[0].owner, p.splashWindow);
    }
    // A main class of its own starts a jar without one.
    FakePlatform p;
    p.fileContents = platform.fileContents;
    p.SetIni(kJre, "Main Jar", "C:\\App\\nomanifest.jar");
    p.SetIni(kJre, "Main Class", "com.ex.App");
    Launcher launcher(p);
    ASSERT_TRUE(ReadConfiguration(launcher));
    EXPECT_EQ(launcher.program.mode, LaunchMode::Class);
}

TEST_F(ProgramTest, AMainModuleNeedsNoClassPathNorMainClass)
{
    struct Case {
        const char* module;
        const char* modulePath;
        const char* classPath;
        StringList options;
    };
    // The option order is the empty class path, then the VM parameters, then --module-path (left
    // out when the key is empty, with %EXEDIR% expanded otherwise), then -Djdk.module.main. For
    // module/class only the module part goes into the option, while What returns the whole text.
    // The extra\* class path is dropped.
    const Case cases[] = {
        {"com.ex.app", "%EXEDIR%\\mods;C:\\fx", "",
         {"-Djava.class.path=", "-Xmx64m", "--module-path=C:\\App\\mods;C:\\fx",
          "-Djdk.module.main=com.ex.app"}},
        {"com.ex.app/com.ex.app.Main", "", "extra\\*",
         {"-Djava.class.path=", "-Xmx64m", "-Djdk.module.main=com.ex.app"}},
    };
    for (const Case& c : cases) {
        FakePlatform p;
        p.modulePath = platform.modulePath;
        p.SetIni(kJre, "Main Module", c.module);
        p.SetIni("Class Path", "Module Path", c.modulePath);
        p.SetIni("Class Path", "Class Path", c.classPath);
        p.SetIni(kJre, "Virtual Machine Parameters", "-Xmx64m");
        // A Main Jar beside a Main Module is not read.
        p.SetIni(kJre, "Main Jar", "C:\\App\\missing.jar");
        Launcher launcher(p);
        SetExecutableVariables(launcher);
        ASSERT_TRUE(ReadConfiguration(launcher)) << c.module;
        EXPECT_EQ(launcher.program.mode, LaunchMode::Module);
        EXPECT_EQ(launcher.program.What(launcher.mainClass), c.module);
        EXPECT_EQ(launcher.vmOptions, c.options);
        EXPECT_TRUE(p.messages.empty());
    }
}

TEST_F(ProgramTest, ModuleNamesThatCannotBeOneAreNamed)
{
    // Rejected are a space in the module, a space in the class part, an empty module before the
    // slash, an empty class after it, a semicolon and a backslash. Each gives one message that
    // quotes the name.
    for (const char* module : {"com ex", "com.ex/Main Class", "/com.ex.Main", "com.ex/",
                               "a;b", "mods\\x"}) {
        FakePlatform p;
        p.SetIni(kJre, "Main Module", module);
        Launcher launcher(p);
        EXPECT_FALSE(ReadConfiguration(launcher)) << module;
        ASSERT_EQ(p.messages.size(), 1u);
        EXPECT_EQ(p.messages[0].text,
                  std::string("The main module ") + module + " is not a valid module name.\n");
    }
}

TEST_F(ProgramTest, WithoutJarOrModuleTheMessagesAreAsBefore)
{
    struct Case {
        const char* classPath;
        const char* mainClass;
        const char* message;
    };
    // With neither jar nor module set, a missing class path is reported first, even when a main
    // class is given. The main class is only reported once a class path exists.
    const Case cases[] = {
        {"", "Main", "Java Class Path was not specified in INI file."},
        {"", "", "Java Class Path was not specified in INI file."},
        {"app.jar", "", "Main class was not specified in INI file."},
    };
    for (const Case& c : cases) {
        FakePlatform p;
        p.SetIni("Class Path", "Class Path", c.classPath);
        p.SetIni(kJre, "Main Class", c.mainClass);
        p.SetIni(kJre, "Main Module", "");
        Launcher launcher(p);
        EXPECT_FALSE(ReadConfiguration(launcher));
        ASSERT_EQ(p.messages.size(), 1u);
        EXPECT_EQ(p.messages[0].text, c.message);
    }
}

TEST_F(ProgramTest, TheSplashOptionIsTakenOutOfTheVmOptions)
{
    platform.SetIni("Class Path", "Class Path", "app.jar");
    platform.SetIni(kJre, "Main Class", "Main");
    // Both -splash: options are removed, and the later one wins. Its quotes are stripped, its
    // space is kept and %EXEDIR% is expanded. The remaining options keep their order after the
    // class path option.
    platform.SetIni(kJre, "Virtual Machine Parameters",
                    "-splash:first.png -Xmx64m \"-splash:%EXEDIR%\\my splash.gif\" -Dx=1");
    Launcher launcher(platform);
    ASSERT_TRUE(Read(launcher));
    EXPECT_EQ(launcher.vmOptions, (StringList{"-Djava.class.path=app.jar", "-Xmx64m", "-Dx=1"}));
    EXPECT_EQ(launcher.program.splashOption, "C:\\App\\my splash.gif");
}

TEST_F(ProgramTest, NewKeysAreTracedOnlyWhenSet)
{
    // LAUNCHER_TRACE set to - sends the trace to standardError, where configuration lines appear
    // as config: [section] key=value.
    platform.environment["LAUNCHER_TRACE"] = "-";
    platform.SetIni("Class Path", "Class Path", "app.jar");
    platform.SetIni(kJre, "Main Class", "Main");
    {
        Launcher launcher(platform);
        ASSERT_TRUE(ReadConfiguration(launcher));
    }
    // While Main Jar and Main Module are unset, neither key gives a trace line. Once Main Jar is
    // set, its line does appear.
    EXPECT_EQ(platform.standardError.find("Main Jar"), std::string::npos);
    EXPECT_EQ(platform.standardError.find("Module"), std::string::npos);
    platform.standardError.clear();
    platform.SetIni(kJre, "Main Jar", "C:\\App\\app.jar");
    {
        Launcher launcher(platform);
        ASSERT_TRUE(ReadConfiguration(launcher));
    }
    EXPECT_NE(platform.standardError.find("config: [Java Runtime Environment] Main Jar=C:\\App\\app.jar\n"),
              std::string::npos);
}

TEST(ChooseRuntimeSplash, TheLaunchersOwnSplashAndTheSwitchesWin)
{
    struct Case {
        const char* what;
        const char* option;
        const char* jarSplash;
        bool bitmap;
        bool noSplash;
        const char* parameter;
        const char* file;
        const char* jar;
    };
    // Choosing the splash goes as follows. The launcher's own bitmap or -nosplash means no image.
    // A -splash: file beats the jar's image and leaves jar empty. The jar's image comes with the
    // jar path. java.awt.headless=true hides the jar's image, while =false does not.
    const Case cases[] = {
        {"-splash:", "splash.png", "", false, false, "", "splash.png", ""},
        {"the jar's image", "", "images/s.gif", false, false, "", "images/s.gif", "C:\\app.jar"},
        {"-splash: before the jar's image", "splash.png", "images/s.gif", false, false, "",
         "splash.png", ""},
        {"the launcher's bitmap configured", "splash.png", "images/s.gif", true, false, "", "", ""},
        {"-nosplash", "splash.png", "", false, true, "", "", ""},
        {"a headless VM", "", "images/s.gif", false, false, "-Djava.awt.headless=true", "", ""},
        {"not headless", "", "images/s.gif", false, false, "-Djava.awt.headless=false",
         "images/s.gif", "C:\\app.jar"},
        {"no image named", "", "", false, false, "", "", ""},
    };
    for (const Case& c : cases) {
        FakePlatform platform;
        Launcher launcher(platform);
        launcher.program.splashOption = c.option;
        launcher.program.jarSplash = c.jarSplash;
        launcher.program.jar = "C:\\app.jar";
        launcher.program.bitmapSplash = c.bitmap;
        launcher.program.noSplash = c.noSplash;
        // The second option is the case's parameter, which is an empty string in most cases.
        launcher.vmOptions = {"-Djava.class.path=C:\\app.jar", c.parameter};
        const SplashImage image = ChooseRuntimeSplash(launcher);
        EXPECT_EQ(image.file, c.file) << c.what;
        EXPECT_EQ(image.jar, c.jar) << c.what;
    }
}

}  // namespace
