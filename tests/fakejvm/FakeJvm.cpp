#include "FakeJvm.h"

#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>

namespace fakejvm {
namespace {

// A Java object of the fake heap. Only the kinds the launcher deals in.
struct Object {
    enum Kind { Class, String, ByteArray, ObjectArray, Throwable, Instance, PrintStream } kind;
    // A class's name; a throwable's or an instance's class; a print
    // stream's file ("" for the process's standard error).
    std::string name;
    std::vector<unsigned char> bytes; // contents of a string or byte array
    std::vector<Object*> elements;    // contents of an object array
    bool storedInArray = false;       // a string that became an array element
};

// A local reference: a handle of its own, so that a deleted one is noticed
// when it is used again.
struct Ref {
    Object* object;
    bool deleted = false;
};

struct Method {
    Object* owner;
    std::string name;
    std::string signature;
    bool isStatic;
};

const char* const kStringClass = "java/lang/String";
const char* const kStringInit = "<init>";
const char* const kStringInitSignature = "([B)V";
// The runtime's classes the launcher asks beyond String.
const char* const kHelperClass = "sun/launcher/LauncherHelper";
const char* const kSystemClass = "java/lang/System";
const char* const kPrintStreamClass = "java/io/PrintStream";
const char* const kArgumentsSignature = "([Ljava/lang/String;)V";
const char* const kNoArgumentsSignature = "()V";

// A static field of the runtime's classes.
struct Field {
    std::string owner;
    std::string name;
};

struct Vm {
    Settings settings;
    std::vector<std::string> events;
    std::vector<std::unique_ptr<Object>> heap;
    std::vector<std::unique_ptr<Ref>> refs;
    std::vector<std::unique_ptr<Method>> methods;
    std::vector<std::unique_ptr<std::string>> utfBuffers;
    std::vector<std::pair<std::string, int>> occurrences;
    Object* pending = nullptr;
    bool created = false;
    bool attached = false;
    bool destroyed = false;
    bool argumentArrayMade = false;
    int argumentStrings = 0;
    Counts counts;
    // From the options: where to write an archive, and the hooks.
    std::string archivePath;
    void(JNICALL* exitHook)(jint) = nullptr;
    void(JNICALL* abortHook)() = nullptr;
    std::vector<std::unique_ptr<Field>> fields;
    // System.err: the process's own until System.setErr.
    Object* err = nullptr;
};

Vm* g_vm = nullptr;
EventSink g_sink = nullptr;
ExitFunction g_exit = &std::exit;

void AppendToFile(const std::string& path, const std::string& text)
{
    if (std::FILE* file = std::fopen(path.c_str(), "ab")) {
        std::fwrite(text.data(), 1, text.size(), file);
        std::fclose(file);
    }
}
FileWriter g_fileWriter = &AppendToFile;

Vm& TheVm()
{
    if (!g_vm)
        g_vm = new Vm();
    return *g_vm;
}

void Record(const std::string& line)
{
    TheVm().events.push_back(line);
    if (g_sink)
        g_sink(line);
}

void Misuse(const std::string& what)
{
    Record("misuse " + what);
}

// True when the configured failure hits this occurrence of step.
bool Fails(const char* step)
{
    Vm& vm = TheVm();
    int count = 0;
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
    if (vm.settings.failStep != step)
        return false;
    return vm.settings.failAt == 0 || vm.settings.failAt == count;
}

Object* NewHeapObject(Object::Kind kind, const std::string& name)
{
    Vm& vm = TheVm();
    vm.heap.push_back(std::unique_ptr<Object>(new Object{kind, name, {}, {}, false}));
    return vm.heap.back().get();
}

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
    if (!reference)
        return nullptr;
    Ref* ref = reinterpret_cast<Ref*>(reference);
    if (ref->deleted) {
        Misuse(std::string(function) + " deleted reference");
        return nullptr;
    }
    return ref->object;
}

void Throw(const std::string& throwableClass)
{
    TheVm().pending = NewHeapObject(Object::Throwable, throwableClass);
}

// Checks made on entry to every JNIEnv function: the thread must still be
// attached, and only a few functions may be called with an exception pending.
void Enter(const char* function, bool allowedWithException = false)
{
    Vm& vm = TheVm();
    if (!vm.attached)
        Misuse(std::string(function) + " on a detached thread");
    if (vm.pending && !allowedWithException)
        Misuse(std::string(function) + " with an exception pending");
}

Object* FindOrMakeClass(const std::string& name)
{
    for (auto& object : TheVm().heap) {
        if (object->kind == Object::Class && object->name == name)
            return object.get();
    }
    return NewHeapObject(Object::Class, name);
}

std::string Hex(const std::vector<unsigned char>& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (unsigned char byte : bytes) {
        text += digits[byte >> 4];
        text += digits[byte & 15];
    }
    return text;
}

// --- JNIEnv -----------------------------------------------------------------

jint JNICALL GetVersion(JNIEnv*)
{
    Enter("GetVersion");
    return JNI_VERSION_1_2;
}

jclass JNICALL FindClass(JNIEnv*, const char* name)
{
    Enter("FindClass");
    Record(std::string("findclass ") + (name ? name : "(null)"));
    const std::string className = name ? name : "";
    const bool isString = className == kStringClass;
    const bool isRuntime = className == kHelperClass || className == kSystemClass ||
                           className == kPrintStreamClass;
    bool missing = className.empty() || className.find('.') != std::string::npos;
    if (isString ? Fails("stringclass") : (!isRuntime && Fails("findclass")))
        missing = true;
    if (className == kHelperClass && TheVm().settings.helper == "none")
        missing = true;
    if (missing) {
        Throw("java/lang/NoClassDefFoundError");
        return nullptr;
    }
    return static_cast<jclass>(NewLocalRef(FindOrMakeClass(className)));
}

// True when the fake's classes have that method.
bool MethodExists(const std::string& owner, const std::string& name, const std::string& sig,
                  bool isStatic)
{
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
    // An application class: its main of the configured kind, and the
    // constructor an instance main needs.
    const std::string& kind = settings.mainKind;
    const bool instance = kind.compare(0, 8, "instance") == 0;
    const bool noArguments = kind.size() > 7 && kind.compare(kind.size() - 7, 7, "-noargs") == 0;
    if (name == kStringInit)
        return !isStatic && instance && sig == kNoArgumentsSignature;
    return name == "main" && isStatic != instance &&
           sig == (noArguments ? kNoArgumentsSignature : kArgumentsSignature);
}

jmethodID LookUpMethod(const char* function, jclass clazz, const char* name, const char* sig,
                       bool isStatic)
{
    Enter(function);
    Record(std::string("method ") + (name ? name : "(null)") + " " + (sig ? sig : "(null)"));
    Object* owner = Deref(clazz, function);
    if (!owner || owner->kind != Object::Class || !name || !sig) {
        Misuse(std::string(function) + " without a class");
        return nullptr;
    }
    const bool isStringInit =
        !isStatic && owner->name == kStringClass && std::strcmp(name, kStringInit) == 0;
    bool exists = false;
    if (isStringInit) {
        exists = std::strcmp(sig, kStringInitSignature) == 0 && !Fails("stringinit");
    } else {
        const bool classicMain = isStatic && std::strcmp(name, "main") == 0 &&
                                 std::strcmp(sig, kArgumentsSignature) == 0 &&
                                 TheVm().settings.mainKind == "static";
        if (classicMain && Fails("nomain"))
            return nullptr;
        if (classicMain && Fails("nomain_exception")) {
            Throw("java/lang/NoSuchMethodError");
            return nullptr;
        }
        exists = MethodExists(owner->name, name, sig, isStatic);
    }
    if (!exists) {
        Throw("java/lang/NoSuchMethodError");
        return nullptr;
    }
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

jbyteArray JNICALL NewByteArray(JNIEnv*, jsize length)
{
    Enter("NewByteArray");
    if (length < 0) {
        Throw("java/lang/NegativeArraySizeException");
        return nullptr;
    }
    if (Fails("newbytearray")) {
        Throw("java/lang/OutOfMemoryError");
        return nullptr;
    }
    Object* array = NewHeapObject(Object::ByteArray, "[B");
    array->bytes.assign(static_cast<std::size_t>(length), 0);
    return static_cast<jbyteArray>(NewLocalRef(array));
}

void JNICALL SetByteArrayRegion(JNIEnv*, jbyteArray array, jsize start, jsize length,
                                const jbyte* buffer)
{
    Enter("SetByteArrayRegion");
    Object* target = Deref(array, "SetByteArrayRegion");
    if (!target || target->kind != Object::ByteArray) {
        Misuse("SetByteArrayRegion without a byte array");
        return;
    }
    if (start < 0 || length < 0 ||
        static_cast<std::size_t>(start) + static_cast<std::size_t>(length) > target->bytes.size()) {
        Throw("java/lang/ArrayIndexOutOfBoundsException");
        return;
    }
    if (length > 0)
        std::memcpy(target->bytes.data() + start, buffer, static_cast<std::size_t>(length));
    if (Fails("newobject_exception"))
        Throw("java/lang/ArrayStoreException");
}

jobject NewString(Object* owner, Method* method, jobject bytes)
{
    (void)owner;
    (void)method;
    Object* source = Deref(bytes, "NewObject");
    if (!source || source->kind != Object::ByteArray) {
        Throw("java/lang/NullPointerException");
        return nullptr;
    }
    Vm& vm = TheVm();
    bool fails = Fails("newobject");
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

std::string BytesOf(jobject reference, const char* function)
{
    Object* object = Deref(reference, function);
    if (!object || object->kind != Object::String)
        return std::string();
    return std::string(object->bytes.begin(), object->bytes.end());
}

// A constructor call: a String from bytes, an instance of the main class,
// a PrintStream on a file. first and second: its arguments, as many as it
// takes.
jobject NewObjectFrom(jclass clazz, jmethodID methodID, jobject first, jobject second)
{
    Enter("NewObject");
    Object* owner = Deref(clazz, "NewObject");
    Method* method = reinterpret_cast<Method*>(methodID);
    if (!owner || !method || method->owner != owner || method->name != kStringInit) {
        Misuse("NewObject with a constructor of another class");
        return nullptr;
    }
    if (owner->name == kStringClass)
        return NewString(owner, method, first);
    if (owner->name == kPrintStreamClass) {
        const std::string path = BytesOf(first, "NewObject");
        Record("printstream " + path + " " + BytesOf(second, "NewObject"));
        return NewLocalRef(NewHeapObject(Object::PrintStream, path));
    }
    Record("new " + owner->name);
    return NewLocalRef(NewHeapObject(Object::Instance, owner->name));
}

jobject JNICALL NewObjectV(JNIEnv*, jclass clazz, jmethodID methodID, va_list args)
{
    Method* method = reinterpret_cast<Method*>(methodID);
    const bool two = method && method->owner && method->owner->name == kPrintStreamClass;
    const bool none = method && method->signature == kNoArgumentsSignature;
    jobject first = none ? nullptr : va_arg(args, jobject);
    jobject second = two ? va_arg(args, jobject) : nullptr;
    return NewObjectFrom(clazz, methodID, first, second);
}

jobject JNICALL NewObject(JNIEnv* env, jclass clazz, jmethodID methodID, ...)
{
    va_list args;
    va_start(args, methodID);
    jobject result = NewObjectV(env, clazz, methodID, args);
    va_end(args);
    return result;
}

jobject JNICALL NewObjectA(JNIEnv*, jclass clazz, jmethodID methodID, const jvalue* args)
{
    Method* method = reinterpret_cast<Method*>(methodID);
    const bool none = method && method->signature == kNoArgumentsSignature;
    return NewObjectFrom(clazz, methodID, none || !args ? nullptr : args[0].l,
                         !none && args && method->owner->name == kPrintStreamClass ? args[1].l
                                                                                 : nullptr);
}

jobjectArray JNICALL NewObjectArray(JNIEnv*, jsize length, jclass elementClass, jobject initial)
{
    Enter("NewObjectArray");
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
    if (elementType->name == kStringClass)
        TheVm().argumentArrayMade = true;
    return static_cast<jobjectArray>(NewLocalRef(array));
}

void JNICALL SetObjectArrayElement(JNIEnv*, jobjectArray array, jsize index, jobject value)
{
    Enter("SetObjectArrayElement");
    Object* target = Deref(array, "SetObjectArrayElement");
    if (!target || target->kind != Object::ObjectArray) {
        Misuse("SetObjectArrayElement without an array");
        return;
    }
    if (index < 0 || static_cast<std::size_t>(index) >= target->elements.size()) {
        Throw("java/lang/ArrayIndexOutOfBoundsException");
        return;
    }
    Object* element = Deref(value, "SetObjectArrayElement");
    if (element)
        element->storedInArray = true;
    target->elements[static_cast<std::size_t>(index)] = element;
}

const char* JNICALL GetStringUTFChars(JNIEnv*, jstring text, jboolean* isCopy)
{
    Enter("GetStringUTFChars");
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
    return vm.utfBuffers.back()->c_str();
}

void JNICALL ReleaseStringUTFChars(JNIEnv*, jstring, const char* chars)
{
    Enter("ReleaseStringUTFChars", true);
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

// The moment a real VM writes the archive its options asked for.
void WriteArchive()
{
    Vm& vm = TheVm();
    if (!vm.archivePath.empty())
        Record("archive " + vm.archivePath);
}

// The end of the process through System.exit, as a real VM ends it: the
// archive first, then the hook, then the exit function.
void ExitAsSystemExit(int status)
{
    Vm& vm = TheVm();
    WriteArchive();
    Record("exit " + std::to_string(status));
    if (vm.exitHook)
        vm.exitHook(status);
    g_exit(status);
}

Method* CalledMethod(jmethodID methodID, const char* function, bool isStatic)
{
    Method* method = reinterpret_cast<Method*>(methodID);
    if (!method || method->isStatic != isStatic) {
        Misuse(std::string(function) + " with a method of another kind");
        return nullptr;
    }
    return method;
}

// A main method of the class's kind: on the class, or on an instance of it.
// arguments: the String[], or null for a main without arguments.
void RunMain(const std::string& className, Method* method, jobject arguments, const char* function)
{
    const bool withArguments = method->signature == kArgumentsSignature;
    const std::string& kind = TheVm().settings.mainKind;
    Record(kind == "static" ? "main " + className : "main " + className + " " + kind);
    if (withArguments) {
        Object* array = Deref(arguments, function);
        if (!array || array->kind != Object::ObjectArray) {
            Misuse(std::string(function) + " without an argument array");
        } else {
            for (Object* element : array->elements)
                Record(element ? "arg " + Hex(element->bytes) : std::string("arg null"));
        }
    }

    const std::string& waitFile = TheVm().settings.mainWaitFile;
    if (!waitFile.empty()) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < deadline) {
            if (std::FILE* file = std::fopen(waitFile.c_str(), "rb")) {
                std::fclose(file);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }

    Vm& vm = TheVm();
    if (vm.settings.mainExits) {
        ExitAsSystemExit(vm.settings.exitStatus);
        return;
    }

    if (Fails("throw"))
        Throw("java/lang/IllegalStateException");
}

void CallStatic(jclass clazz, jmethodID methodID, va_list* args, const jvalue* values)
{
    const char* function = "CallStaticVoidMethod";
    Enter(function);
    Object* owner = Deref(clazz, function);
    Method* method = CalledMethod(methodID, function, true);
    if (!owner || !method || method->owner != owner) {
        Misuse("CallStaticVoidMethod with a method of another class");
        return;
    }
    const bool takesOne = method->signature != kNoArgumentsSignature;
    jobject argument = nullptr;
    if (takesOne)
        argument = args ? va_arg(*args, jobject) : (values ? values[0].l : nullptr);
    if (owner->name == kSystemClass && method->name == "setErr") {
        Object* stream = Deref(argument, function);
        TheVm().err = stream;
        Record(std::string("seterr ") + (stream && !stream->name.empty() ? stream->name : "stderr"));
        return;
    }
    RunMain(owner->name, method, argument, function);
}

void JNICALL CallStaticVoidMethod(JNIEnv*, jclass clazz, jmethodID methodID, ...)
{
    va_list args;
    va_start(args, methodID);
    CallStatic(clazz, methodID, &args, nullptr);
    va_end(args);
}

void JNICALL CallStaticVoidMethodV(JNIEnv*, jclass clazz, jmethodID methodID, va_list args)
{
    va_list copy;
    va_copy(copy, args);
    CallStatic(clazz, methodID, &copy, nullptr);
    va_end(copy);
}

void JNICALL CallStaticVoidMethodA(JNIEnv*, jclass clazz, jmethodID methodID, const jvalue* args)
{
    CallStatic(clazz, methodID, nullptr, args);
}

void CallInstance(jobject object, jmethodID methodID, va_list* args, const jvalue* values)
{
    const char* function = "CallVoidMethod";
    Enter(function);
    Object* target = Deref(object, function);
    Method* method = CalledMethod(methodID, function, false);
    if (!target || !method) {
        Misuse("CallVoidMethod without an object");
        return;
    }
    if (target->kind == Object::PrintStream && method->name == "close") {
        Record("close " + target->name);
        return;
    }
    if (target->kind != Object::Instance || method->owner->name != target->name) {
        Misuse("CallVoidMethod with a method of another class");
        return;
    }
    jobject arguments = nullptr;
    if (method->signature == kArgumentsSignature)
        arguments = args ? va_arg(*args, jobject) : (values ? values[0].l : nullptr);
    RunMain(target->name, method, arguments, function);
}

void JNICALL CallVoidMethod(JNIEnv*, jobject object, jmethodID methodID, ...)
{
    va_list args;
    va_start(args, methodID);
    CallInstance(object, methodID, &args, nullptr);
    va_end(args);
}

void JNICALL CallVoidMethodV(JNIEnv*, jobject object, jmethodID methodID, va_list args)
{
    va_list copy;
    va_copy(copy, args);
    CallInstance(object, methodID, &copy, nullptr);
    va_end(copy);
}

void JNICALL CallVoidMethodA(JNIEnv*, jobject object, jmethodID methodID, const jvalue* args)
{
    CallInstance(object, methodID, nullptr, args);
}

// --- The runtime's launcher helper and System --------------------------------

// What the real helper prints when it refuses, to System.err as it stands,
// before it calls System.exit(1).
void Refuse(const std::string& text)
{
    Vm& vm = TheVm();
    Record("refuse " + text);
    if (vm.err && !vm.err->name.empty())
        g_fileWriter(vm.err->name, text + "\n");
    else
        std::fprintf(stderr, "%s\n", text.c_str());
    ExitAsSystemExit(1);
}

jobject CheckAndLoadMain(int mode, jobject what)
{
    Vm& vm = TheVm();
    const std::string target = BytesOf(what, "CallStaticObjectMethod");
    Record("helper checkAndLoadMain " + std::to_string(mode) + " " + target);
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

jobject CallStaticObject(jclass clazz, jmethodID methodID, va_list* args, const jvalue* values)
{
    const char* function = "CallStaticObjectMethod";
    Enter(function);
    Object* owner = Deref(clazz, function);
    Method* method = CalledMethod(methodID, function, true);
    if (!owner || !method || method->owner != owner) {
        Misuse("CallStaticObjectMethod with a method of another class");
        return nullptr;
    }
    if (method->name == "checkAndLoadMain") {
        const int printToStderr = args ? va_arg(*args, int) : values[0].z;
        const int mode = args ? va_arg(*args, int) : values[1].i;
        jobject what = args ? va_arg(*args, jobject) : values[2].l;
        if (!printToStderr)
            Misuse("checkAndLoadMain printing to standard output");
        return CheckAndLoadMain(mode, what);
    }
    if (method->name == "makePlatformString") {
        if (args)
            (void)va_arg(*args, int);
        jobject bytes = args ? va_arg(*args, jobject) : values[1].l;
        Object* source = Deref(bytes, function);
        if (!source || source->kind != Object::ByteArray) {
            Throw("java/lang/NullPointerException");
            return nullptr;
        }
        Object* text = NewHeapObject(Object::String, kStringClass);
        text->bytes = source->bytes;
        return NewLocalRef(text);
    }
    // System.getProperty: the one property the launcher asks for.
    jobject name = args ? va_arg(*args, jobject) : values[0].l;
    if (BytesOf(name, function) != "sun.jnu.encoding")
        return nullptr;
    Object* text = NewHeapObject(Object::String, kStringClass);
    const std::string encoding = "UTF-8";
    text->bytes.assign(encoding.begin(), encoding.end());
    return NewLocalRef(text);
}

jobject JNICALL CallStaticObjectMethod(JNIEnv*, jclass clazz, jmethodID methodID, ...)
{
    va_list args;
    va_start(args, methodID);
    jobject result = CallStaticObject(clazz, methodID, &args, nullptr);
    va_end(args);
    return result;
}

jobject JNICALL CallStaticObjectMethodV(JNIEnv*, jclass clazz, jmethodID methodID, va_list args)
{
    va_list copy;
    va_copy(copy, args);
    jobject result = CallStaticObject(clazz, methodID, &copy, nullptr);
    va_end(copy);
    return result;
}

jobject JNICALL CallStaticObjectMethodA(JNIEnv*, jclass clazz, jmethodID methodID,
                                        const jvalue* args)
{
    return CallStaticObject(clazz, methodID, nullptr, args);
}

// getMainType() of Java 21: bit 0 a main without arguments, bit 1 an
// instance main.
jint MainType()
{
    const std::string& kind = TheVm().settings.mainKind;
    jint type = 0;
    if (kind.compare(0, 8, "instance") == 0)
        type |= 2;
    if (kind.size() > 7 && kind.compare(kind.size() - 7, 7, "-noargs") == 0)
        type |= 1;
    return type;
}

jint JNICALL CallStaticIntMethodV(JNIEnv*, jclass clazz, jmethodID methodID, va_list)
{
    Enter("CallStaticIntMethod");
    Method* method = CalledMethod(methodID, "CallStaticIntMethod", true);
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

jfieldID JNICALL GetStaticFieldID(JNIEnv*, jclass clazz, const char* name, const char* sig)
{
    Enter("GetStaticFieldID");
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

jboolean JNICALL GetStaticBooleanField(JNIEnv*, jclass, jfieldID fieldID)
{
    Enter("GetStaticBooleanField");
    const Field* field = reinterpret_cast<const Field*>(fieldID);
    const jint type = MainType();
    if (!field || field->owner != kHelperClass) {
        Misuse("GetStaticBooleanField of another field");
        return JNI_FALSE;
    }
    if (field->name == "isStaticMain")
        return (type & 2) ? JNI_FALSE : JNI_TRUE;
    return (type & 1) ? JNI_TRUE : JNI_FALSE;
}

jobject JNICALL GetStaticObjectField(JNIEnv*, jclass, jfieldID fieldID)
{
    Enter("GetStaticObjectField");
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

jint JNICALL ThrowException(JNIEnv*, jthrowable throwable)
{
    Enter("Throw");
    Object* object = Deref(throwable, "Throw");
    if (!object || object->kind != Object::Throwable) {
        Misuse("Throw without a throwable");
        return JNI_ERR;
    }
    TheVm().pending = object;
    return JNI_OK;
}

jthrowable JNICALL ExceptionOccurred(JNIEnv*)
{
    Enter("ExceptionOccurred", true);
    Vm& vm = TheVm();
    return vm.pending ? static_cast<jthrowable>(NewLocalRef(vm.pending)) : nullptr;
}

jboolean JNICALL ExceptionCheck(JNIEnv*)
{
    Enter("ExceptionCheck", true);
    return TheVm().pending ? JNI_TRUE : JNI_FALSE;
}

void JNICALL ExceptionDescribe(JNIEnv*)
{
    Enter("ExceptionDescribe", true);
    Record("describe");
    Vm& vm = TheVm();
    ++vm.counts.describes;
    // As the real one: printed to the error stream, then cleared.
    if (vm.pending)
        std::fprintf(stderr, "Exception in thread \"main\" %s (fake VM)\n", vm.pending->name.c_str());
    vm.pending = nullptr;
}

void JNICALL ExceptionClear(JNIEnv*)
{
    Enter("ExceptionClear", true);
    TheVm().pending = nullptr;
}

void JNICALL DeleteLocalRef(JNIEnv*, jobject reference)
{
    Enter("DeleteLocalRef", true);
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
    std::fputs("fake VM: a JNI function it does not implement was called\n", stderr);
    std::abort();
}

// --- JavaVM -------------------------------------------------------------------

JNIEnv g_env;
JavaVM g_javaVm;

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

jint JNICALL DestroyJavaVM(JavaVM*)
{
    Vm& vm = TheVm();
    if (vm.created && !vm.destroyed)
        WriteArchive();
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
    return vm.created ? JNI_OK : JNI_ERR;
}

jint JNICALL AttachCurrentThread(JavaVM*, void** env, void*)
{
    Vm& vm = TheVm();
    if (!vm.created || vm.destroyed)
        return JNI_ERR;
    vm.attached = true;
    *env = &g_env;
    return JNI_OK;
}

jint JNICALL DetachCurrentThread(JavaVM*)
{
    Vm& vm = TheVm();
    Record("detach");
    ++vm.counts.detaches;
    if (!vm.attached)
        Misuse("DetachCurrentThread of a thread not attached");
    if (Fails("detach"))
        return JNI_ERR;
    vm.attached = false;
    return JNI_OK;
}

jint JNICALL GetEnv(JavaVM*, void** env, jint)
{
    Vm& vm = TheVm();
    if (!vm.attached) {
        *env = nullptr;
        return JNI_EDETACHED;
    }
    *env = &g_env;
    return JNI_OK;
}

template <typename Table>
void FillWithTraps(Table& table)
{
    void (JNICALL *trap)() = &Unimplemented;
    void* slots[sizeof(Table) / sizeof(void*)];
    for (void*& slot : slots)
        std::memcpy(&slot, &trap, sizeof(void*));
    std::memcpy(&table, slots, sizeof(Table));
}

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
        t.CallStaticVoidMethod = &CallStaticVoidMethod;
        t.CallVoidMethod = &CallVoidMethod;
        t.CallVoidMethodV = &CallVoidMethodV;
        t.CallVoidMethodA = &CallVoidMethodA;
        t.CallStaticObjectMethod = &CallStaticObjectMethod;
        t.CallStaticObjectMethodV = &CallStaticObjectMethodV;
        t.CallStaticObjectMethodA = &CallStaticObjectMethodA;
        t.CallStaticIntMethod = &CallStaticIntMethod;
        t.CallStaticIntMethodV = &CallStaticIntMethodV;
        t.GetStaticFieldID = &GetStaticFieldID;
        t.GetStaticBooleanField = &GetStaticBooleanField;
        t.GetStaticObjectField = &GetStaticObjectField;
        t.Throw = &ThrowException;
        t.CallStaticVoidMethodV = &CallStaticVoidMethodV;
        t.CallStaticVoidMethodA = &CallStaticVoidMethodA;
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
        t.AttachCurrentThreadAsDaemon = &AttachCurrentThread;
        return t;
    }();
    return &table;
}

bool IsSupportedVersion(jint version)
{
    return version == JNI_VERSION_1_2 || version == JNI_VERSION_1_4 ||
           version == JNI_VERSION_1_6 || version == JNI_VERSION_1_8 || version == JNI_VERSION_9 ||
           version == JNI_VERSION_10;
}

}  // namespace

bool ParseFailure(const std::string& text, Settings& settings)
{
    static const char* const steps[] = {
        "create",   "stringclass", "stringinit", "newbytearray",     "newobject",
        "newobject_exception", "utfchars", "findclass", "nomain", "nomain_exception",
        "newobjectarray", "argstring", "throw", "detach", "abort"};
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

void Reset(const Settings& settings)
{
    delete g_vm;
    g_vm = new Vm();
    g_vm->settings = settings;
}

void SetEventSink(EventSink sink)
{
    g_sink = sink;
}

void SetExitFunction(ExitFunction function)
{
    g_exit = function ? function : &std::exit;
}

void SetFileWriter(FileWriter writer)
{
    g_fileWriter = writer ? writer : &AppendToFile;
}

const std::vector<std::string>& Events()
{
    return TheVm().events;
}

Counts CurrentCounts()
{
    Vm& vm = TheVm();
    Counts counts = vm.counts;
    counts.leaked = LeakedRefs();
    counts.exceptionPending = vm.pending != nullptr;
    return counts;
}

jint JNICALL CreateJavaVM(JavaVM** javaVm, void** env, void* args)
{
    Vm& vm = TheVm();
    const JavaVMInitArgs* initArgs = static_cast<const JavaVMInitArgs*>(args);
    if (!javaVm || !env || !initArgs) {
        Misuse("JNI_CreateJavaVM without its arguments");
        return JNI_EINVAL;
    }
    char header[96];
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
        const char* const archiveOption = "-XX:ArchiveClassesAtExit=";
        if (std::strncmp(option, archiveOption, std::strlen(archiveOption)) == 0)
            vm.archivePath = option + std::strlen(archiveOption);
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
    if (result == JNI_OK && Fails("abort")) {
        // As a real VM whose boot layer cannot be resolved: it calls the
        // abort hook, then ends the process.
        Record("abort");
        if (vm.abortHook)
            vm.abortHook();
        g_exit(1);
        result = JNI_ERR;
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

    vm.created = true;
    vm.attached = true;
    return JNI_OK;
}

jint JNICALL GetDefaultJavaVMInitArgs(void* args)
{
    Record("defaults");
    const jint* version = static_cast<const jint*>(args);
    return version && IsSupportedVersion(*version) ? JNI_OK : JNI_EVERSION;
}

}  // namespace fakejvm
