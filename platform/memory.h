#pragma once

namespace platform {

// Statements, worksheets and lists pass through buffers of megabytes that live for one import or
// one refresh. Kept in the heap once freed instead of being unmapped, the next one does not fault
// every page in again (a third of a statement import's time went to that). Call once at start.
void keepLargeBuffers();

} // namespace platform
