/*
 * Turns the configured Forward To text into a JNI class name and a static method name, and
 * provides what delivers a forwarded start to that method: an attachment of the calling thread to
 * the VM, a probe of whether the VM is shutting down, and the lookup and call of the method. Find
 * keeps the class as a local reference, so Find, Invoke and Release must use the same attached
 * thread's env.
 */
#include "jvm/ForwardTo.h"

#include "jvm/VmHost.h"
#include "launcher/Chars.h"

bool ParseForwardTarget(const std::string& text, ForwardTarget& target)
{
    // ASCII bytes only are judged: a trail byte of a double-byte character
    // is never one of them, and a non-ASCII letter may begin a Java name.
    for (const char c : text) {
        if (static_cast<unsigned char>(c) <= ' ' || c == '/' || c == ';' || c == '[' ||
            c == '(' || c == ')' || c == '<' || c == '>' || c == 0x7f)
            return false;
    }
    const std::string::size_type dot = text.rfind('.');
    // The last dot splits the text: "com.example.Main.open" gives the class com/example/Main and
    // the method open; no dot, a leading dot or a trailing dot is refused.
    if (dot == std::string::npos || dot == 0 || dot + 1 == text.size())
        return false;
    const std::string className = text.substr(0, dot);
    if (className.front() == '.' || className.find("..") != std::string::npos)
        return false;
    target.text = text;
    target.className = ReplaceChar(className, '.', '/');
    target.method = text.substr(dot + 1);
    return true;
}

VmAttachment::VmAttachment(JavaVM* vm) : vm_(vm)
{
    JavaVMAttachArgs attach;
    attach.version = JNI_VERSION_1_2;
    attach.name = const_cast<char*>(kForwardThreadName);
    attach.group = nullptr;
    // On failure env_ stays null, so the destructor does not detach a thread that was never
    // attached.
    if (vm_->AttachCurrentThread(reinterpret_cast<void**>(&env_), &attach) != JNI_OK)
        env_ = nullptr;
}

VmAttachment::~VmAttachment()
{
    if (env_)
        vm_->DetachCurrentThread();
}

bool VmIsEnding(JNIEnv* env)
{
    // Each lookup runs only when the previous one succeeded, so the first failure leaves the rest
    // null and ending stays true.
    jclass threadClass = env->FindClass("java/lang/Thread");
    jclass runtimeClass = threadClass ? env->FindClass("java/lang/Runtime") : nullptr;
    jmethodID newThread = runtimeClass ? env->GetMethodID(threadClass, "<init>", "()V") : nullptr;
    jmethodID getRuntime =
        newThread ? env->GetStaticMethodID(runtimeClass, "getRuntime", "()Ljava/lang/Runtime;")
                  : nullptr;
    jmethodID add =
        getRuntime ? env->GetMethodID(runtimeClass, "addShutdownHook", "(Ljava/lang/Thread;)V")
                   : nullptr;
    jmethodID remove =
        add ? env->GetMethodID(runtimeClass, "removeShutdownHook", "(Ljava/lang/Thread;)Z")
            : nullptr;
    jobject hook = remove ? env->NewObject(threadClass, newThread) : nullptr;
    jobject runtime = hook ? env->CallStaticObjectMethod(runtimeClass, getRuntime) : nullptr;
    // Anything that fails on the way counts as ending: nothing is promised
    // that cannot be kept.
    bool ending = true;
    // Runtime throws IllegalStateException from addShutdownHook and removeShutdownHook once
    // shutdown has begun, so ending is false only when both calls return without an exception.
    if (runtime && !env->ExceptionCheck()) {
        env->CallVoidMethod(runtime, add, hook);
        if (!env->ExceptionCheck()) {
            env->CallBooleanMethod(runtime, remove, hook);
            ending = env->ExceptionCheck() == JNI_TRUE;
        }
    }
    // This also clears a pending exception from a failed lookup, so the caller gets an env with no
    // exception pending.
    env->ExceptionClear();
    // The thread may stay attached for many starts without returning to Java, so its local
    // references are freed here rather than left until it detaches.
    for (jobject local : {runtime, hook, static_cast<jobject>(runtimeClass),
                          static_cast<jobject>(threadClass)}) {
        if (local)
            env->DeleteLocalRef(local);
    }
    return ending;
}

bool ForwardMethod::Find(JNIEnv* env, const ForwardTarget& target)
{
    class_ = env->FindClass(target.className.c_str());
    method_ = class_ ? env->GetStaticMethodID(class_, target.method.c_str(), kForwardSignature)
                     : nullptr;
    if (method_)
        return true;
    // ExceptionDescribe prints the pending exception and clears it, and Release nulls both
    // members, so a failed Find leaves nothing to call.
    env->ExceptionDescribe();
    Release(env);
    return false;
}

void ForwardMethod::Release(JNIEnv* env)
{
    if (class_)
        env->DeleteLocalRef(class_);
    class_ = nullptr;
    method_ = nullptr;
}

ForwardMethod::Call ForwardMethod::Invoke(JNIEnv* env, const ForwardedStart& start) const
{
    Call call = Call::kNotMade;
    jobjectArray arguments = NewArgumentArray(env, start.arguments);
    jstring folder = arguments ? NewPlatformString(env, start.workingDirectory) : nullptr;
    if (!arguments || !folder) {
        env->ExceptionDescribe();
    } else {
        env->CallStaticVoidMethod(class_, method_, arguments, folder);
        // Describing a thrown exception also clears it, so the next start is invoked with no
        // exception pending.
        call = env->ExceptionCheck() ? Call::kThrew : Call::kReturned;
        if (call == Call::kThrew)
            env->ExceptionDescribe();
    }
    // Both strings are freed on every call, because one attached thread invokes the method once
    // for each forwarded start.
    if (folder)
        env->DeleteLocalRef(folder);
    if (arguments)
        env->DeleteLocalRef(arguments);
    return call;
}
