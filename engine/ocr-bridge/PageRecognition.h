// One page recognised by one worker's engine, and a worker's loop over the document's pages.
#pragma once

namespace ocr_bridge {

class Pool;

// Recognises pages of the pool until none is left or the document fails.
void Work(Pool& pool);

} // namespace ocr_bridge
