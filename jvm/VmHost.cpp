/*
 * Hosts the Java VM through the JNI invocation interface: loads the VM library and resolves its
 * two entries, creates the VM from the launcher's option strings plus any exit and abort hooks,
 * finds and runs main, and destroys the VM. The calls depend on one another in that order:
 * CreateVm calls the function pointers LoadVmLibrary stores on the launcher, and the main
 * invocation uses the javaVm and jniEnv that CreateVm sets. A class launch looks up static
 * main(String[]) directly and falls back to the runtime's choice of another main form. A jar or
 * module launch goes through the runtime's launcher helper when the runtime has one.
 */
#include "jvm/VmHost.h"

#include <vector>

#include "jvm/LauncherHelper.h"
#include "jvm/RuntimeRefusal.h"
#include "launcher/Chars.h"
#include "launcher/ErrorReport.h"
#include "launcher/Launcher.h"
#include "launcher/Messages.h"

std::string RuntimeBinFolder(const std::string& jvmPath, char separator)
{
    // Example: for "C:\jre\bin\server\jvm.dll" with '\' the marker is "bin\", found at offset 7,
    // so the result is "C:\jre\bin\".
    const std::string marker = std::string("bin") + separator;
    std::string::size_type found = std::string::npos;
    const char* begin = jvmPath.c_str();
    // Compares only where a character starts, so a match cannot begin on a trail byte; each later
    // match overwrites found, so the last one wins.
    for (const char* p = begin; *p; p = NextChar(p)) {
        if (jvmPath.compare(static_cast<std::string::size_type>(p - begin), marker.size(),
                            marker) == 0)
            found = static_cast<std::string::size_type>(p - begin);
    }
    if (found == std::string::npos)
        return std::string();
    return jvmPath.substr(0, found + marker.size());
}

bool LoadVmLibrary(Launcher& launcher)
{
    Platform& platform = launcher.platform;

    // The VM library imports runtime libraries that its JRE keeps in bin;
    // the system's search order would not look there.
    const std::string binFolder = RuntimeBinFolder(launcher.jvmPath, platform.PathSeparator());
    // With no bin folder in the path, the library is opened with the system's search order alone.
    if (!binFolder.empty())
        platform.UseLibraryFolder(binFolder);

    std::string error;
    void* library = platform.OpenLibrary(launcher.jvmPath, error);
    if (!library) {
        ReportErrorCode(platform, launcher.messageOwner, Messages::kVmLibraryLoad,
                        launcher.jvmPath, error);
        return false;
    }

    // Both entries must be there; the message names the first for either.
    void* create = platform.FindSymbol(library, "JNI_CreateJavaVM", error);
    launcher.createJavaVm = reinterpret_cast<CreateJavaVmFunction>(create);
    // The second lookup runs only when the first succeeded, so error holds the text of whichever
    // lookup failed.
    void* defaults = create ? platform.FindSymbol(library, "JNI_GetDefaultJavaVMInitArgs", error)
                            : nullptr;
    launcher.getDefaultJavaVmInitArgs = reinterpret_cast<GetDefaultJavaVmInitArgsFunction>(defaults);
    if (!create || !defaults) {
        ReportErrorCode(platform, launcher.messageOwner, Messages::kWindowsException,
                        Messages::kNoCreateJavaVm, error);
        return false;
    }
    return true;
}

