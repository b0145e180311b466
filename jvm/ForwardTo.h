#pragma once
#include <jni.h>

#include <string>

#include "launcher/InstanceMessage.h"

// The static method that receives the starts forwarded to the first
// instance, "Forward To" in the configuration:
//   public static void NAME(String[] arguments, String workingDirectory)
struct ForwardTarget {
    std::string text;       // as configured: com.example.viewer.Main.open
    std::string className;  // as JNI names it: com/example/viewer/Main
    std::string method;     // open

    bool IsSet() const { return !method.empty(); }
};

constexpr const char* kForwardSignature = "([Ljava/lang/String;Ljava/lang/String;)V";
// The name the delivering thread has in the VM (and in the description of
// an exception the method throws).
constexpr const char* kForwardThreadName = "Forward To";

// A class and a method from the configured text: the part after the last
// '.' is the method, the part before it the class. False for a text that
// does not name both, or holds what no Java name holds (blanks, '/', ';',
// '[', '(', ')', '<', '>', an empty part between dots).
bool ParseForwardTarget(const std::string& text, ForwardTarget& target);

// The calling thread attached to the VM for the life of the object, named
// kForwardThreadName, not as a daemon: while it is attached, a VM that is
// asked to end at the end of main waits for it.
class VmAttachment {
public:
    explicit VmAttachment(JavaVM* vm);
    ~VmAttachment();
    VmAttachment(const VmAttachment&) = delete;
    VmAttachment& operator=(const VmAttachment&) = delete;

    // Null when the thread could not be attached (the VM has ended).
    JNIEnv* Env() const { return env_; }

private:
    JavaVM* vm_;
    JNIEnv* env_ = nullptr;
};

// True once the VM has begun to end (System.exit, or the last of the
// program's threads ended): its Runtime then refuses a shutdown hook. A
// hook is added and taken away again to ask.
bool VmIsEnding(JNIEnv* env);

// The target's class and method, looked up as the application's classes
// are (the system class loader on a thread the launcher attached).
class ForwardMethod {
public:
    // False, with the exception described, when there is none.
    bool Find(JNIEnv* env, const ForwardTarget& target);
    void Release(JNIEnv* env);

    enum class Call { kReturned, kThrew, kNotMade };
    // One call with a start, its strings made as main's arguments are; an
    // exception the method throws is described as the VM describes an
    // uncaught one. kNotMade: the strings could not be made (described).
    Call Invoke(JNIEnv* env, const ForwardedStart& start) const;

private:
    jclass class_ = nullptr;
    jmethodID method_ = nullptr;
};
