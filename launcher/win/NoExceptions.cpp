// The launcher is built without exceptions. The standard library still
// reports a failed allocation or an impossible length by throwing, and its
// functions that throw would link in the exception classes, the unwinder and
// the threads library: most of the executable's size. Here those failures
// end the process at once, as an exception that nothing catches ended it
// before (through std::terminate). Only launcher.exe links this file.
//
// Every throwing helper that libstdc++ keeps in one object file is defined
// here, so that object file is never linked: a missing one would bring it
// back and the link would fail on the duplicates, not silently grow.
#include <cstdlib>
#include <new>
#include <string>

void* operator new(std::size_t size)
{
    void* memory = std::malloc(size != 0 ? size : 1);
    if (!memory)
        std::abort();
    return memory;
}

void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    return std::malloc(size != 0 ? size : 1);
}

void operator delete(void* memory) noexcept
{
    std::free(memory);
}

void operator delete(void* memory, std::size_t) noexcept
{
    std::free(memory);
}

void operator delete(void* memory, const std::nothrow_t&) noexcept
{
    std::free(memory);
}

namespace std {

void __throw_bad_exception() { abort(); }
void __throw_bad_alloc() { abort(); }
void __throw_bad_array_new_length() { abort(); }
void __throw_bad_cast() { abort(); }
void __throw_bad_typeid() { abort(); }
void __throw_logic_error(const char*) { abort(); }
void __throw_domain_error(const char*) { abort(); }
void __throw_invalid_argument(const char*) { abort(); }
void __throw_length_error(const char*) { abort(); }
void __throw_out_of_range(const char*) { abort(); }
void __throw_out_of_range_fmt(const char*, ...) { abort(); }
void __throw_runtime_error(const char*) { abort(); }
void __throw_range_error(const char*) { abort(); }
void __throw_overflow_error(const char*) { abort(); }
void __throw_underflow_error(const char*) { abort(); }
// Kept in an object file of its own (an empty std::function called), which
// would bring the exception classes back just the same.
void __throw_bad_function_call() { abort(); }

}  // namespace std