bool CreateVm(Launcher& launcher)
{
    std::vector<JavaVMOption> options;
    options.reserve(launcher.vmOptions.size());
    // Each optionString points into launcher.vmOptions' own storage, so that list must stay
    // unchanged until createJavaVm returns.
    for (const std::string& option : launcher.vmOptions) {
        launcher.trace.Line("vm: option " + option);
        JavaVMOption item;
        item.optionString = const_cast<char*>(option.c_str());
        item.extraInfo = nullptr;
        options.push_back(item);
    }
    // The hooks go after the configured options, as the option names "exit" and "abort" with the
    // function pointer in extraInfo.
    if (launcher.vmExitHook) {
        JavaVMOption exitHook;
        exitHook.optionString = const_cast<char*>("exit");
        exitHook.extraInfo = reinterpret_cast<void*>(launcher.vmExitHook);
        options.push_back(exitHook);
    }
    if (launcher.vmAbortHook) {
        JavaVMOption abortHook;
        abortHook.optionString = const_cast<char*>("abort");
        abortHook.extraInfo = reinterpret_cast<void*>(launcher.vmAbortHook);
        options.push_back(abortHook);
    }

    JavaVMInitArgs args;
    args.version = JNI_VERSION_1_2;
    args.nOptions = static_cast<jint>(options.size());
    args.options = options.data();
    // The VM rejects any option it does not recognise, and that rejection reaches the error report
    // below.
    args.ignoreUnrecognized = JNI_FALSE;

    const jint result = launcher.createJavaVm(&launcher.javaVm,
                                              reinterpret_cast<void**>(&launcher.jniEnv), &args);
    if (result != JNI_OK) {
        // Teardown destroys any VM it sees: make sure it sees none.
        launcher.javaVm = nullptr;
        launcher.jniEnv = nullptr;
        ReportErrorText(launcher.platform, launcher.messageOwner, Messages::kJniException,
                        Messages::kVmCreation);
        return false;
    }
    return true;
}

jstring NewPlatformString(Launcher& launcher, const std::string& text)
{
    return NewPlatformString(launcher.jniEnv, text);
}

jstring NewPlatformString(JNIEnv* env, const std::string& text)
{
    // Builds the string with the String(byte[]) constructor, so the VM decodes the bytes with its
    // default charset rather than as modified UTF-8.
    jclass stringClass = env->FindClass("java/lang/String");
    if (!stringClass)
        return nullptr;
    jmethodID constructor = env->GetMethodID(stringClass, "<init>", "([B)V");
    if (!constructor)
        return nullptr;
    const jsize length = static_cast<jsize>(text.size());
    jbyteArray bytes = env->NewByteArray(length);
    if (!bytes)
        return nullptr;
    env->SetByteArrayRegion(bytes, 0, length, reinterpret_cast<const jbyte*>(text.data()));
    jstring result = nullptr;
    // SetByteArrayRegion can leave an exception pending; no JNI call that needs a clean state is
    // made then, and null is returned.
    if (!env->ExceptionOccurred())
        result = static_cast<jstring>(env->NewObject(stringClass, constructor, bytes));
    env->DeleteLocalRef(bytes);
    return result;
}

jobjectArray NewArgumentArray(Launcher& launcher, const StringList& items)
{
    return NewArgumentArray(launcher.jniEnv, items);
}

jobjectArray NewArgumentArray(JNIEnv* env, const StringList& items)
{
    jclass stringClass = env->FindClass("java/lang/String");
    if (!stringClass)
        return nullptr;
    jobjectArray array =
        env->NewObjectArray(static_cast<jsize>(items.size()), stringClass, nullptr);
    if (!array)
        return nullptr;
    for (StringList::size_type i = 0; i < items.size(); ++i) {
        jstring item = NewPlatformString(env, items[i]);
        if (!item)
            return nullptr;
        env->SetObjectArrayElement(array, static_cast<jsize>(i), item);
        // Frees each element's local reference once stored, so a long argument list does not keep
        // one per item alive.
        env->DeleteLocalRef(item);
    }
    return array;
}

jstring RuntimeString(Launcher& launcher, LauncherHelper& helper, const std::string& text)
{
    return helper.CanMakePlatformStrings() ? helper.PlatformString(text)
                                           : NewPlatformString(launcher, text);
}

