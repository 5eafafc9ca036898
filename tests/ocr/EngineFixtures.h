// Helpers of the engine tests: engine folders, registry layouts of engine keys, and child hosts
// whose message boxes are told apart from those of other test processes.
#pragma once
#include "AdaptorJournal.h"
#include "TestSupport.h"
#include <string>
#include <vector>

namespace engine_tests {

const char kEngineFile[] = "QUEN_OCR32_DLL.dll";

inline std::string EnginePathIn(const std::string& folder) { return folder + "\\" + kEngineFile; }

// The wide form of an ANSI path, with the long-path prefix when the ANSI limit would refuse it.
inline std::wstring WidePath(const std::string& path)
{
    int n = MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, nullptr, 0);
    std::wstring wide(static_cast<size_t>(n > 0 ? n - 1 : 0), L'\0');
    if (n > 1) MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, &wide[0], n);
    return path.size() < MAX_PATH - 12 ? wide : L"\\\\?\\" + wide;
}

// Copies the engine stand-in into folder (which may be longer than the ANSI path limit).
inline void PlaceEngine(const std::string& folder, const std::string& name = kEngineFile)
{
    std::string from = EnginePathIn(testing_support::BinDir());
    std::string to = folder + "\\" + name;
    ASSERT_TRUE(CopyFileW(WidePath(from).c_str(), WidePath(to).c_str(), FALSE)) << to << " error " << GetLastError();
}

// A folder path of exactly length characters below base, made of real folders.
inline std::string MakeFolderOfLength(const std::string& base, size_t length)
{
    std::string path = base;
    EXPECT_LT(path.size() + 2, length) << "the scratch folder is too long already: " << path;
    while (path.size() < length) {
        size_t room = length - path.size() - 1; // after the backslash
        // Leave no remainder shorter than one character for the next component.
        size_t part = room > 120 ? 100 : room;
        path += "\\" + std::string(part, 'd');
        if (!CreateDirectoryW(WidePath(path).c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
            ADD_FAILURE() << "cannot make " << path << " error " << GetLastError();
    }
    EXPECT_EQ(length, path.size());
    return path;
}

// The engine paths that the adaptor was asked to initialise, in order.
inline std::vector<std::string> InitPaths(const testing_support::AdaptorSetup& adaptor)
{
    std::vector<std::string> paths;
    for (const testing_support::AdaptorCall& c : adaptor.Calls("init")) paths.push_back(c.Get("path"));
    return paths;
}

inline std::vector<std::string> BoxTexts(const std::vector<testing_support::SeenBox>& boxes, DWORD processId)
{
    std::vector<std::string> texts;
    for (const testing_support::SeenBox& b : boxes)
        if (b.processId == processId) texts.push_back(b.text);
    return texts;
}

// Boxes of this process must have no owner window.
inline void ExpectNoOwners(const std::vector<testing_support::SeenBox>& boxes, DWORD processId)
{
    for (const testing_support::SeenBox& b : boxes) {
        if (b.processId == processId) {
            EXPECT_EQ(nullptr, b.owner) << "box \"" << b.text << "\" has an owner";
        }
    }
}

inline bool AdaptorLoadedHere() { return GetModuleHandleA("ZELOCR.dll") != nullptr; }

// One run of a Pagenta command in a host folder, with the message boxes that it showed.
struct HostRun
{
    testing_support::ProcessResult process;
    DWORD processId = 0;
    std::vector<std::string> boxes;    // texts of its "Error" boxes, in order
    std::vector<std::string> Lines(const std::string& prefix) const
    {
        std::vector<std::string> lines;
        size_t pos = 0;
        while (pos < process.output.size()) {
            size_t end = process.output.find('\n', pos);
            if (end == std::string::npos) end = process.output.size();
            std::string line = process.output.substr(pos, end - pos);
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (line.compare(0, prefix.size(), prefix) == 0) lines.push_back(line);
            pos = end + 1;
        }
        return lines;
    }
};

// Runs host.Exe() --plugin <bin>\DUDERIZ.dll <arguments>; the plug-in stays in bin, so the
// host's folder and the plug-in's differ. The host prints and closes its own boxes; an "Error" box
// makes its run fail.
inline HostRun RunHost(const testing_support::HostFolder& host, const std::string& arguments,
                       const testing_support::AdaptorSetup& adaptor)
{
    using namespace testing_support;
    HostRun run;
    run.process = RunProcess(Quote(host.Exe()) + " --plugin " + Quote(BinDir() + "\\DUDERIZ.dll") + " " + arguments,
                             60000, adaptor.Environment());
    EXPECT_FALSE(run.process.timedOut) << run.process.output;
    std::vector<std::string> id = run.Lines("process ");
    if (id.size() == 1) run.processId = std::strtoul(id[0].c_str() + 8, nullptr, 10);
    else ADD_FAILURE() << "no process line in:\n" << run.process.output;
    for (const ReportedBox& b : ReportedBoxes(run.process.output)) {
        EXPECT_EQ("Error", b.caption);
        EXPECT_FALSE(b.owned) << "box \"" << b.text << "\" has an owner";
        run.boxes.push_back(b.text);
    }
    EXPECT_EQ(run.boxes.empty() ? 0u : 1u, run.process.exitCode) << run.process.output;
    return run;
}

} // namespace engine_tests
