// An output written under a temporary name in the output's own folder and renamed into place at
// the end, so that a failed or killed run never leaves a partial file under the output's name.
//
// The temporary name is ".NAME.PID.partial" (plus a suffix). Its process holds a lock on it while
// it runs; a SIGKILL leaves the file behind, and the next run in the folder removes every such
// file whose lock is free and whose process is gone or is not a recogniser.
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

    // Flushes the file to the disk, checks its size (expectedSize, or not empty when it is -1) and
    // its content, closes it and renames it to the output. False with a reason; then the temporary
    // file is gone and the output as it was.
    bool Commit(off_t expectedSize, const Check& check, std::string& error);

    // Removes the temporary file now; safe in a signal handler or a watchdog about to end the process.
    static void RemoveFromAnywhere();

    // Removes the stale temporary files of a folder ("" for the current one) as Create does; the
    // number removed.
    static int RemoveStale(const std::string& folder);

private:
    bool Fail(const std::string& reason, std::string& error);

    std::string m_output;
    std::string m_folder;
    std::string m_partial;
    int m_fd = -1;
    off_t m_written = 0;
};

} // namespace ocr_bridge