namespace {

bool IsStatic(MainForm form)
{
    return form == MainForm::StaticWithArguments || form == MainForm::StaticWithoutArguments;
}

bool TakesArguments(MainForm form)
{
    return form == MainForm::StaticWithArguments || form == MainForm::InstanceWithArguments;
}

// Calls main in the given form (an instance's on one made with the class's
// constructor without arguments), describes the exception it leaves, and
// detaches the thread. method: the main method when already looked up.
bool CallMain(Launcher& launcher, jclass mainClass, MainForm form, jmethodID method)
{
    JNIEnv* env = launcher.jniEnv;
    // The signature follows the form: "([Ljava/lang/String;)V" for the forms that take arguments,
    // "()V" for the others.
    const char* signature = TakesArguments(form) ? "([Ljava/lang/String;)V" : "()V";
    jobject instance = nullptr;
    if (!IsStatic(form)) {
        jmethodID constructor = env->GetMethodID(mainClass, "<init>", "()V");
        // An instance form needs a constructor without arguments; when it is missing or the
        // constructor throws, instance stays null and the pending exception is described.
        if (constructor)
            instance = env->NewObject(mainClass, constructor);
        if (!instance) {
            env->ExceptionDescribe();
            return false;
        }
    }
    // InvokeMainClass passes the method it already found; every other caller passes null and the
    // lookup here matches the form.
    if (!method) {
        method = IsStatic(form) ? env->GetStaticMethodID(mainClass, "main", signature)
                                : env->GetMethodID(mainClass, "main", signature);
        if (!method) {
            env->ExceptionDescribe();
            return false;
        }
    }
    jobjectArray arguments = nullptr;
    if (TakesArguments(form)) {
        arguments = NewArgumentArray(launcher, launcher.arguments);
        if (!arguments) {
            env->ExceptionDescribe();
            return false;
        }
    }
    launcher.trace.Line(std::string("launch: main ") + MainFormText(form));

    if (IsStatic(form) && arguments)
        env->CallStaticVoidMethod(mainClass, method, arguments);
    else if (IsStatic(form))
        env->CallStaticVoidMethod(mainClass, method);
    else if (arguments)
        env->CallVoidMethod(instance, method, arguments);
    else
        env->CallVoidMethod(instance, method);
    // The one place where an exception out of main, whatever its form, is
    // seen: described, and the run's exit code decided from it.
    if (env->ExceptionOccurred()) {
        env->ExceptionDescribe();
        launcher.mainThrew = true;
    }

    // The result reflects only the detach: an exception out of main is reported through mainThrew,
    // not through a false return.
    return launcher.javaVm->DetachCurrentThread() == JNI_OK;
}

// True when the class has a main of another form than static
// main(String[]), which a newer runtime may run.
bool HasOtherMain(JNIEnv* env, jclass mainClass)
{
    // Checks static main(), then instance main(String[]), then instance main(); the first one
    // found ends the search.
    struct Form {
        bool isStatic;
        const char* signature;
    };
    for (const Form& form : {Form{true, "()V"}, Form{false, "([Ljava/lang/String;)V"},
                             Form{false, "()V"}}) {
        jmethodID method = form.isStatic ? env->GetStaticMethodID(mainClass, "main", form.signature)
                                         : env->GetMethodID(mainClass, "main", form.signature);
        if (method)
            return true;
        // A failed lookup leaves an exception pending, which must be cleared before the next JNI
        // call.
        if (env->ExceptionCheck())
            env->ExceptionClear();
    }
    return false;
}

// A class without static main(String[]): the class and form of main the
// runtime runs instead, when its release runs others (Java 25 and later;
// 21 to 24 with --enable-preview). Null after what a class without main
// gets otherwise: the exception of the failed lookup described, or, with
// none pending, the message.
jclass OtherMain(Launcher& launcher, jclass mainClass, MainForm& form)
{
    JNIEnv* env = launcher.jniEnv;
    // The exception left by InvokeMainClass's failed lookup of static main(String[]) is kept as a
    // reference and cleared, so the lookups below can run; it is thrown again when no other main
    // is chosen.
    jthrowable missing = env->ExceptionOccurred();
    if (missing)
        env->ExceptionClear();
    if (HasOtherMain(env, mainClass)) {
        LauncherHelper helper(env);
        // Both abilities are needed: without them the helper cannot choose a form, and the class
        // gets the report of a missing main.
        if (helper.CanLoadMain() && helper.KnowsMainForms()) {
            jclass chosen = nullptr;
            if (jstring what = RuntimeString(launcher, helper, launcher.mainClass)) {
                RefusalWatch watch(launcher, helper, Messages::kMainClassNotStarted,
                                   launcher.mainClass);
                chosen = helper.LoadMain(static_cast<int>(LaunchMode::Class), what);
            }
            if (chosen) {
                form = helper.ChosenForm();
                return chosen;
            }
            // Clears whatever the helper's attempt left, so that the exception described below is
            // the original lookup's.
            if (env->ExceptionCheck())
                env->ExceptionClear();
        }
    }
    // Example: a class with no main of any form and a pending lookup exception gets that exception
    // described; with none pending, kNoMainMethod is reported.
    if (missing) {
        env->Throw(missing);
        env->ExceptionDescribe();
    } else {
        ReportError(launcher.platform, Messages::kNoMainMethod, launcher.messageOwner);
    }
    return nullptr;
}

// A jar or a module: the runtime's helper finds the class, applies what
// the jar's manifest asks for, and checks the main method, as for java
// -jar and java -m.
bool InvokeProgramMain(Launcher& launcher, LauncherHelper& helper)
{
    JNIEnv* env = launcher.jniEnv;
    const Program& program = launcher.program;
    const std::string what = program.What(launcher.mainClass);
    // The failure message names a jar or a module after the launch mode.
    const char* notStarted = program.mode == LaunchMode::Jar ? Messages::kMainJarNotStarted
                                                             : Messages::kMainModuleNotStarted;
    jclass mainClass = nullptr;
    if (jstring whatString = RuntimeString(launcher, helper, what)) {
        RefusalWatch watch(launcher, helper, notStarted, what);
        mainClass = helper.LoadMain(static_cast<int>(program.mode), whatString);
    }
    if (!mainClass) {
        // Describes any exception from the helper before the launcher's own message, so both are
        // shown.
        if (env->ExceptionCheck())
            env->ExceptionDescribe();
        ReportErrorText(launcher.platform, launcher.messageOwner, notStarted, what);
        return false;
    }
    const MainForm form =
        helper.KnowsMainForms() ? helper.ChosenForm() : MainForm::StaticWithArguments;
    return CallMain(launcher, mainClass, form, nullptr);
}

}  // namespace

