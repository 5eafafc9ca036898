// One request to the recogniser: the one code path of a one-shot run (main) and of every request
// the warm server serves. It parses the command line, answers --version and --check (languages,
// and the orientation data with --orient), or recognises the document under its deadline and puts
// the result in place; what it makes is in the run's cleanup list (RunCleanup) until it is done.
#pragma once
#include <functional>
#include <string>
#include <vector>

namespace ocr_bridge {

// How a status reaches whoever asked: the warm server's reply.
using Reply = std::function<void(int status)>;

// Runs the request (the command line without the program's name) and returns its exit status.
// With reply (the warm server) the status goes to reply exactly once, at the end, or from the
// watchdog when the document's deadline has passed by a grace while the run is held up in a step
// that does not look at the clock; the run's result then never goes into place, and the server
// waits for the run before its next request (or ends when the run does not come back). Without
// reply (a one-shot run) the watchdog ends the process with the deadline's status.
int RunRequest(const std::vector<std::string>& args, const Reply& reply);

} // namespace ocr_bridge
