// Stands in for the program that opens results: records its command line and exits.
// The record goes to the file named by READER_RECORD, else to reader-calls.txt beside the program.
// Tests copy it alone into folders of their own, so it imports no C++ runtime: no guard template here.
#include <windows.h>
#include <cstring>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    char path[MAX_PATH] = "";
    DWORD n = GetEnvironmentVariableA("READER_RECORD", path, sizeof path);
    if (n == 0 || n >= sizeof path) {
        n = GetModuleFileNameA(nullptr, path, sizeof path);
        char* slash = std::strrchr(path, '\\');
        if (!slash || (slash - path) + 20 >= MAX_PATH) return 1;
        std::strcpy(slash + 1, "reader-calls.txt");
    }
    HANDLE h = CreateFileA(path, FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return 1;
    const char* line = GetCommandLineA();
    DWORD written = 0;
    WriteFile(h, line, static_cast<DWORD>(std::strlen(line)), &written, nullptr);
    WriteFile(h, "\r\n", 2, &written, nullptr);
    CloseHandle(h);
    return 0;
}
