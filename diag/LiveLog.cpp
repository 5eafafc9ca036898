// The live stage of the log. The channel to the viewer window is not built yet: lines stop here.
#include "LiveLog.h"

void SendLiveLogLine(const char*, int, const char*, va_list, DWORD) {}
