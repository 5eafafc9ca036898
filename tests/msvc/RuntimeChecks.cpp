// What this build's own start-up code and the 2008 runtime must get right, checked in a program of
// this build: exceptions thrown in Framework.dll and caught here, unwinding, static objects, the
// stack probe, C99's snprintf. Prints one line per check; exits 1 when one fails.
#include "Framework.h"
#include <cstdio>
#include <cstring>

namespace {

int g_failures = 0;

void Check(bool ok, const char* what)
{
    std::printf("%s: %s\n", ok ? "ok" : "FAIL", what);
    if (!ok) ++g_failures;
}

struct Constructed
{
    Constructed() : value(42) {}
    int value;
};
Constructed g_constructed;
CString g_global("made before main");

struct Counted
{
    explicit Counted(int& n) : count(n) {}
    ~Counted() { ++count; }
    int& count;
};

void ThrowThroughFrames(int& destroyed)
{
    Counted a(destroyed);
    CStringArray array;
    array.Add("one");
    Counted b(destroyed);
    array.GetAt(3); // out of range: Framework.dll throws
}

// More than a page of locals: the compiler probes the stack.
int BigFrame(int seed)
{
    volatile char buffer[64 * 1024];
    for (size_t i = 0; i < sizeof buffer; i += 4096) buffer[i] = static_cast<char>(seed + i / 4096);
    int sum = 0;
    for (size_t i = 0; i < sizeof buffer; i += 4096) sum += buffer[i];
    return sum;
}

} // namespace

// A fault is a failed check, not a wait for a debugger.
LONG WINAPI ReportFault(EXCEPTION_POINTERS* e)
{
    std::printf("FAIL: fault 0x%08lX at %p\n", e->ExceptionRecord->ExceptionCode, e->ExceptionRecord->ExceptionAddress);
    std::fflush(stdout);
    ExitProcess(3);
}

int main()
{
    SetUnhandledExceptionFilter(ReportFault);
    setvbuf(stdout, nullptr, _IONBF, 0);
    Check(g_constructed.value == 42 && g_global == "made before main", "static objects are constructed before main");

    int destroyed = 0;
    bool caught = false;
    try {
        ThrowThroughFrames(destroyed);
    } catch (CInvalidArgException* e) {
        caught = true;
        e->Delete();
    } catch (CException* e) {
        e->Delete();
    }
    Check(caught, "an exception thrown in Framework.dll is caught here by its type");
    Check(destroyed == 2, "unwinding destroys the frames' objects");

    bool memory = false;
    try {
        AfxThrowMemoryException();
    } catch (CException* e) {
        memory = true;
        e->Delete();
    }
    Check(memory, "a base class catches a derived exception");

    // A catch block that ends normally, after a nested exception was caught inside it.
    bool nested = false;
    try {
        AfxThrowUserException();
    } catch (CException* outer) {
        try {
            AfxThrowResourceException();
        } catch (CResourceException* inner) {
            nested = true;
            inner->Delete();
        }
        outer->Delete();
    }
    Check(nested, "an exception caught inside a catch block");

    // Each exception's text into a buffer smaller than any text: cut and ended, never past the end.
    // CAtlException once formatted its fallback text into the caller's buffer whole.
    CException* kinds[] = { new CMemoryException, new CInvalidArgException, new CAtlException(E_ACCESSDENIED),
                            new CAtlException(static_cast<HRESULT>(0xA0001234)) };
    bool bounded = true;
    for (CException* e : kinds) {
        char text[8];
        std::memset(text, 0x55, sizeof text);
        e->GetErrorMessage(text, 4);
        bounded = bounded && std::strlen(text) == 3 && text[4] == 0x55 && text[7] == 0x55;
        e->Delete();
    }
    Check(bounded, "GetErrorMessage keeps to the buffer it is given");

    // The memory exception for when there is no memory for one: a host's Delete leaves it alone.
    CMemoryException onStack(FALSE);
    onStack.Delete();
    char text[64] = "";
    Check(onStack.GetErrorMessage(text, sizeof text) && std::strcmp(text, "Out of memory.") == 0,
          "an exception that is not auto-deleting survives Delete");
    Check(onStack.IsKindOf(RUNTIME_CLASS(CException)) && !onStack.IsKindOf(RUNTIME_CLASS(CUserException)) &&
              std::strcmp(onStack.GetRuntimeClass()->m_lpszClassName, "CMemoryException") == 0,
          "the run-time classes name the class and lead to its bases");

    char small[4];
    int n = std::snprintf(small, sizeof small, "%s", "abcdef");
    Check(n == 6 && std::strcmp(small, "abc") == 0, "snprintf cuts, terminates and returns the length it needed");
    Check(std::snprintf(nullptr, 0, "%d-%d", 12, 345) == 6, "snprintf without a buffer returns the length");

    CString big;
    big.Format("[%s]", CString('q', 5000).GetString());
    Check(big.GetLength() == 5002 && big[0] == '[' && big[5001] == ']', "Format sizes a long text");

    Check(BigFrame(1) == 16 * 1 + (0 + 15) * 16 / 2, "a function with 64 KB of locals runs");

    std::printf(g_failures ? "%d check(s) failed\n" : "all checks passed\n", g_failures);
    return g_failures ? 1 : 0;
}
