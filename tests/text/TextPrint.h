// The text core's own texts in GoogleTest's messages.
#pragma once
#include "Buffers.h"
#include <ostream>

inline void PrintTo(const Text& text, std::ostream* out) { *out << '"' << text.c_str() << '"'; }
