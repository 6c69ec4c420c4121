// What the self-extracting programs take in place of parts of the C++ run time
// they link in: the stock parts bring the exception machinery and a demangler,
// tens of kilobytes each, into a program whose code raises no exception.
//
// Allocation rests on malloc. Where exceptions are built in (the full program,
// whose explode decoder catches a lack of memory), a failed allocation raises
// std::bad_alloc as usual; elsewhere it, and every error path of the standard
// library, ends the program with a message. An uncaught exception does the
// same, without the stock handler's demangled type name.
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>

namespace {

constexpr int kExitFailed = 1;

[[noreturn]] void Quit(const char* message) {
    std::fputs(message, stderr);
    std::_Exit(kExitFailed);
}

void* Allocate(std::size_t size) noexcept { return std::malloc(size ? size : 1); }

}  // namespace

void* operator new(std::size_t size) {
    if (void* p = Allocate(size)) return p;
#if defined(__cpp_exceptions)
    throw std::bad_alloc();
#else
    Quit("Not enough memory.\n");
#endif
}
void* operator new[](std::size_t size) { return ::operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace __gnu_cxx {
// The handler std::terminate calls.
[[noreturn]] void __verbose_terminate_handler() { Quit("The program failed (not enough memory?).\n"); }
}  // namespace __gnu_cxx

#if !defined(__cpp_exceptions)
// The standard library's error paths, which raise exceptions in the stock run time.
namespace std {
[[noreturn]] void __throw_bad_alloc() { Quit("Not enough memory.\n"); }
[[noreturn]] void __throw_bad_array_new_length() { Quit("Not enough memory.\n"); }
[[noreturn]] void __throw_length_error(const char*) { Quit("Not enough memory.\n"); }
[[noreturn]] void __throw_logic_error(const char*) { Quit("Internal error (logic).\n"); }
[[noreturn]] void __throw_invalid_argument(const char*) { Quit("Internal error (invalid argument).\n"); }
[[noreturn]] void __throw_out_of_range(const char*) { Quit("Internal error (out of range).\n"); }
[[noreturn]] void __throw_out_of_range_fmt(const char*, ...) { Quit("Internal error (out of range).\n"); }
[[noreturn]] void __throw_bad_function_call() { Quit("Internal error (empty function).\n"); }
}  // namespace std
#endif
