// An output written under a temporary name in the output's own folder and renamed into place at
// the end, so that a failed or killed run never leaves a partial file under the output's name.
#pragma once
#include <string>

namespace ocr_bridge {

class PartialFile
{
public:
    // suffix ends the temporary name (a writer that appends its own extension needs it).
    PartialFile(const std::string& output, const std::string& suffix = "");
    ~PartialFile();
    PartialFile(const PartialFile&) = delete;
    PartialFile& operator=(const PartialFile&) = delete;

    // Creates the temporary file, which proves the folder writable; false with a reason.
    bool Create(std::string& error);
    const std::string& Path() const { return m_partial; }
    // Renames the temporary file to the output; false with a reason (the temporary file is gone).
    bool Commit(std::string& error);
    // Removes the temporary file now; safe in a signal handler or a watchdog about to end the process.
    static void RemoveFromAnywhere();

private:
    std::string m_output;
    std::string m_partial;
    bool m_created = false;
};

} // namespace ocr_bridge
