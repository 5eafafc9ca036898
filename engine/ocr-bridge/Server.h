// The warm recogniser: "ocr-bridge --serve PORT SECRET-FILE" (see WarmProtocol.h).
#pragma once
#include "Arguments.h"

namespace ocr_bridge {

// A whole document run, as the one-shot recogniser does it: its exit status.
typedef int (*DocumentRun)(const Arguments& a);

bool IsServeCommand(int argc, char** argv);

// Starts the server and returns, as the launcher, once it is connected: 0, or the status of a
// server that could not start. The server itself never returns.
int Serve(int argc, char** argv, DocumentRun run);

} // namespace ocr_bridge
