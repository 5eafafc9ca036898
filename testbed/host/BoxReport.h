// Message boxes in a command-line run: nobody may see them, so each one of this process is printed
// on standard error with its caption and text and closed as its default button would close it.
#pragma once
#include <windows.h>

namespace boxreport {

// From now on, for the rest of the process: the calling thread's boxes are caught as they open
// (a hook), those of any other thread of the process by a watcher.
void Start();
// While paused (a dialog a person works in), boxes stay open and are left to the person.
void Pause(bool paused);
// Boxes seen so far that meant failure: caption "Error", or a stop or warning icon.
int Failures();

} // namespace boxreport
