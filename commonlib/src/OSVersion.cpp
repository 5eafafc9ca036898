/*
 * Asks ntdll for the system version once per object, on the first CheckWin8Version; until then,
 * and after a failed query, Major and Minor stay 0.
 */
#include "TavoCommonLib.h"

namespace {
struct OsVersionInfoW
{
    ULONG size, major, minor, build, platform;
    WCHAR csd[128];
};
typedef LONG(WINAPI* RtlGetVersionFn)(OsVersionInfoW*);
} // namespace

OSVersion::OSVersion() : m_major(0), m_minor(0), m_queried(false) {}
OSVersion::~OSVersion() {}

void OSVersion::Query()
{
    if (m_queried) return;
    m_queried = true;
    // RtlGetVersion reports the real version; GetVersionEx is capped by the manifest.
    auto fn = reinterpret_cast<RtlGetVersionFn>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("ntdll.dll"), "RtlGetVersion")));
    OsVersionInfoW info = {};
    info.size = sizeof info;
    if (fn && fn(&info) == 0) {
        m_major = info.major;
        m_minor = info.minor;
    }
}

int OSVersion::CheckWin8Version()
{
    Query();
    // 10.0 passes on the major number alone, 6.2 on both, while 6.1 or an unread 0.0 gives 0.
    return m_major > 6 || (m_major == 6 && m_minor >= 2);
}
