// The warm recogniser: "ocr-bridge --serve PORT SECRET-FILE" (see WarmProtocol.h).
#pragma once

namespace ocr_bridge {

bool IsServeCommand(int argc, char** argv);

// Starts the server and returns, as the launcher, once it is connected: 0, or the status of a
// server that could not start. The server itself never returns.
int Serve(int argc, char** argv);

} // namespace ocr_bridge
