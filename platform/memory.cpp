#include "platform/memory.h"

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace platform {

void keepLargeBuffers()
{
#ifdef __GLIBC__
    // Blocks up to 32 MB from the heap (glibc's own ceiling for its moving threshold), and up to
    // 64 MB of free heap kept for the next import rather than handed back at once.
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);
#endif
}

} // namespace platform
