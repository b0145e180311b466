/*
 * Looks up sun.launcher.LauncherHelper and its members once, in the constructor, through Cleared,
 * so a missing member stays null with no exception left pending. The Can and Knows queries then
 * tell which calls may be made. LoadMain has the runtime validate and load the main class, after
 * which ChosenForm reads which main it settled on, from either the two static fields or
 * getMainType. PlatformString builds a String from raw bytes through the helper.
 */
#include "jvm/LauncherHelper.h"

namespace {

constexpr const char* kHelperClass = "sun/launcher/LauncherHelper";

// What a lookup leaves behind when the member is not there.
template <typename T>
T Cleared(JNIEnv* env, T found)
{
    // An exception is cleared only when the lookup returned null, so a member that is absent does
    // not spoil the next lookup.
    if (!found && env->ExceptionCheck())
        env->ExceptionClear();
    return found;
}

}  // namespace

const char* MainFormText(MainForm form)
{
    switch (form) {
    case MainForm::StaticWithoutArguments:
        return "static main()";
    case MainForm::InstanceWithArguments:
        return "instance main(String[])";
    case MainForm::InstanceWithoutArguments:
        return "instance main()";
    case MainForm::StaticWithArguments:
        // This falls through to the shared return, which also answers any value outside the four
        // listed.
        break;
    }
    return "static main(String[])";
}

LauncherHelper::LauncherHelper(JNIEnv* env) : env_(env)
{
    helper_ = Cleared(env, env->FindClass(kHelperClass));
    // Without the class, every member stays null and each Can and Knows query answers false.
    if (!helper_)
        return;
    checkAndLoadMain_ = Cleared(env, env->GetStaticMethodID(helper_, "checkAndLoadMain",
                                                            "(ZILjava/lang/String;)Ljava/lang/Class;"));
    makePlatformString_ = Cleared(
        env, env->GetStaticMethodID(helper_, "makePlatformString", "(Z[B)Ljava/lang/String;"));
    isStaticMain_ = Cleared(env, env->GetStaticFieldID(helper_, "isStaticMain", "Z"));
    noArgMain_ = Cleared(env, env->GetStaticFieldID(helper_, "noArgMain", "Z"));
    // Both fields are dropped when either is missing, so no form is read from one field alone;
    // getMainType is looked up only then.
    if (!isStaticMain_ || !noArgMain_) {
        isStaticMain_ = nullptr;
        noArgMain_ = nullptr;
        getMainType_ = Cleared(env, env->GetStaticMethodID(helper_, "getMainType", "()I"));
    }
}

bool LauncherHelper::KnowsMainForms() const
{
    return (isStaticMain_ && noArgMain_) || getMainType_;
}

jclass LauncherHelper::LoadMain(int mode, jstring what)
{
    return static_cast<jclass>(
        env_->CallStaticObjectMethod(helper_, checkAndLoadMain_, JNI_TRUE, mode, what));
}

MainForm LauncherHelper::ChosenForm()
{
    bool isStatic = true;
    bool noArguments = false;
    if (isStaticMain_ && noArgMain_) {
        isStatic = env_->GetStaticBooleanField(helper_, isStaticMain_) == JNI_TRUE;
        noArguments = env_->GetStaticBooleanField(helper_, noArgMain_) == JNI_TRUE;
    } else if (getMainType_) {
        const jint type = env_->CallStaticIntMethod(helper_, getMainType_);
        // When getMainType throws, the exception is cleared and the defaults give static
        // main(String[]).
        if (env_->ExceptionCheck()) {
            env_->ExceptionClear();
        } else {
            // For example, type 3 sets noArguments and clears isStatic, giving
            // InstanceWithoutArguments; type 0 gives StaticWithArguments.
            noArguments = (type & 1) != 0;
            isStatic = (type & 2) == 0;
        }
    }
    if (isStatic)
        return noArguments ? MainForm::StaticWithoutArguments : MainForm::StaticWithArguments;
    return noArguments ? MainForm::InstanceWithoutArguments : MainForm::InstanceWithArguments;
}

jstring LauncherHelper::PlatformString(const std::string& text)
{
    const jsize length = static_cast<jsize>(text.size());
    jbyteArray bytes = env_->NewByteArray(length);
    if (!bytes)
        return nullptr;
    env_->SetByteArrayRegion(bytes, 0, length, reinterpret_cast<const jbyte*>(text.data()));
    jstring result = nullptr;
    // The helper is called only when the copy raised no exception; either way the byte array is
    // freed before returning.
    if (!env_->ExceptionCheck())
        result = static_cast<jstring>(
            env_->CallStaticObjectMethod(helper_, makePlatformString_, JNI_TRUE, bytes));
    env_->DeleteLocalRef(bytes);
    return result;
}
