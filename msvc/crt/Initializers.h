// The compiler's lists of static initialisers (.CRT$XCU) between this module's own two markers.
#pragma once

typedef void(__cdecl* StartFunction)(void);

// Runs every initialiser of this module in the order the linker laid them out.
void RunStaticInitializers();
