// What a run of the recogniser has made and must not leave behind (its partial result, the lock
// file that owns it, the private folder of its page copies), in one list that every way out
// empties: the run's own end, a signal, the host-death watch, the watchdog. The list is a fixed
// table read without locks or allocation, so a signal handler may remove what it names.
#pragma once
#include <string>

namespace ocr_bridge {

namespace run_cleanup {

enum class Kind { File, Folder };

// Registers a path before the thing is made; a slot number for Forget, or -1 when the path is too
// long or the table is full (the caller then does not make it).
int Remember(Kind kind, const std::string& path);

// The owner has removed or renamed it itself.
void Forget(int slot);

// Removes everything registered (a folder with the files in it). Safe from a signal handler and
// from any thread; entries stay registered, so a later call or the owner may remove them again.
void RemoveAll();

// From now on SIGINT, SIGTERM, SIGHUP and SIGPIPE end the process after RemoveAll, and a write
// past a file-size limit fails as on a full disk instead of ending it.
void InstallSignalHandlers();

// Removes a folder and the files in it without allocating: safe in a signal handler.
void RemoveFolder(const char* path);

} // namespace run_cleanup

} // namespace ocr_bridge
