#pragma once
#include <jni.h>

#include <string>

#include "launcher/StringList.h"

class Launcher;
class LauncherHelper;

// The folder of jvmPath up to and including its last "bin" and separator,
// where a JRE keeps the runtime libraries its VM library imports; empty
// when there is none.
std::string RuntimeBinFolder(const std::string& jvmPath, char separator);

// Loads the VM library at jvmPath and resolves its two invocation entries.
bool LoadVmLibrary(Launcher& launcher);

// Creates the process's VM with the VM options, and the exit hook when one
// is set; sets javaVm and jniEnv.
bool CreateVm(Launcher& launcher);

// A java.lang.String made from the bytes of text by the VM's default
// character set; null with the VM's exception pending on failure.
jstring NewPlatformString(Launcher& launcher, const std::string& text);
// The same on the calling thread's own JNI environment.
jstring NewPlatformString(JNIEnv* env, const std::string& text);

// A String of text for the runtime's helper: in the encoding the runtime
// takes file names in, where the helper can make one, else as
// NewPlatformString makes it.
jstring RuntimeString(Launcher& launcher, LauncherHelper& helper, const std::string& text);

// A String[] with one element per item; null on failure.
jobjectArray NewArgumentArray(Launcher& launcher, const StringList& items);
jobjectArray NewArgumentArray(JNIEnv* env, const StringList& items);

// Calls the main class's static main(String[]) and detaches the thread. A
// class without one runs the main the runtime chooses, where the runtime
// runs other forms; a jar or a module runs what the runtime's launcher
// helper chooses.
bool InvokeMainClass(Launcher& launcher);

// Shuts the VM down; waits for the program's non-daemon threads.
void DestroyVm(Launcher& launcher);
