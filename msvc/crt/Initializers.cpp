#include "Initializers.h"

// The linker sorts the .CRT$XC* sections by name and merges them: A, then the compiler's U, then Z.
#pragma section(".CRT$XCA", read)
#pragma section(".CRT$XCZ", read)
extern "C" {
__declspec(allocate(".CRT$XCA")) extern const StartFunction duderiz_first_initializer = nullptr;
__declspec(allocate(".CRT$XCZ")) extern const StartFunction duderiz_last_initializer = nullptr;
// The runtime's walk over such a list, which skips the zeros the linker may pad with.
__declspec(dllimport) void __cdecl _initterm(const StartFunction* begin, const StartFunction* end);
}

void RunStaticInitializers() { _initterm(&duderiz_first_initializer, &duderiz_last_initializer); }
