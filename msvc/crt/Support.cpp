// What the compiler expects from a C++ runtime newer than msvcr90.dll, or from a C++ library that
// this build has none of.
#include <stdlib.h>

// The vtable of type_info, which every exception's type descriptor points to. The 2008 runtime
// matches thrown and caught types by their decorated names, never through this table, so a table of
// our own serves; its one slot (the destructor) is never called.
namespace {
void __cdecl TypeInfoDestructor() { abort(); }
} // namespace
extern "C" const void* const duderiz_type_info_vtable[1] __asm__("??_7type_info@@6B@") = {
    reinterpret_cast<const void*>(&TypeInfoDestructor)
};

// An exception that leaves a noexcept function ends the process, as the C++ rules have it.
extern "C" void __cdecl __std_terminate() { abort(); }

// Floating point in use: the 2008 runtime's C part knows no such marker.
extern "C" int _fltused = 0x9875;

// The stack probe that a function with more than a page of locals calls first, with the size in
// EAX: touches every page on the way down, in order, so the guard page moves along, then lowers
// ESP by the size and returns. ECX is kept.
__asm__(".text\n"
        ".globl __chkstk\n"
        ".globl __alloca_probe\n"
        "__chkstk:\n"
        "__alloca_probe:\n"
        "    pushl %ecx\n"
        "    leal 8(%esp), %ecx\n"
        "1:  cmpl $0x1000, %eax\n"
        "    jb 2f\n"
        "    subl $0x1000, %ecx\n"
        "    testl %eax, (%ecx)\n"
        "    subl $0x1000, %eax\n"
        "    jmp 1b\n"
        "2:  subl %eax, %ecx\n"
        "    testl %eax, (%ecx)\n"
        "    movl %esp, %eax\n"
        "    movl %ecx, %esp\n"
        "    movl (%eax), %ecx\n"
        "    pushl 4(%eax)\n"
        "    ret\n");