bool InvokeMainClass(Launcher& launcher)
{
    JNIEnv* env = launcher.jniEnv;
    Platform& platform = launcher.platform;

    if (launcher.program.mode != LaunchMode::Class) {
        LauncherHelper helper(env);
        // Without the helper the jar or module falls through to the direct lookup below, using
        // launcher.mainClass.
        if (helper.CanLoadMain())
            return InvokeProgramMain(launcher, helper);
        // A runtime without the helper: the class the jar or the module
        // names, as any other.
        launcher.trace.Line("launch: the runtime has no launcher helper: main class " +
                            launcher.mainClass + " looked up directly");
    }

    // The name goes through the platform encoding into a Java String and back out as modified
    // UTF-8, the form FindClass takes, so non-ASCII names in the system code page reach it intact.
    jstring className = NewPlatformString(launcher, launcher.mainClass);
    if (!className) {
        ReportErrorText(platform, launcher.messageOwner, Messages::kMainClassLoad,
                        launcher.mainClass);
        return false;
    }
    const char* utfName = env->GetStringUTFChars(className, nullptr);
    if (!utfName) {
        env->ExceptionDescribe();
        return false;
    }
    jclass mainClass = env->FindClass(utfName);
    if (!mainClass) {
        env->ExceptionDescribe();
        ReportErrorText(platform, launcher.messageOwner, Messages::kMainClassNotFound, utfName);
        // Released only after the message has used utfName.
        env->ReleaseStringUTFChars(className, utfName);
        return false;
    }
    env->ReleaseStringUTFChars(className, utfName);

    jmethodID mainMethod = env->GetStaticMethodID(mainClass, "main", "([Ljava/lang/String;)V");
    // The common case: the method found here is passed on, so CallMain does not look it up again.
    if (mainMethod)
        return CallMain(launcher, mainClass, MainForm::StaticWithArguments, mainMethod);
    MainForm form = MainForm::StaticWithArguments;
    jclass chosen = OtherMain(launcher, mainClass, form);
    // A null from OtherMain has already been reported there, so nothing more is reported here.
    return chosen && CallMain(launcher, chosen, form, nullptr);
}

void DestroyVm(Launcher& launcher)
{
    // javaVm is null when creation failed or never ran, and then there is nothing to destroy.
    if (launcher.javaVm)
        launcher.javaVm->DestroyJavaVM();
}
