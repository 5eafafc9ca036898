// The warm recogniser's messages. The adaptor listens on a loopback port and starts
//   ocr-bridge --serve PORT SECRET-FILE
// which writes a new secret (the token) into SECRET-FILE, a new file of mode 0600 in a folder that
// no other user can change, and returns once its server has connected to the port and said hello
// with it; the adaptor then reads the file, removes it, and takes the connection whose hello
// carries the token (a stranger on the port is refused). The server then serves
// one request after the other on that connection, each the recogniser's command line without the
// program's name, and answers each with the exit status a run of that command line would have
// had, once its result is in place. It ends when the connection closes or the host process ends.
//
//   server: "ocr-bridge warm 1 TOKEN PID\n"
//   adaptor: "run N\n" and N arguments, each "LENGTH\n" and its bytes and "\n"
//   server: "done STATUS\n"
#pragma once
#include <string>
#include <vector>

namespace ocr_bridge {

const char kServeOption[] = "--serve";
// The token is hex digits, a secret shared by the adaptor and the server it started; it never
// appears on a command line.
const size_t kWarmTokenDigits = 32;
const size_t kMaxWarmArguments = 100000;
const size_t kMaxWarmArgumentBytes = 65536;

bool IsWarmToken(const std::string& token);

std::string WarmHello(const std::string& token, unsigned long pid);
std::string WarmRequest(const std::vector<std::string>& args);
std::string WarmReply(int status);

// Each takes one whole message from the front of buffer: Complete with it removed, Partial when
// more bytes are needed, Bad for bytes that are no such message (the connection is done).
enum class WarmParse { Complete, Partial, Bad };
WarmParse TakeWarmHello(std::string& buffer, std::string& token, unsigned long& pid);
WarmParse TakeWarmRequest(std::string& buffer, std::vector<std::string>& args);
WarmParse TakeWarmReply(std::string& buffer, int& status);

} // namespace ocr_bridge
