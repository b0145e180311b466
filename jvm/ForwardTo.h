#pragma once
#include <jni.h>

#include <string>
#include <vector>

#include "launcher/InstanceMessage.h"

class Trace;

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

// A start taken over from another process.
struct QueuedStart {
    unsigned long process = 0;  // the sender, 0 when unknown
    ForwardedStart start;
};

// Calls the target once per start, in order, on the calling thread, which
// is attached to the VM for the time of the calls (as a thread the VM waits
// for before it ends) and detached afterwards. The arguments and the
// working directory become Java strings as main's arguments do. An
// exception, of the lookup or of the method, is described as the VM
// describes an uncaught one, and the next start goes on. False when the
// thread could not be attached: nothing was delivered.
bool DeliverForwardedStarts(JavaVM* vm, const ForwardTarget& target,
                            const std::vector<QueuedStart>& starts, Trace& trace);
