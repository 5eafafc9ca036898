// An output written under a temporary name in the output's own folder and renamed into place at
// the end, so that a failed or killed run never leaves a partial file under the output's name.
//
// The temporary name is ".NAME.RANDOM.partial" (plus a suffix). Before it is made, the run makes
// the lock file ".ocr-bridge.RANDOM.lock" in the same folder, with the same random part, and holds
// a lock (flock) on it until the temporary file is renamed or removed. A SIGKILL leaves both
// behind; the next run in the folder removes, for a lock file whose lock is free, the temporary
// files with its random part, and the lock file. Nothing else in the folder is touched, whatever
// its name.
#pragma once
#include <functional>
#include <string>
#include <sys/types.h>

namespace ocr_bridge {

class PartialFile
{
public:
    // suffix ends the temporary name (a writer that appends its own extension needs it).
    PartialFile(const std::string& output, const std::string& suffix = "");
    ~PartialFile();
    PartialFile(const PartialFile&) = delete;
    PartialFile& operator=(const PartialFile&) = delete;

    // Removes stale temporary files of the folder, then creates this run's, which proves the folder
    // writable; false with a reason.
    bool Create(std::string& error);
    const std::string& Path() const { return m_partial; }

    // Appends to the temporary file through its own descriptor, every byte or a failure.
    bool Write(const std::string& data, std::string& error);

    // Reads back the finished temporary file (written by Write or by a library under Path()); a
    // check returns false with a reason when the file is not complete.
    using Check = std::function<bool(int fd, off_t size, std::string& why)>;
    // Asked just before the rename: false when the result must not go into place any more (its
    // request has been answered already).
    using MayRename = std::function<bool()>;

    // Flushes the file to the disk, checks its size (expectedSize, or not empty when it is -1) and
    // its content, closes it, renames it to the output and syncs the folder. False with a reason;
    // then the temporary file is gone and the output as it was.
    bool Commit(off_t expectedSize, const Check& check, std::string& error, const MayRename& mayRename = nullptr);

    // Removes the stale temporary files of a folder ("" for the current one) as Create does; the
    // number of temporary files removed.
    static int RemoveStale(const std::string& folder);

private:
    bool Fail(const std::string& reason, std::string& error);
    void RemoveOwnFiles();
    // Names with a new random part.
    void NewNames();

    std::string m_output;
    std::string m_suffix;
    std::string m_name;
    std::string m_folder;
    std::string m_partial;
    std::string m_lock;
    int m_fd = -1;
    bool m_made = false;
    int m_lockFd = -1;
    int m_partialSlot = -1;
    int m_lockSlot = -1;
    off_t m_written = 0;
};

} // namespace ocr_bridge
