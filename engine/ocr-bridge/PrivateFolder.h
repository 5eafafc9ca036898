// A document's private temporary folder (mode 0700 in TMPDIR) for its page copies: registered in
// the run's cleanup list, removed with the document, and locked while it lives, so that a later
// run removes the folder of a run that was killed (SIGKILL) and never that of a live one.
#pragma once
#include <string>

namespace ocr_bridge {

class PrivateFolder
{
public:
    PrivateFolder() = default;
    ~PrivateFolder();
    PrivateFolder(const PrivateFolder&) = delete;
    PrivateFolder& operator=(const PrivateFolder&) = delete;

    // Removes the folders of ended runs, then makes this one; false with a reason.
    bool Create(std::string& error);
    bool Made() const { return m_fd >= 0; }
    const std::string& Path() const { return m_path; }

    // The folders of ended runs in the temporary folder that belong to this user; the number removed.
    static int RemoveStale(const std::string& temporary);
    // TMPDIR, or /tmp.
    static std::string Temporary();

private:
    std::string m_path;
    int m_fd = -1;
    int m_slot = -1;
};

} // namespace ocr_bridge
