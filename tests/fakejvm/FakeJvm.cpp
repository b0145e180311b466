/*
 * A fake Java VM for testing a launcher. It implements the JNI invocation functions and the subset
 * of JNIEnv functions the launcher uses, over an in-memory heap. Each call is recorded as a text
 * event, a caller that breaks JNI rules is flagged with a "misuse" event, and a configured step
 * can be made to fail on demand. All state lives in one Vm, reached through TheVm and guarded by
 * one recursive mutex, and Reset replaces it with fresh settings. CreateJavaVM must come first: it
 * reads the options, builds the function tables and attaches the calling thread as "main". Tests
 * read the outcome through Events and CurrentCounts.
 */
#include "FakeJvm.h"

#include "HexBytes.h"

#include <algorithm>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

namespace fakejvm {
namespace {

// A Java object of the fake heap. Only the kinds the launcher deals in.
struct Object {
    // The kind decides which other fields hold data: bytes for String and ByteArray, elements for
    // ObjectArray, and only name for the other kinds.
    enum Kind { Class, String, ByteArray, ObjectArray, Throwable, Instance, PrintStream } kind;
    // A class's name; a throwable's or an instance's class; a print
    // stream's file ("" for the process's standard error).
    std::string name;
    std::vector<unsigned char> bytes; // contents of a string or byte array
    std::vector<Object*> elements;    // contents of an object array
    // Set by SetObjectArrayElement. LeakedRefs counts an undeleted local reference to such a
    // string as a leak.
    bool storedInArray = false;       // a string that became an array element
};

// A local reference: a handle of its own, so that a deleted one is noticed
// when it is used again.
struct Ref {
    // The object is owned by Vm::heap, not by the reference, and several Refs may point at one
    // object.
    Object* object;
    // Set by DeleteLocalRef. The Ref itself stays in Vm::refs, so a later use is caught by Deref
    // instead of reading freed memory.
    bool deleted = false;
};

// A jmethodID is the address of one of these, owned by Vm::methods. Each lookup makes a new one,
// so two IDs for the same method are different pointers.
struct Method {
    // The class object the method was looked up on. The call functions compare it by pointer with
    // the class or receiver they are given.
    Object* owner;
    std::string name;
    // A JNI descriptor. The call functions use it to decide how many variadic arguments to pull.
    std::string signature;
    bool isStatic;
};

// "<init>" serves as the name of every constructor the fake knows, not only String's.
const char* const kStringClass = "java/lang/String";
const char* const kStringInit = "<init>";
// String(byte[]), the only String constructor LookUpMethod accepts.
const char* const kStringInitSignature = "([B)V";
// A receiver of forwarded starts takes (String[] arguments, String working directory). Any static
// method with this signature is accepted, whatever its name.
const char* const kForwardSignature = "([Ljava/lang/String;Ljava/lang/String;)V";
const char* const kThreadClass = "java/lang/Thread";
const char* const kRuntimeClass = "java/lang/Runtime";
// The runtime's classes the launcher asks about its main.
const char* const kHelperClass = "sun/launcher/LauncherHelper";
const char* const kSystemClass = "java/lang/System";
const char* const kPrintStreamClass = "java/io/PrintStream";
// The two main signatures: with a String[] and with no arguments. The no-argument one is also the
// signature of an instance main's constructor.
const char* const kArgumentsSignature = "([Ljava/lang/String;)V";
const char* const kNoArgumentsSignature = "()V";

// A static field of the runtime's classes.
struct Field {
    // Stored by name rather than as an Object, because the field getters compare names only.
    std::string owner;
    std::string name;
};

// The few methods of the JDK's own classes the fake has: a Thread made to
// be a shutdown hook, and the Runtime's hook registry.
bool IsJdkMethod(const Object* owner, const char* name, const char* sig, bool isStatic)
{
    // Each entry must match owner, name, signature and staticness together.
    const struct {
        const char* owner;
        const char* name;
        const char* sig;
        bool isStatic;
    } methods[] = {
        {kThreadClass, "<init>", "()V", false},
        {kRuntimeClass, "getRuntime", "()Ljava/lang/Runtime;", true},
        {kRuntimeClass, "addShutdownHook", "(Ljava/lang/Thread;)V", false},
        {kRuntimeClass, "removeShutdownHook", "(Ljava/lang/Thread;)Z", false},
    };
    // For example, getRuntime looked up through GetMethodID (so not static) matches no entry and
    // falls through to the later checks.
    for (const auto& m : methods) {
        if (owner->name == m.owner && std::strcmp(name, m.name) == 0 &&
            std::strcmp(sig, m.sig) == 0 && isStatic == m.isStatic)
            return true;
    }
    return false;
}

// One fake VM's whole state. TheVm makes it on first use and Reset replaces it; every member is
// reached with the fake's lock held.
struct Vm {
    Settings settings;
    // Every recorded line, in order. Events returns a copy of it.
    std::vector<std::string> events;
    // Owns every object. Nothing is freed before Reset, so raw Object pointers held anywhere stay
    // valid for the Vm's life.
    std::vector<std::unique_ptr<Object>> heap;
    // Every local reference ever made, deleted ones included, so a jobject stays a readable Ref
    // until Reset.
    std::vector<std::unique_ptr<Ref>> refs;
    std::vector<std::unique_ptr<Method>> methods;
    // Each string is held by pointer, so growing the vector does not move chars already handed
    // out. A released buffer is reset to null in place.
    std::vector<std::unique_ptr<std::string>> utfBuffers;
    // For each step name, how many times Fails has been asked about it. Counts start at 1 and
    // advance whether or not that step is the failing one.
    std::vector<std::pair<std::string, int>> occurrences;
    // Per thread, as in a real VM: the exception pending on it, and whether
    // it is attached (true: as a daemon) under which name.
    std::map<std::thread::id, Object*> pending;
    // A thread missing from the map is detached. The bool is true for a daemon.
    std::map<std::thread::id, bool> attached;
    // The names ExceptionDescribe prints. Entries are not removed on detach.
    std::map<std::thread::id, std::string> threadNames;
    // Set only by a successful CreateJavaVM.
    bool created = false;
    // Set by every DestroyJavaVM call, even one recorded as misuse.
    bool destroyed = false;
    // DestroyJavaVM no longer waits for other threads: the VM is ending, and
    // Runtime refuses shutdown hooks (IllegalStateException).
    bool ending = false;
    // The one Runtime instance, made by the first getRuntime call. RuntimeMethod checks receivers
    // against it by pointer.
    Object* runtime = nullptr;
    // Registered hook threads. Any still here at DestroyJavaVM are reported as misuse.
    std::vector<Object*> shutdownHooks;
    // Set once any String[] is made and kept until Reset. From then on, NewString numbers each
    // string for the "argstring" failure.
    bool argumentArrayMade = false;
    // The count of strings made since the first String[], starting at 1.
    int argumentStrings = 0;
    Counts counts;
    // From the options: where to write an archive or a class list, what to
    // dump, and the hooks.
    std::string archivePath;
    std::string classListPath;
    std::string sharedClassList;
    std::string sharedArchive;
    // Set by -Xshare:dump. CreateJavaVM then records a dump and calls the exit function.
    bool dump = false;
    // Taken from the extraInfo of the "exit" and "abort" options, in the way JNI passes such
    // hooks.
    void(JNICALL* exitHook)(jint) = nullptr;
    void(JNICALL* abortHook)() = nullptr;
    // Owns every jfieldID handed out, one per successful GetStaticFieldID call.
    std::vector<std::unique_ptr<Field>> fields;
    // System.err: the process's own until System.setErr.
    Object* err = nullptr;
};

// Deleted and remade only by Reset.
Vm* g_vm = nullptr;
// These hooks are process-wide and outlive Reset; only their Set functions change them.
EventSink g_sink = nullptr;
MainAction g_mainAction = nullptr;
// By default a fake System.exit really ends the process. A test that replaces it gets control back
// after the exit call.
ExitFunction g_exit = &std::exit;
MainHook g_mainHook = nullptr;

// Appends in binary mode. A file that cannot be opened is skipped without any event.
void AppendToFile(const std::string& path, const std::string& text)
{
    if (std::FILE* file = std::fopen(path.c_str(), "ab")) {
        std::fwrite(text.data(), 1, text.size(), file);
        std::fclose(file);
    }
}
// Where Refuse writes once System.err has been set to a stream on a file.
FileWriter g_fileWriter = &AppendToFile;

// One lock for the whole fake: a launcher may call it from several threads
// (main's, and one attached to deliver forwarded starts), as a real VM is.
// Held for each call, and given up where a real VM would let other threads
// run: while main waits, and while DestroyJavaVM waits for other threads.
std::recursive_mutex& Mutex()
{
    // A function-local static, so it exists before any use. It is recursive because an entry point
    // holds it through Enter and takes it again in Record and its helpers.
    static std::recursive_mutex mutex;
    return mutex;
}
using Guard = std::unique_lock<std::recursive_mutex>;

// A Vm with default Settings is made if none exists yet, so calls before any Reset still work.
Vm& TheVm()
{
    if (!g_vm)
        g_vm = new Vm();
    return *g_vm;
}

// Takes the lock itself, so it can be called outside any JNI entry, as GetDefaultJavaVMInitArgs
// does. The sink is called with the lock held.
void Record(const std::string& line)
{
    Guard guard(Mutex());
    TheVm().events.push_back(line);
    if (g_sink)
        g_sink(line);
}

// Misuse only records a "misuse" line. The calling function then decides on its own how to carry
// on.
void Misuse(const std::string& what)
{
    Record("misuse " + what);
}

// True when the configured failure hits this occurrence of step.
bool Fails(const char* step)
{
    // A count of zero after the search means the step was never asked about before.
    Vm& vm = TheVm();
    int count = 0;
    // Only the first entry with that name exists, because new entries are added only when none is
    // found.
    for (auto& item : vm.occurrences) {
        if (item.first == step) {
            count = ++item.second;
            break;
        }
    }
    if (count == 0) {
        vm.occurrences.emplace_back(step, 1);
        count = 1;
    }
    // Example with failStep "attach" and failAt 2: the first Attach counts 1 and passes, the
    // second counts 2 and fails, and the third counts 3 and passes. With failAt 0, every
    // occurrence fails.
    if (vm.settings.failStep != step)
        return false;
    return vm.settings.failAt == 0 || vm.settings.failAt == count;
}

// The heap owns the object. The returned pointer stays valid until Reset.
Object* NewHeapObject(Object::Kind kind, const std::string& name)
{
    Vm& vm = TheVm();
    vm.heap.push_back(std::unique_ptr<Object>(new Object{kind, name, {}, {}, false}));
    return vm.heap.back().get();
}

// Each call makes a new Ref, even for the same object, so every reference is deleted on its own.
// The jobject handed out is the Ref's address.
jobject NewLocalRef(Object* object)
{
    Vm& vm = TheVm();
    vm.refs.push_back(std::unique_ptr<Ref>(new Ref{object, false}));
    ++vm.counts.localRefsCreated;
    return reinterpret_cast<jobject>(vm.refs.back().get());
}

// The object behind a reference, or null for a null or deleted one.
Object* Deref(jobject reference, const char* function)
{
    // A null reference is not misuse; each caller handles null itself.
    if (!reference)
        return nullptr;
    Ref* ref = reinterpret_cast<Ref*>(reference);
    // A deleted reference gives null after the misuse is recorded, so the caller takes its own
    // null path.
    if (ref->deleted) {
        Misuse(std::string(function) + " deleted reference");
        return nullptr;
    }
    return ref->object;
}

// The exception pending on the calling thread, null when none.
Object*& Pending()
{
    // operator[] inserts a null entry the first time a thread asks. The reference lets callers set
    // or clear the exception in place.
    return TheVm().pending[std::this_thread::get_id()];
}

bool IsAttached()
{
    Vm& vm = TheVm();
    return vm.attached.count(std::this_thread::get_id()) != 0;
}

// Replaces any exception already pending on this thread with a new throwable of that class.
void Throw(const std::string& throwableClass)
{
    Pending() = NewHeapObject(Object::Throwable, throwableClass);
}

// Checks made on entry to every JNIEnv function: the calling thread must be
// attached, and only a few functions may be called with an exception
// pending. Holds the fake's lock for the call.
[[nodiscard]] Guard Enter(const char* function, bool allowedWithException = false)
{
    // Both checks only record misuse; the call still goes ahead. The lock is moved out to the
    // caller and held until its function returns, which [[nodiscard]] enforces.
    Guard guard(Mutex());
    if (!IsAttached())
        Misuse(std::string(function) + " on a detached thread");
    if (Pending() && !allowedWithException)
        Misuse(std::string(function) + " with an exception pending");
    return guard;
}

// A linear search keeps one Object per class name. Repeated FindClass calls give different
// references to the same class object, and method and call checks compare that object by pointer.
Object* FindOrMakeClass(const std::string& name)
{
    for (auto& object : TheVm().heap) {
        if (object->kind == Object::Class && object->name == name)
            return object.get();
    }
    return NewHeapObject(Object::Class, name);
}

// --- JNIEnv -----------------------------------------------------------------

jint JNICALL GetVersion(JNIEnv*)
{
    // Answers 1.2 whatever version the VM was created with.
    const Guard guard = Enter("GetVersion");
    return JNI_VERSION_1_2;
}

// The lookup is recorded before any check, so failed lookups appear in the events too.
jclass JNICALL FindClass(JNIEnv*, const char* name)
{
    const Guard guard = Enter("FindClass");
    Record(std::string("findclass ") + (name ? name : "(null)"));
    const std::string className = name ? name : "";
    const bool isString = className == kStringClass;
    const bool isRuntime = className == kHelperClass || className == kSystemClass ||
                           className == kPrintStreamClass;
    // JNI takes slash-separated names, so a dotted, empty or null name is never found.
    bool missing = className.empty() || className.find('.') != std::string::npos;
    // String fails under "stringclass", and other classes under "findclass". The helper, System
    // and PrintStream are never failed this way and do not advance the "findclass" count; Thread
    // and Runtime do.
    if (isString ? Fails("stringclass") : (!isRuntime && Fails("findclass")))
        missing = true;
    // Helper "none" makes the launcher helper class absent, as in a runtime without it.
    if (className == kHelperClass && TheVm().settings.helper == "none")
        missing = true;
    if (missing) {
        Throw("java/lang/NoClassDefFoundError");
        return nullptr;
    }
    return static_cast<jclass>(NewLocalRef(FindOrMakeClass(className)));
}

// True when the fake's classes have that method: the launcher helper's,
// System's and PrintStream's the launcher uses, and an application class's
// main of the configured kind, with the constructor an instance main needs.
bool MethodExists(const std::string& owner, const std::string& name, const std::string& sig,
                  bool isStatic)
{
    // The first three owners have fixed methods. Any other class is an application class whose
    // main shape comes from settings.mainKind.
    const Settings& settings = TheVm().settings;
    if (owner == kHelperClass) {
        if (!isStatic)
            return false;
        if (name == "checkAndLoadMain")
            return sig == "(ZILjava/lang/String;)Ljava/lang/Class;";
        if (name == "makePlatformString")
            return sig == "(Z[B)Ljava/lang/String;";
        if (name == "getMainType")
            return sig == "()I" && settings.helper == "maintype";
        return false;
    }
    if (owner == kSystemClass) {
        return isStatic && ((name == "setErr" && sig == "(Ljava/io/PrintStream;)V") ||
                            (name == "getProperty" &&
                             sig == "(Ljava/lang/String;)Ljava/lang/String;"));
    }
    if (owner == kPrintStreamClass) {
        return !isStatic && ((name == kStringInit && sig == "(Ljava/lang/String;Ljava/lang/String;)V") ||
                             (name == "close" && sig == "()V"));
    }
    const std::string& kind = settings.mainKind;
    // Example with mainKind "instance-noargs": instance and noArguments are both true, so only a
    // non-static main "()V" and a non-static "<init>()V" exist. With "static", only a static main
    // taking a String[] exists.
    const bool instance = kind.compare(0, 8, "instance") == 0;
    // Requires more than seven characters, so the suffix comparison always starts inside the
    // string.
    const bool noArguments = kind.size() > 7 && kind.compare(kind.size() - 7, 7, "-noargs") == 0;
    if (name == kStringInit)
        return !isStatic && instance && sig == kNoArgumentsSignature;
    // isStatic != instance: a static kind wants a static main, and an instance kind a non-static
    // one.
    return name == "main" && isStatic != instance &&
           sig == (noArguments ? kNoArgumentsSignature : kArgumentsSignature);
}

// Checks run in a fixed order: String's constructor, the failure steps of a static main, the JDK's
// methods, forward receivers, and finally MethodExists. Each success makes a new Method.
jmethodID LookUpMethod(const char* function, jclass clazz, const char* name, const char* sig,
                       bool isStatic)
{
    const Guard guard = Enter(function);
    Record(std::string("method ") + (name ? name : "(null)") + " " + (sig ? sig : "(null)"));
    Object* owner = Deref(clazz, function);
    // A null name or signature is flagged with the same message as a missing class.
    if (!owner || owner->kind != Object::Class || !name || !sig) {
        Misuse(std::string(function) + " without a class");
        return nullptr;
    }
    const bool isStringInit =
        !isStatic && owner->name == kStringClass && std::strcmp(name, kStringInit) == 0;
    if (isStringInit) {
        if (std::strcmp(sig, kStringInitSignature) != 0 || Fails("stringinit")) {
            Throw("java/lang/NoSuchMethodError");
            return nullptr;
        }
    } else if (isStatic && std::strcmp(name, "main") == 0 &&
               std::strcmp(sig, kArgumentsSignature) == 0 &&
               TheVm().settings.mainKind == "static") {
        if (Fails("nomain"))
            return nullptr;
        if (Fails("nomain_exception")) {
            Throw("java/lang/NoSuchMethodError");
            return nullptr;
        }
    } else if (IsJdkMethod(owner, name, sig, isStatic)) {
        // Found.
    } else if (isStatic && std::strcmp(sig, kForwardSignature) == 0) {
        // Any static method of that signature: the receiver of forwarded
        // starts, whatever its name.
        if (Fails("noforward")) {
            Throw("java/lang/NoSuchMethodError");
            return nullptr;
        }
    } else if (!MethodExists(owner->name, name, sig, isStatic)) {
        // Nothing else exists in the fake's classes.
        Throw("java/lang/NoSuchMethodError");
        return nullptr;
    }
    // Reached by every successful branch.
    Vm& vm = TheVm();
    vm.methods.push_back(std::unique_ptr<Method>(new Method{owner, name, sig, isStatic}));
    return reinterpret_cast<jmethodID>(vm.methods.back().get());
}

jmethodID JNICALL GetMethodID(JNIEnv*, jclass clazz, const char* name, const char* sig)
{
    return LookUpMethod("GetMethodID", clazz, name, sig, false);
}

jmethodID JNICALL GetStaticMethodID(JNIEnv*, jclass clazz, const char* name, const char* sig)
{
    return LookUpMethod("GetStaticMethodID", clazz, name, sig, true);
}

// A negative length throws before the failure step is asked about, so "newbytearray" does not
// count that call.
jbyteArray JNICALL NewByteArray(JNIEnv*, jsize length)
{
    const Guard guard = Enter("NewByteArray");
    if (length < 0) {
        Throw("java/lang/NegativeArraySizeException");
        return nullptr;
    }
    if (Fails("newbytearray")) {
        Throw("java/lang/OutOfMemoryError");
        return nullptr;
    }
    Object* array = NewHeapObject(Object::ByteArray, "[B");
    // A new array is zero-filled, as in Java.
    array->bytes.assign(static_cast<std::size_t>(length), 0);
    return static_cast<jbyteArray>(NewLocalRef(array));
}

void JNICALL SetByteArrayRegion(JNIEnv*, jbyteArray array, jsize start, jsize length,
                                const jbyte* buffer)
{
    const Guard guard = Enter("SetByteArrayRegion");
    Object* target = Deref(array, "SetByteArrayRegion");
    if (!target || target->kind != Object::ByteArray) {
        Misuse("SetByteArrayRegion without a byte array");
        return;
    }
    // Both values are checked non-negative before the unsigned sum. For example, start 3 and
    // length 2 on a 4-byte array gives 5 > 4, so the exception is thrown.
    if (start < 0 || length < 0 ||
        static_cast<std::size_t>(start) + static_cast<std::size_t>(length) > target->bytes.size()) {
        Throw("java/lang/ArrayIndexOutOfBoundsException");
        return;
    }
    // Skipping the copy for a zero length lets a null buffer pass with length 0.
    if (length > 0)
        std::memcpy(target->bytes.data() + start, buffer, static_cast<std::size_t>(length));
    // Under "newobject_exception" the bytes are still copied, but ArrayStoreException is left
    // pending. The count advances on each SetByteArrayRegion call.
    if (Fails("newobject_exception"))
        Throw("java/lang/ArrayStoreException");
}

// Java's String(byte[]): the bytes are copied as they are, with no decoding.
jobject NewString(jobject bytes)
{
    Object* source = Deref(bytes, "NewObject");
    if (!source || source->kind != Object::ByteArray) {
        Throw("java/lang/NullPointerException");
        return nullptr;
    }
    Vm& vm = TheVm();
    // Asked on every string, so the "newobject" count advances even when "argstring" is what
    // fails.
    bool fails = Fails("newobject");
    // Example with "argstring:2": the second string made after the first String[] fails with
    // OutOfMemoryError. With failAt 0, every such string fails.
    if (vm.argumentArrayMade) {
        ++vm.argumentStrings;
        if (vm.settings.failStep == "argstring" &&
            (vm.settings.failAt == 0 || vm.settings.failAt == vm.argumentStrings))
            fails = true;
    }
    if (fails) {
        Throw("java/lang/OutOfMemoryError");
        return nullptr;
    }
    Object* text = NewHeapObject(Object::String, kStringClass);
    text->bytes = source->bytes;
    return NewLocalRef(text);
}

// Gives an empty string for a null, deleted or non-String reference, so callers cannot tell an
// empty string from a missing one.
std::string BytesOf(jobject reference, const char* function)
{
    Object* object = Deref(reference, function);
    if (!object || object->kind != Object::String)
        return std::string();
    return std::string(object->bytes.begin(), object->bytes.end());
}

// A constructor call: a String from bytes, an instance of an application
// class for its main, a PrintStream on a file. first and second: its
// arguments, as many as it takes.
jobject NewObjectFrom(jclass clazz, jmethodID methodID, jobject first, jobject second)
{
    // A String, PrintStream or application instance, chosen by the class's name. The Method must
    // be a constructor looked up on this very class object.
    const Guard guard = Enter("NewObject");
    Object* owner = Deref(clazz, "NewObject");
    Method* method = reinterpret_cast<Method*>(methodID);
    if (!owner || !method || method->owner != owner || method->name != kStringInit) {
        Misuse("NewObject with a constructor of another class");
        return nullptr;
    }
    if (owner->name == kStringClass)
        return NewString(first);
    // Both String arguments go into the event. The first names the file the stream's name will
    // hold.
    if (owner->name == kPrintStreamClass) {
        const std::string path = BytesOf(first, "NewObject");
        Record("printstream " + path + " " + BytesOf(second, "NewObject"));
        return NewLocalRef(NewHeapObject(Object::PrintStream, path));
    }
    Record("new " + owner->name);
    return NewLocalRef(NewHeapObject(Object::Instance, owner->name));
}

// The number of arguments a constructor takes.
int ConstructorArguments(jmethodID methodID)
{
    // Example: String's "([B)V" takes 1, PrintStream's constructor 2, and "()V" 0. The variadic
    // callers rely on this count to pull exactly that many arguments.
    const Method* method = reinterpret_cast<const Method*>(methodID);
    if (!method || method->signature == kNoArgumentsSignature)
        return 0;
    return method->owner->name == kPrintStreamClass ? 2 : 1;
}

// new Thread(): the fake's only other constructor.
bool IsThreadConstructor(jmethodID methodID)
{
    // Tested first, because a Thread constructor takes no arguments and is not handled by
    // NewObjectFrom.
    const Method* method = reinterpret_cast<const Method*>(methodID);
    return method && method->owner->name == kThreadClass && method->name == kStringInit;
}

// The Thread is a plain Instance named by its class. ChangeHooks later accepts it as a hook by
// that name.
jobject NewThread(jclass clazz, jmethodID methodID)
{
    const Guard guard = Enter("NewObject");
    Object* owner = Deref(clazz, "NewObject");
    if (!owner || reinterpret_cast<Method*>(methodID)->owner != owner) {
        Misuse("NewObject with a constructor of another class");
        return nullptr;
    }
    return NewLocalRef(NewHeapObject(Object::Instance, kThreadClass));
}

// Arguments are pulled here, before any lock is taken, and passed on as plain values.
jobject JNICALL NewObjectV(JNIEnv*, jclass clazz, jmethodID methodID, va_list args)
{
    if (IsThreadConstructor(methodID))
        return NewThread(clazz, methodID);
    const int count = ConstructorArguments(methodID);
    jobject first = count > 0 ? va_arg(args, jobject) : nullptr;
    jobject second = count > 1 ? va_arg(args, jobject) : nullptr;
    return NewObjectFrom(clazz, methodID, first, second);
}

jobject JNICALL NewObject(JNIEnv* env, jclass clazz, jmethodID methodID, ...)
{
    va_list args;
    va_start(args, methodID);
    jobject made = NewObjectV(env, clazz, methodID, args);
    va_end(args);
    return made;
}

// A null argument array is read as null arguments.
jobject JNICALL NewObjectA(JNIEnv*, jclass clazz, jmethodID methodID, const jvalue* args)
{
    if (IsThreadConstructor(methodID))
        return NewThread(clazz, methodID);
    const int count = ConstructorArguments(methodID);
    return NewObjectFrom(clazz, methodID, count > 0 && args ? args[0].l : nullptr,
                         count > 1 && args ? args[1].l : nullptr);
}

// --- Runtime's shutdown hooks: refused once the VM is ending ------------------

// The method of a call on an object, checked against the object's class.
Method* RuntimeMethod(jobject object, jmethodID methodID, const char* function)
{
    // Only the single Runtime made by getRuntime is accepted, compared by pointer, and only with a
    // Runtime method.
    Object* target = Deref(object, function);
    Method* method = reinterpret_cast<Method*>(methodID);
    if (!target || !method || target != TheVm().runtime || method->owner->name != kRuntimeClass) {
        Misuse(std::string(function) + " on something other than the Runtime");
        return nullptr;
    }
    return method;
}

// Declared here for CallStaticObjectMethodV; its body is further down.
jobject CallHelperOrSystem(Guard& guard, Method* method, va_list args);

// getRuntime is answered here. Any other static object method goes to CallHelperOrSystem with the
// same lock.
jobject JNICALL CallStaticObjectMethodV(JNIEnv*, jclass clazz, jmethodID methodID, va_list args)
{
    Guard guard = Enter("CallStaticObjectMethod");
    Method* method = reinterpret_cast<Method*>(methodID);
    if (!method || method->owner != Deref(clazz, "CallStaticObjectMethod") || !method->isStatic) {
        Misuse("CallStaticObjectMethod of a method the fake does not have");
        return nullptr;
    }
    if (method->name != "getRuntime")
        return CallHelperOrSystem(guard, method, args);
    Vm& vm = TheVm();
    // Made once, so every getRuntime call returns a new reference to the same object.
    if (!vm.runtime)
        vm.runtime = NewHeapObject(Object::Instance, kRuntimeClass);
    return NewLocalRef(vm.runtime);
}

jobject JNICALL CallStaticObjectMethod(JNIEnv* env, jclass clazz, jmethodID methodID, ...)
{
    va_list args;
    va_start(args, methodID);
    jobject result = CallStaticObjectMethodV(env, clazz, methodID, args);
    va_end(args);
    return result;
}

// Adds or removes a hook: false, with IllegalStateException pending, once
// the VM is ending (or FAKEJVM_FAIL=shutdown says it is).
bool ChangeHooks(jobject object, jmethodID methodID, jobject hook, const char* function)
{
    // Both the hook and the Runtime call are checked before anything is recorded.
    Method* method = RuntimeMethod(object, methodID, function);
    Object* thread = Deref(hook, function);
    if (!method || !thread || thread->name != kThreadClass) {
        Misuse(std::string(function) + " without a Thread");
        return false;
    }
    Vm& vm = TheVm();
    // The method's name decides between adding and removing, whichever call function is used.
    const bool adding = method->name == "addShutdownHook";
    // Recorded before the ending check, so refused changes appear in the events too.
    Record(std::string("shutdownhook ") + (adding ? "add" : "remove"));
    if (vm.ending || Fails("shutdown")) {
        Throw("java/lang/IllegalStateException");
        return false;
    }
    auto found = std::find(vm.shutdownHooks.begin(), vm.shutdownHooks.end(), thread);
    // Adding a registered hook gives false with IllegalArgumentException. Removing an unregistered
    // one gives false with nothing pending.
    if (adding == (found != vm.shutdownHooks.end())) {
        if (adding)
            Throw("java/lang/IllegalArgumentException");  // "Hook previously registered"
        return false;
    }
    if (adding)
        vm.shutdownHooks.push_back(thread);
    else
        vm.shutdownHooks.erase(found);
    return true;
}

void CallMain(Guard& guard, Object* owner, Method* method, jobject arguments);

// Dispatches on the receiver: close on a PrintStream, main on an application instance, and
// anything else as a Runtime hook change. ChangeHooks flags the cases that fit none of these.
void JNICALL CallVoidMethodV(JNIEnv*, jobject object, jmethodID methodID, va_list args)
{
    Guard guard = Enter("CallVoidMethod");
    Object* target = Deref(object, "CallVoidMethod");
    Method* method = reinterpret_cast<Method*>(methodID);
    if (target && method && target->kind == Object::PrintStream && method->name == "close") {
        Record("close " + target->name);
        return;
    }
    if (target && method && target->kind == Object::Instance && method->name == "main") {
        if (method->owner->name != target->name || method->isStatic) {
            Misuse("CallVoidMethod with a method of another class");
            return;
        }
        // An instance main "()V" takes no argument, so none is pulled from the list.
        jobject arguments =
            method->signature == kArgumentsSignature ? va_arg(args, jobject) : nullptr;
        CallMain(guard, method->owner, method, arguments);
        return;
    }
    ChangeHooks(object, methodID, va_arg(args, jobject), "CallVoidMethod");
}

void JNICALL CallVoidMethod(JNIEnv* env, jobject object, jmethodID methodID, ...)
{
    va_list args;
    va_start(args, methodID);
    CallVoidMethodV(env, object, methodID, args);
    va_end(args);
}

// Reached for removeShutdownHook, which returns a boolean. Its single argument is the hook thread.
jboolean JNICALL CallBooleanMethodV(JNIEnv*, jobject object, jmethodID methodID, va_list args)
{
    const Guard guard = Enter("CallBooleanMethod");
    return ChangeHooks(object, methodID, va_arg(args, jobject), "CallBooleanMethod") ? JNI_TRUE
                                                                                     : JNI_FALSE;
}

jboolean JNICALL CallBooleanMethod(JNIEnv* env, jobject object, jmethodID methodID, ...)
{
    va_list args;
    va_start(args, methodID);
    jboolean result = CallBooleanMethodV(env, object, methodID, args);
    va_end(args);
    return result;
}

// The initial element is dereferenced once, and every slot holds that same object.
jobjectArray JNICALL NewObjectArray(JNIEnv*, jsize length, jclass elementClass, jobject initial)
{
    const Guard guard = Enter("NewObjectArray");
    Object* elementType = Deref(elementClass, "NewObjectArray");
    if (!elementType || elementType->kind != Object::Class) {
        Misuse("NewObjectArray without an element class");
        return nullptr;
    }
    if (length < 0) {
        Throw("java/lang/NegativeArraySizeException");
        return nullptr;
    }
    if (Fails("newobjectarray")) {
        Throw("java/lang/OutOfMemoryError");
        return nullptr;
    }
    Object* array = NewHeapObject(Object::ObjectArray, "[L" + elementType->name + ";");
    array->elements.assign(static_cast<std::size_t>(length), Deref(initial, "NewObjectArray"));
    // Making any String[] starts the numbering that "argstring" uses.
    if (elementType->name == kStringClass)
        TheVm().argumentArrayMade = true;
    return static_cast<jobjectArray>(NewLocalRef(array));
}

void JNICALL SetObjectArrayElement(JNIEnv*, jobjectArray array, jsize index, jobject value)
{
    const Guard guard = Enter("SetObjectArrayElement");
    Object* target = Deref(array, "SetObjectArrayElement");
    if (!target || target->kind != Object::ObjectArray) {
        Misuse("SetObjectArrayElement without an array");
        return;
    }
    // The unsigned cast is reached only after the negative check.
    if (index < 0 || static_cast<std::size_t>(index) >= target->elements.size()) {
        Throw("java/lang/ArrayIndexOutOfBoundsException");
        return;
    }
    Object* element = Deref(value, "SetObjectArrayElement");
    // Marking the element makes an undeleted reference to it count in LeakedRefs.
    if (element)
        element->storedInArray = true;
    target->elements[static_cast<std::size_t>(index)] = element;
}

// Each call makes a new buffer, so isCopy is always set to true when given.
const char* JNICALL GetStringUTFChars(JNIEnv*, jstring text, jboolean* isCopy)
{
    const Guard guard = Enter("GetStringUTFChars");
    Object* source = Deref(text, "GetStringUTFChars");
    if (!source || source->kind != Object::String) {
        Misuse("GetStringUTFChars without a string");
        return nullptr;
    }
    if (Fails("utfchars")) {
        Throw("java/lang/OutOfMemoryError");
        return nullptr;
    }
    // The bytes are taken as UTF-8 already: the fake does no decoding.
    Vm& vm = TheVm();
    vm.utfBuffers.push_back(std::unique_ptr<std::string>(
        new std::string(source->bytes.begin(), source->bytes.end())));
    ++vm.counts.utfChars;
    if (isCopy)
        *isCopy = JNI_TRUE;
    // The pointer stays valid until ReleaseStringUTFChars or Reset.
    return vm.utfBuffers.back()->c_str();
}

// Allowed with an exception pending. The buffer is matched by pointer and the jstring is ignored.
// Releasing the same pointer twice is misuse, because the first release nulled the buffer.
void JNICALL ReleaseStringUTFChars(JNIEnv*, jstring, const char* chars)
{
    const Guard guard = Enter("ReleaseStringUTFChars", true);
    Vm& vm = TheVm();
    for (auto& buffer : vm.utfBuffers) {
        if (buffer && buffer->c_str() == chars) {
            buffer.reset();
            ++vm.counts.utfCharsReleased;
            return;
        }
    }
    Misuse("ReleaseStringUTFChars of chars not handed out");
}

// The moment a real VM writes the archive or the class list its options
// asked for: as the process ends.
void WriteArchive()
{
    // Only records the request; no file is written.
    Vm& vm = TheVm();
    if (!vm.archivePath.empty())
        Record("archive " + vm.archivePath);
    if (!vm.classListPath.empty())
        Record("classlist " + vm.classListPath);
}

// Waits, without the fake's lock, until the file exists (at most 30 s).
void WaitForFile(Guard& guard, const std::string& path)
{
    // The lock is given up so other threads, such as one that delivers forwarded starts, can call
    // the VM. The file is polled every 50 ms, and the wait returns after 30 s whether or not the
    // file appears.
    guard.unlock();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
        if (std::FILE* file = std::fopen(path.c_str(), "rb")) {
            std::fclose(file);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    guard.lock();
}

// Each element's bytes are recorded in hex, and a null element as "null".
void RecordArray(const char* kind, Object* array)
{
    if (!array || array->kind != Object::ObjectArray) {
        Misuse("CallStaticVoidMethod without an argument array");
        return;
    }
    for (Object* element : array->elements) {
        Record(std::string(kind) + (element ? " " + testsupport::HexBytes(element->bytes.data(),
                                                                          element->bytes.size())
                                            : std::string(" null")));
    }
}

// The end of the process through System.exit, as a real VM ends it: the
// archive first, then the hook, then the exit function.
void ExitAsSystemExit(int status)
{
    // If a replaced exit function returns, control goes back to the caller, which carries on as if
    // System.exit had returned.
    Vm& vm = TheVm();
    WriteArchive();
    Record("exit " + std::to_string(status));
    if (vm.exitHook)
        vm.exitHook(status);
    g_exit(status);
}

// A main of the configured kind, on the class or on an instance of it;
// arguments: the String[], or null for a main without arguments.
void CallMain(Guard& guard, Object* owner, Method* method, jobject arguments)
{
    // Example events: "main app/Main" for kind "static", and "main app/Main instance-noargs" for
    // that kind.
    const std::string& kind = TheVm().settings.mainKind;
    Record(kind == "static" ? "main " + owner->name : "main " + owner->name + " " + kind);
    if (method->signature == kArgumentsSignature)
        RecordArray("arg", Deref(arguments, "CallStaticVoidMethod"));

    // Copied by value. The Vm is looked up again after the unlocked stretch below instead of being
    // held across it.
    const std::string waitFile = TheVm().settings.mainWaitFile;
    if (g_mainHook || g_mainAction) {
        // As a real main runs: other threads may call the VM meanwhile.
        guard.unlock();
        if (g_mainHook)
            g_mainHook();
        if (g_mainAction)
            g_mainAction();
        guard.lock();
    }
    if (!waitFile.empty())
        WaitForFile(guard, waitFile);

    Vm& vm = TheVm();
    // mainExits ends the run through the System.exit path, and no exception is thrown afterwards.
    if (vm.settings.mainExits) {
        ExitAsSystemExit(vm.settings.exitStatus);
        return;
    }

    if (Fails("throw"))
        Throw("java/lang/IllegalStateException");
}

// Records the receiver, each argument and the working directory. Under "forwardthrow" it then
// leaves IllegalArgumentException pending.
void CallForward(Object* owner, Method* method, jobject arguments, jobject folder)
{
    Record("forward " + owner->name + " " + method->name);
    RecordArray("forwardarg", Deref(arguments, "CallStaticVoidMethod"));
    Object* text = Deref(folder, "CallStaticVoidMethod");
    if (!text || text->kind != Object::String)
        Misuse("CallStaticVoidMethod without a working directory string");
    else
        Record("forwardcwd " + testsupport::HexBytes(text->bytes.data(), text->bytes.size()));
    if (Fails("forwardthrow"))
        Throw("java/lang/IllegalArgumentException");
}

// Calls main, or a method that receives forwarded starts: the fake's only
// static methods.
void CallStatic(jclass clazz, jmethodID methodID, jobject first, jobject second)
{
    // Order of dispatch: the forward signature first, then System.setErr, and anything else is
    // taken as main.
    Guard guard = Enter("CallStaticVoidMethod");
    Object* owner = Deref(clazz, "CallStaticVoidMethod");
    Method* method = reinterpret_cast<Method*>(methodID);
    if (!owner || !method || method->owner != owner || !method->isStatic) {
        Misuse("CallStaticVoidMethod with a method of another class");
        return;
    }
    if (method->signature == kForwardSignature) {
        CallForward(owner, method, first, second);
    } else if (owner->name == kSystemClass && method->name == "setErr") {
        Object* stream = Deref(first, "CallStaticVoidMethod");
        TheVm().err = stream;
        Record(std::string("seterr ") + (stream && !stream->name.empty() ? stream->name : "stderr"));
    } else {
        CallMain(guard, owner, method, first);
    }
}

// The number of arguments a static void method takes.
int StaticArguments(jmethodID methodID)
{
    // Example: the forward signature takes 2, "()V" takes 0, and any other (main's String[],
    // setErr's PrintStream) takes 1.
    Method* method = reinterpret_cast<Method*>(methodID);
    if (!method || method->signature == kNoArgumentsSignature)
        return 0;
    return method->signature == kForwardSignature ? 2 : 1;
}

// The arguments are read and va_end is called before CallStatic, which takes plain values.
void JNICALL CallStaticVoidMethod(JNIEnv*, jclass clazz, jmethodID methodID, ...)
{
    va_list args;
    va_start(args, methodID);
    const int count = StaticArguments(methodID);
    jobject first = count > 0 ? va_arg(args, jobject) : nullptr;
    jobject second = count > 1 ? va_arg(args, jobject) : nullptr;
    va_end(args);
    CallStatic(clazz, methodID, first, second);
}

void JNICALL CallStaticVoidMethodV(JNIEnv*, jclass clazz, jmethodID methodID, va_list args)
{
    const int count = StaticArguments(methodID);
    jobject first = count > 0 ? va_arg(args, jobject) : nullptr;
    jobject second = count > 1 ? va_arg(args, jobject) : nullptr;
    CallStatic(clazz, methodID, first, second);
}

void JNICALL CallStaticVoidMethodA(JNIEnv*, jclass clazz, jmethodID methodID, const jvalue* args)
{
    const int count = StaticArguments(methodID);
    CallStatic(clazz, methodID, count > 0 && args ? args[0].l : nullptr,
               count > 1 && args ? args[1].l : nullptr);
}

// --- The runtime's launcher helper and System --------------------------------

// What the real helper prints when it refuses, to System.err as it stands,
// before it calls System.exit(1).
void Refuse(const std::string& text)
{
    // A stream on a file gets the line through g_fileWriter. A null err, or the process's own
    // stream, goes to standard error.
    Vm& vm = TheVm();
    Record("refuse " + text);
    if (vm.err && !vm.err->name.empty())
        g_fileWriter(vm.err->name, text + "\n");
    else
        std::fprintf(stderr, "%s\n", text.c_str());
    ExitAsSystemExit(1);
}

// The refusal, if any, comes first. Then the mode decides the class name. Example: mode 3 with
// "mod/app.Main" gives "app/Main", and mode 3 without a slash gives "fake/ModuleMain". Mode 2
// takes settings.jarMain, and other modes keep the target. Dots then become slashes.
jobject CheckAndLoadMain(int mode, jobject what)
{
    Vm& vm = TheVm();
    const std::string target = BytesOf(what, "CallStaticObjectMethod");
    Record("helper checkAndLoadMain " + std::to_string(mode) + " " + target);
    // With helper "maintype" or "fields" the main's kind is asked for separately, so only a
    // configured refusal stops it here. Otherwise a main kind other than "static" is refused.
    const bool forms = vm.settings.helper == "maintype" || vm.settings.helper == "fields";
    std::string refusal = vm.settings.refusal;
    if (refusal.empty() && !forms && vm.settings.mainKind != "static")
        refusal = "Error: Main method not found in class " + target;
    if (!refusal.empty()) {
        Refuse(refusal);
        return nullptr;  // where the exit function returns (the unit tests)
    }
    std::string className = target;
    if (mode == 2) {
        className = vm.settings.jarMain;
    } else if (mode == 3) {
        const std::string::size_type slash = target.find('/');
        className = slash == std::string::npos ? "fake/ModuleMain" : target.substr(slash + 1);
    }
    for (char& c : className) {
        if (c == '.')
            c = '/';
    }
    return NewLocalRef(FindOrMakeClass(className));
}

// checkAndLoadMain and makePlatformString of the helper, getProperty of
// System.
jobject CallHelperOrSystem(Guard&, Method* method, va_list args)
{
    // Arguments are read in signature order. The jboolean is promoted to int when passed through
    // "...", so it is read as int.
    const char* function = "CallStaticObjectMethod";
    if (method->name == "checkAndLoadMain") {
        const int printToStderr = va_arg(args, int);
        const int mode = va_arg(args, int);
        jobject what = va_arg(args, jobject);
        if (!printToStderr)
            Misuse("checkAndLoadMain printing to standard output");
        return CheckAndLoadMain(mode, what);
    }
    if (method->name == "makePlatformString") {
        (void)va_arg(args, int);
        Object* source = Deref(va_arg(args, jobject), function);
        if (!source || source->kind != Object::ByteArray) {
            Throw("java/lang/NullPointerException");
            return nullptr;
        }
        Object* text = NewHeapObject(Object::String, kStringClass);
        text->bytes = source->bytes;
        return NewLocalRef(text);
    }
    if (method->name != "getProperty") {
        Misuse("CallStaticObjectMethod of a method the fake does not have");
        return nullptr;
    }
    // The one property the launcher asks for.
    if (BytesOf(va_arg(args, jobject), function) != "sun.jnu.encoding")
        return nullptr;
    Object* text = NewHeapObject(Object::String, kStringClass);
    const std::string encoding = "UTF-8";
    text->bytes.assign(encoding.begin(), encoding.end());
    return NewLocalRef(text);
}

// getMainType() of Java 21: bit 0 a main without arguments, bit 1 an
// instance main.
jint MainType()
{
    // Example: "instance-noargs" gives 3, "instance" 2, "static-noargs" 1, and "static" 0.
    const std::string& kind = TheVm().settings.mainKind;
    jint type = 0;
    if (kind.compare(0, 8, "instance") == 0)
        type |= 2;
    if (kind.size() > 7 && kind.compare(kind.size() - 7, 7, "-noargs") == 0)
        type |= 1;
    return type;
}

// Only getMainType is answered. The argument list is not read.
jint JNICALL CallStaticIntMethodV(JNIEnv*, jclass clazz, jmethodID methodID, va_list)
{
    const Guard guard = Enter("CallStaticIntMethod");
    Method* method = reinterpret_cast<Method*>(methodID);
    if (!method || method->owner != Deref(clazz, "CallStaticIntMethod") ||
        method->name != "getMainType") {
        Misuse("CallStaticIntMethod with a method of another class");
        return 0;
    }
    return MainType();
}

jint JNICALL CallStaticIntMethod(JNIEnv* env, jclass clazz, jmethodID methodID, ...)
{
    va_list args;
    va_start(args, methodID);
    const jint result = CallStaticIntMethodV(env, clazz, methodID, args);
    va_end(args);
    return result;
}

// The field is recorded before any check. The helper's two boolean fields exist only under helper
// "fields"; System.err always exists.
jfieldID JNICALL GetStaticFieldID(JNIEnv*, jclass clazz, const char* name, const char* sig)
{
    const Guard guard = Enter("GetStaticFieldID");
    Record(std::string("field ") + (name ? name : "(null)") + " " + (sig ? sig : "(null)"));
    Object* owner = Deref(clazz, "GetStaticFieldID");
    if (!owner || owner->kind != Object::Class || !name || !sig) {
        Misuse("GetStaticFieldID without a class");
        return nullptr;
    }
    const std::string field = name;
    const bool exists =
        (owner->name == kHelperClass && TheVm().settings.helper == "fields" &&
         (field == "isStaticMain" || field == "noArgMain") && std::strcmp(sig, "Z") == 0) ||
        (owner->name == kSystemClass && field == "err" &&
         std::strcmp(sig, "Ljava/io/PrintStream;") == 0);
    if (!exists) {
        Throw("java/lang/NoSuchFieldError");
        return nullptr;
    }
    Vm& vm = TheVm();
    vm.fields.push_back(std::unique_ptr<Field>(new Field{owner->name, field}));
    return reinterpret_cast<jfieldID>(vm.fields.back().get());
}

// isStaticMain is true unless bit 1 (an instance main) is set. Any other helper field answers with
// bit 0, the no-argument bit.
jboolean JNICALL GetStaticBooleanField(JNIEnv*, jclass, jfieldID fieldID)
{
    const Guard guard = Enter("GetStaticBooleanField");
    const Field* field = reinterpret_cast<const Field*>(fieldID);
    if (!field || field->owner != kHelperClass) {
        Misuse("GetStaticBooleanField of another field");
        return JNI_FALSE;
    }
    const jint type = MainType();
    if (field->name == "isStaticMain")
        return (type & 2) ? JNI_FALSE : JNI_TRUE;
    return (type & 1) ? JNI_TRUE : JNI_FALSE;
}

// Made on first use as the process's stream (empty name). After System.setErr this returns the
// stream that was set.
jobject JNICALL GetStaticObjectField(JNIEnv*, jclass, jfieldID fieldID)
{
    const Guard guard = Enter("GetStaticObjectField");
    const Field* field = reinterpret_cast<const Field*>(fieldID);
    if (!field || field->name != "err") {
        Misuse("GetStaticObjectField of another field");
        return nullptr;
    }
    Vm& vm = TheVm();
    if (!vm.err)
        vm.err = NewHeapObject(Object::PrintStream, "");
    return NewLocalRef(vm.err);
}

// Only a throwable from the fake's heap is accepted, such as one from ExceptionOccurred.
jint JNICALL ThrowException(JNIEnv*, jthrowable throwable)
{
    const Guard guard = Enter("Throw");
    Object* object = Deref(throwable, "Throw");
    if (!object || object->kind != Object::Throwable) {
        Misuse("Throw without a throwable");
        return JNI_ERR;
    }
    Pending() = object;
    return JNI_OK;
}

// Each call makes a new local reference, and the exception stays pending.
jthrowable JNICALL ExceptionOccurred(JNIEnv*)
{
    const Guard guard = Enter("ExceptionOccurred", true);
    Object* pending = Pending();
    return pending ? static_cast<jthrowable>(NewLocalRef(pending)) : nullptr;
}

jboolean JNICALL ExceptionCheck(JNIEnv*)
{
    const Guard guard = Enter("ExceptionCheck", true);
    return Pending() ? JNI_TRUE : JNI_FALSE;
}

// Always writes to the process's standard error, whatever System.setErr set. A thread with no
// recorded name prints an empty one.
void JNICALL ExceptionDescribe(JNIEnv*)
{
    const Guard guard = Enter("ExceptionDescribe", true);
    Record("describe");
    Vm& vm = TheVm();
    ++vm.counts.describes;
    // As the real one: printed to the error stream under the thread's
    // name, then cleared.
    Object*& pending = Pending();
    if (pending)
        std::fprintf(stderr, "Exception in thread \"%s\" %s (fake VM)\n",
                     vm.threadNames[std::this_thread::get_id()].c_str(), pending->name.c_str());
    pending = nullptr;
}

void JNICALL ExceptionClear(JNIEnv*)
{
    const Guard guard = Enter("ExceptionClear", true);
    Pending() = nullptr;
}

// A null reference is accepted silently. A deleted Ref stays in Vm::refs so a second delete is
// noticed.
void JNICALL DeleteLocalRef(JNIEnv*, jobject reference)
{
    const Guard guard = Enter("DeleteLocalRef", true);
    if (!reference)
        return;
    Ref* ref = reinterpret_cast<Ref*>(reference);
    if (ref->deleted) {
        Misuse("DeleteLocalRef twice");
        return;
    }
    ref->deleted = true;
    ++TheVm().counts.localRefsDeleted;
}

// Any table entry the fake does not implement: calling one is a fault of
// the caller's, or a gap in the fake; either way the run must stop loudly.
void JNICALL Unimplemented()
{
    // Uses abort, not the exit function, so a test's replaced exit cannot swallow it.
    std::fputs("fake VM: a JNI function it does not implement was called\n", stderr);
    std::abort();
}

// --- JavaVM -------------------------------------------------------------------

JNIEnv g_env;
// One environment and one VM are shared by every thread. Attach and GetEnv all hand out the same
// g_env.
JavaVM g_javaVm;

// Only undeleted references to byte arrays, or to strings stored into an array, count. For
// example, an undeleted class reference or argument-less string is not counted.
int LeakedRefs()
{
    int leaked = 0;
    for (auto& ref : TheVm().refs) {
        if (ref->deleted)
            continue;
        const Object* object = ref->object;
        if (object->kind == Object::ByteArray ||
            (object->kind == Object::String && object->storedInArray))
            ++leaked;
    }
    return leaked;
}

// True while a thread other than the caller is attached, not as a daemon:
// one that a real VM waits for before it ends.
bool OthersAttached()
{
    // Runs under the fake's lock, taken by its caller.
    for (const auto& thread : TheVm().attached) {
        if (thread.first != std::this_thread::get_id() && !thread.second)
            return true;
    }
    return false;
}

// Order: wait for the other non-daemon threads, mark the VM ending, record the archive, check
// hooks, record "destroy" and any misuse, then report leaks and unreleased UTF chars.
jint JNICALL DestroyJavaVM(JavaVM*)
{
    Guard guard(Mutex());
    Vm& vm = TheVm();
    // As a real VM: the last of the other threads ends first (at most 30 s
    // here, then it is the caller's fault).
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // Waits only on the first destroy of a created VM. The lock is released while sleeping so the
    // other threads can detach.
    while (vm.created && !vm.destroyed && OthersAttached()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            Misuse("DestroyJavaVM waited 30 s for a thread that stays attached");
            break;
        }
        guard.unlock();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        guard.lock();
    }
    // From here on every hook change is refused with IllegalStateException.
    vm.ending = true;
    if (vm.created && !vm.destroyed)
        WriteArchive();
    if (!vm.shutdownHooks.empty())
        Misuse("a shutdown hook left registered");
    Record("destroy");
    ++vm.counts.destroys;
    if (!vm.created)
        Misuse("DestroyJavaVM of a VM that was never created");
    else if (vm.destroyed)
        Misuse("DestroyJavaVM twice");
    vm.destroyed = true;
    Record("leaks " + std::to_string(LeakedRefs()));
    const int unreleased = vm.counts.utfChars - vm.counts.utfCharsReleased;
    Record("unreleased " + std::to_string(unreleased));
    // A destroy after a failed creation still records everything above but answers JNI_ERR.
    return vm.created ? JNI_OK : JNI_ERR;
}

// The attempt is recorded before any check, so failed attaches show in the events too.
jint Attach(void** env, void* args, bool daemon)
{
    Guard guard(Mutex());
    Vm& vm = TheVm();
    const JavaVMAttachArgs* attachArgs = static_cast<const JavaVMAttachArgs*>(args);
    const std::string name = attachArgs && attachArgs->name ? attachArgs->name : "";
    Record(std::string(daemon ? "attachdaemon" : "attach") + (name.empty() ? "" : " " + name));
    if (!vm.created || vm.destroyed || Fails("attach"))
        return JNI_ERR;
    // A second attach of the same thread keeps its first daemon flag and name, and is not counted.
    if (IsAttached()) {
        *env = &g_env;  // already attached: the same environment again
        return JNI_OK;
    }
    ++vm.counts.attaches;
    vm.attached[std::this_thread::get_id()] = daemon;
    // An unnamed thread is named by the attach count, for example "Thread-2" for the second
    // counted attach. The main thread is not counted, because CreateJavaVM attaches it directly.
    vm.threadNames[std::this_thread::get_id()] =
        name.empty() ? "Thread-" + std::to_string(vm.counts.attaches) : name;
    *env = &g_env;
    return JNI_OK;
}

jint JNICALL AttachCurrentThread(JavaVM*, void** env, void* args)
{
    return Attach(env, args, false);
}

jint JNICALL AttachCurrentThreadAsDaemon(JavaVM*, void** env, void* args)
{
    return Attach(env, args, true);
}

// Under "detach" it answers JNI_ERR and the thread stays attached. The count is advanced even
// then.
jint JNICALL DetachCurrentThread(JavaVM*)
{
    Guard guard(Mutex());
    Vm& vm = TheVm();
    Record("detach");
    ++vm.counts.detaches;
    if (!IsAttached())
        Misuse("DetachCurrentThread of a thread not attached");
    if (Fails("detach"))
        return JNI_ERR;
    vm.attached.erase(std::this_thread::get_id());
    return JNI_OK;
}

// The requested version is ignored.
jint JNICALL GetEnv(JavaVM*, void** env, jint)
{
    Guard guard(Mutex());
    // A detached thread gets a null env, as JNI specifies.
    if (!IsAttached()) {
        *env = nullptr;
        return JNI_EDETACHED;
    }
    *env = &g_env;
    return JNI_OK;
}

// Every pointer-sized slot of the table gets Unimplemented's address, so any entry not set
// afterwards aborts when called, reserved ones included. The copy goes through memcpy because
// function and object pointers are different types.
template <typename Table>
void FillWithTraps(Table& table)
{
    void (JNICALL *trap)() = &Unimplemented;
    void* slots[sizeof(Table) / sizeof(void*)];
    for (void*& slot : slots)
        std::memcpy(&slot, &trap, sizeof(void*));
    std::memcpy(&table, slots, sizeof(Table));
}

// Built once, on the first call, and shared by every later CreateJavaVM.
const JNINativeInterface_* NativeInterface()
{
    static JNINativeInterface_ table = [] {
        JNINativeInterface_ t;
        FillWithTraps(t);
        t.GetVersion = &GetVersion;
        t.FindClass = &FindClass;
        t.GetMethodID = &GetMethodID;
        t.GetStaticMethodID = &GetStaticMethodID;
        t.NewByteArray = &NewByteArray;
        t.SetByteArrayRegion = &SetByteArrayRegion;
        t.NewObject = &NewObject;
        t.NewObjectV = &NewObjectV;
        t.NewObjectA = &NewObjectA;
        t.NewObjectArray = &NewObjectArray;
        t.SetObjectArrayElement = &SetObjectArrayElement;
        t.GetStringUTFChars = &GetStringUTFChars;
        t.ReleaseStringUTFChars = &ReleaseStringUTFChars;
        t.CallStaticObjectMethod = &CallStaticObjectMethod;
        t.CallStaticObjectMethodV = &CallStaticObjectMethodV;
        t.CallVoidMethod = &CallVoidMethod;
        t.CallVoidMethodV = &CallVoidMethodV;
        t.CallBooleanMethod = &CallBooleanMethod;
        t.CallBooleanMethodV = &CallBooleanMethodV;
        t.CallStaticVoidMethod = &CallStaticVoidMethod;
        t.CallStaticVoidMethodV = &CallStaticVoidMethodV;
        t.CallStaticVoidMethodA = &CallStaticVoidMethodA;
        t.CallStaticIntMethod = &CallStaticIntMethod;
        t.CallStaticIntMethodV = &CallStaticIntMethodV;
        t.GetStaticFieldID = &GetStaticFieldID;
        t.GetStaticBooleanField = &GetStaticBooleanField;
        t.GetStaticObjectField = &GetStaticObjectField;
        t.Throw = &ThrowException;
        t.ExceptionOccurred = &ExceptionOccurred;
        t.ExceptionCheck = &ExceptionCheck;
        t.ExceptionDescribe = &ExceptionDescribe;
        t.ExceptionClear = &ExceptionClear;
        t.DeleteLocalRef = &DeleteLocalRef;
        return t;
    }();
    return &table;
}

const JNIInvokeInterface_* InvokeInterface()
{
    static JNIInvokeInterface_ table = [] {
        JNIInvokeInterface_ t;
        FillWithTraps(t);
        t.DestroyJavaVM = &DestroyJavaVM;
        t.AttachCurrentThread = &AttachCurrentThread;
        t.DetachCurrentThread = &DetachCurrentThread;
        t.GetEnv = &GetEnv;
        t.AttachCurrentThreadAsDaemon = &AttachCurrentThreadAsDaemon;
        return t;
    }();
    return &table;
}

// Any other version gets JNI_EVERSION from CreateJavaVM and GetDefaultJavaVMInitArgs.
bool IsSupportedVersion(jint version)
{
    return version == JNI_VERSION_1_2 || version == JNI_VERSION_1_4 ||
           version == JNI_VERSION_1_6 || version == JNI_VERSION_1_8 || version == JNI_VERSION_9 ||
           version == JNI_VERSION_10;
}

}  // namespace

// Accepts "step" or "step:n" with n from 1 to 1000000. For example, "attach:2" fails the second
// attach, and "attach" fails all of them (failAt 0). "attach:0", "attach:", "attach:x" and unknown
// steps give false and leave settings unchanged.
bool ParseFailure(const std::string& text, Settings& settings)
{
    static const char* const steps[] = {
        "create",   "stringclass", "stringinit", "newbytearray",     "newobject",
        "newobject_exception", "utfchars", "findclass", "nomain", "nomain_exception",
        "newobjectarray", "argstring", "throw", "detach", "attach", "noforward",
        "forwardthrow", "shutdown", "abort"};
    const std::string::size_type colon = text.find(':');
    const std::string step = text.substr(0, colon);
    int at = 0;
    if (colon != std::string::npos) {
        const std::string number = text.substr(colon + 1);
        char* end = nullptr;
        const long value = std::strtol(number.c_str(), &end, 10);
        if (number.empty() || *end != '\0' || value < 1 || value > 1000000)
            return false;
        at = static_cast<int>(value);
    }
    for (const char* known : steps) {
        if (step == known) {
            settings.failStep = step;
            settings.failAt = at;
            return true;
        }
    }
    return false;
}

// The sink, hooks and exit function survive. References, method IDs and chars from the old Vm are
// no longer valid afterwards.
void Reset(const Settings& settings)
{
    Guard guard(Mutex());
    delete g_vm;
    g_vm = new Vm();
    g_vm->settings = settings;
}

void SetEventSink(EventSink sink)
{
    g_sink = sink;
}

void SetMainAction(MainAction action)
{
    g_mainAction = action;
}

// Null restores std::exit.
void SetExitFunction(ExitFunction function)
{
    g_exit = function ? function : &std::exit;
}

void SetMainHook(MainHook hook)
{
    g_mainHook = hook;
}

void SetFileWriter(FileWriter writer)
{
    g_fileWriter = writer ? writer : &AppendToFile;
}

// A copy taken under the lock, so it is consistent even while other threads record.
std::vector<std::string> Events()
{
    Guard guard(Mutex());
    return TheVm().events;
}

// leaked and exceptionPending are worked out now; exceptionPending is for the calling thread only.
Counts CurrentCounts()
{
    Guard guard(Mutex());
    Vm& vm = TheVm();
    Counts counts = vm.counts;
    counts.leaked = LeakedRefs();
    counts.exceptionPending = Pending() != nullptr;
    return counts;
}

// Options are read even after a second creation or an unsupported version, so they still appear in
// the events. The tables and out pointers are filled before the result is returned.
jint JNICALL CreateJavaVM(JavaVM** javaVm, void** env, void* args)
{
    Guard guard(Mutex());
    Vm& vm = TheVm();
    const JavaVMInitArgs* initArgs = static_cast<const JavaVMInitArgs*>(args);
    if (!javaVm || !env || !initArgs) {
        Misuse("JNI_CreateJavaVM without its arguments");
        return JNI_EINVAL;
    }
    char header[96];
    // The header fits 96 bytes; snprintf truncates anything longer.
    std::snprintf(header, sizeof header, "create version=0x%08lx ignoreUnrecognized=%d nOptions=%ld",
                  static_cast<unsigned long>(initArgs->version),
                  static_cast<int>(initArgs->ignoreUnrecognized),
                  static_cast<long>(initArgs->nOptions));
    Record(header);

    jint result = JNI_OK;
    if (vm.created) {
        Misuse("JNI_CreateJavaVM a second time");
        result = JNI_EEXIST;
    } else if (!IsSupportedVersion(initArgs->version)) {
        result = JNI_EVERSION;
    }
    for (jint i = 0; i < initArgs->nOptions; ++i) {
        const char* option = initArgs->options ? initArgs->options[i].optionString : nullptr;
        if (!option) {
            Misuse("JNI_CreateJavaVM with a null option");
            result = JNI_EINVAL;
            continue;
        }
        Record(std::string("option ") + option);
        const struct {
            const char* prefix;
            std::string* value;
        } files[] = {{"-XX:ArchiveClassesAtExit=", &vm.archivePath},
                     {"-XX:DumpLoadedClassList=", &vm.classListPath},
                     {"-XX:SharedClassListFile=", &vm.sharedClassList},
                     {"-XX:SharedArchiveFile=", &vm.sharedArchive}};
        // The text after a matching prefix is the value. A later option of the same kind replaces
        // an earlier one.
        for (const auto& file : files) {
            if (std::strncmp(option, file.prefix, std::strlen(file.prefix)) == 0)
                *file.value = option + std::strlen(file.prefix);
        }
        if (std::strcmp(option, "-Xshare:dump") == 0)
            vm.dump = true;
        // "exit" and "abort" carry their hook function in extraInfo.
        if (std::strcmp(option, "exit") == 0) {
            vm.exitHook = reinterpret_cast<void(JNICALL*)(jint)>(initArgs->options[i].extraInfo);
            if (!vm.exitHook)
                Misuse("JNI_CreateJavaVM with an exit option without its hook");
        }
        if (std::strcmp(option, "abort") == 0) {
            vm.abortHook = reinterpret_cast<void(JNICALL*)()>(initArgs->options[i].extraInfo);
            if (!vm.abortHook)
                Misuse("JNI_CreateJavaVM with an abort option without its hook");
        }
        // An option the fake does not know, as a real VM refuses a misspelt one.
        if (std::strncmp(option, "-Xbogus", 7) == 0 && !initArgs->ignoreUnrecognized &&
            result == JNI_OK)
            result = JNI_EINVAL;
    }
    if (result == JNI_OK && Fails("create"))
        result = JNI_ERR;
    // If a replaced exit function returns, creation answers JNI_ERR.
    if (result == JNI_OK && Fails("abort")) {
        // As a real VM whose boot layer cannot be resolved: it calls the
        // abort hook, then ends the process.
        Record("abort");
        if (vm.abortHook)
            vm.abortHook();
        g_exit(1);
        result = JNI_ERR;
    }
    // Reached only by a creation with -Xshare:dump that has not failed. A returning exit function
    // gets JNI_ERR without the out pointers being set.
    if (result == JNI_OK && vm.dump) {
        // As Java 17 with -Xshare:dump: the archive is written from the
        // class list while the VM is created, then the process ends.
        Record("dump " + vm.sharedArchive + " from " + vm.sharedClassList);
        g_exit(0);
        return JNI_ERR;
    }

    // On failure the pointers are left set, unlike a real VM: a caller that
    // trusts them after a failed creation is caught destroying a VM that
    // never existed.
    g_env.functions = NativeInterface();
    g_javaVm.functions = InvokeInterface();
    *javaVm = &g_javaVm;
    *env = &g_env;
    if (result != JNI_OK)
        return result;

    // The creating thread is attached as a non-daemon named "main" without counting an attach.
    vm.created = true;
    vm.attached[std::this_thread::get_id()] = false;
    vm.threadNames[std::this_thread::get_id()] = "main";
    return JNI_OK;
}

// Reads only the leading jint version of args and fills nothing in.
jint JNICALL GetDefaultJavaVMInitArgs(void* args)
{
    Record("defaults");
    const jint* version = static_cast<const jint*>(args);
    return version && IsSupportedVersion(*version) ? JNI_OK : JNI_EVERSION;
}

}  // namespace fakejvm
