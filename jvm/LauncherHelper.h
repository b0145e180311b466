#pragma once
#include <jni.h>

#include <string>

// The Java runtime's own launcher helper, sun.launcher.LauncherHelper in
// java.base: the java command asks it which class to run for a class, a
// jar or a module, and (from Java 21 on) which main method of that class.
// Asking it keeps the runtime's rules the runtime's: a jar's Add-Opens and
// Launcher-Agent-Class, a module's main class, the main methods a release
// allows. Every member is looked up before it is used; one that is missing
// or of another signature counts as absent, its exception cleared.

// The forms of main the runtime may choose, as java calls them.
enum class MainForm {
    StaticWithArguments,      // static void main(String[])
    StaticWithoutArguments,   // static void main()
    InstanceWithArguments,    // void main(String[]) on a new instance
    InstanceWithoutArguments, // void main() on a new instance
};

// "static main(String[])", "instance main()", ...
const char* MainFormText(MainForm form);

class LauncherHelper {
public:
    explicit LauncherHelper(JNIEnv* env);

    // checkAndLoadMain is there (Java 8 and later).
    bool CanLoadMain() const { return checkAndLoadMain_ != nullptr; }
    // The helper tells which form of main it chose (Java 21 and later).
    bool KnowsMainForms() const;

    // checkAndLoadMain(true, mode, what): the class to run, validated by
    // the runtime's rules, or null with an exception pending. When the
    // runtime refuses, it prints why to System.err and calls System.exit(1).
    jclass LoadMain(int mode, jstring what);

    // The form of main the last LoadMain validated; static main(String[])
    // when the helper cannot tell.
    MainForm ChosenForm();

    // makePlatformString is there (every release that has the helper).
    bool CanMakePlatformStrings() const { return makePlatformString_ != nullptr; }
    // A String of the text's bytes in the encoding the runtime takes file
    // names in (sun.jnu.encoding), as java makes its own; null with an
    // exception pending on failure.
    jstring PlatformString(const std::string& text);

private:
    JNIEnv* env_;
    jclass helper_ = nullptr;
    jmethodID checkAndLoadMain_ = nullptr;
    jmethodID makePlatformString_ = nullptr;
    // Java 22 and later: two static fields.
    jfieldID isStaticMain_ = nullptr;
    jfieldID noArgMain_ = nullptr;
    // Java 21: getMainType(), bit 0 without arguments, bit 1 an instance.
    jmethodID getMainType_ = nullptr;
};
