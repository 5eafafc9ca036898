// One page recognised by one worker's engine, and a worker's loop over the document's pages.
#pragma once

namespace ocr_bridge {

class Pool;

// Recognises pages of the pool until none is left or the document fails.
void Work(Pool& pool);

// A worker's loop (Work) on its own thread or the caller's: an allocation failure or other
// exception fails the document instead of ending the process.
void WorkSafely(Pool& pool);

} // namespace ocr_bridge
