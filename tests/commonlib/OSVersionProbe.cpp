// Prints what OSVersion reports, for a test that runs it under a chosen Windows version.
#include "TavoCommonLib.h"
#include <cstdio>

int main()
{
    OSVersion version;
    std::printf("win8orlater=%d\n", version.CheckWin8Version() ? 1 : 0);
    return 0;
}
