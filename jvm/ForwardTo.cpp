#include "jvm/ForwardTo.h"

#include "jvm/VmHost.h"
#include "launcher/Chars.h"
#include "launcher/Trace.h"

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

namespace {

std::string FromProcess(unsigned long process)
{
    return process ? " from process " + std::to_string(process) : std::string();
}

// One call of the method; the exception it throws is described.
void CallForward(JNIEnv* env, jclass cls, jmethodID method, const QueuedStart& queued,
                 const ForwardTarget& target, Trace& trace)
{
    const std::string from = FromProcess(queued.process);
    jobjectArray arguments = NewArgumentArray(env, queued.start.arguments);
    jstring folder = arguments ? NewPlatformString(env, queued.start.workingDirectory) : nullptr;
    if (!arguments || !folder) {
        env->ExceptionDescribe();
        trace.Line("instance: not delivered: the start" + from + " (its strings could not be made)");
    } else {
        env->CallStaticVoidMethod(cls, method, arguments, folder);
        if (env->ExceptionCheck()) {
            env->ExceptionDescribe();
            trace.Line("instance: " + target.text + " threw an exception for the start" + from);
        } else {
            trace.Line("instance: delivered the start" + from + " to " + target.text);
        }
    }
    if (folder)
        env->DeleteLocalRef(folder);
    if (arguments)
        env->DeleteLocalRef(arguments);
}

}  // namespace

bool DeliverForwardedStarts(JavaVM* vm, const ForwardTarget& target,
                            const std::vector<QueuedStart>& starts, Trace& trace)
{
    // Not as a daemon: a VM that is asked to end waits until the calls are
    // done instead of stopping them halfway.
    JNIEnv* env = nullptr;
    JavaVMAttachArgs attach;
    attach.version = JNI_VERSION_1_2;
    attach.name = const_cast<char*>(kForwardThreadName);
    attach.group = nullptr;
    if (vm->AttachCurrentThread(reinterpret_cast<void**>(&env), &attach) != JNI_OK || !env) {
        trace.Line("instance: not delivered: " + std::to_string(starts.size()) +
                   " start(s), the thread could not be attached to the VM");
        return false;
    }

    // Looked up for each batch: the class's loader is the application's, as
    // for main (the system class loader, the one FindClass uses on a thread
    // that the launcher attached).
    jclass cls = env->FindClass(target.className.c_str());
    jmethodID method =
        cls ? env->GetStaticMethodID(cls, target.method.c_str(), kForwardSignature) : nullptr;
    if (!method) {
        env->ExceptionDescribe();
        trace.Line("instance: not delivered: " + std::to_string(starts.size()) +
                   " start(s), no method " + target.text + kForwardSignature);
    } else {
        for (const QueuedStart& queued : starts)
            CallForward(env, cls, method, queued, target, trace);
    }
    if (cls)
        env->DeleteLocalRef(cls);
    vm->DetachCurrentThread();
    return true;
}
