#pragma once
// A listing of a big site frees megabytes and builds as many again at once. The C library
// would hand the freed top of the heap back to the system each time, and the next listing
// would fault it all in again (a third of its time at 10000 people): up to 64 MiB stay.
#if __has_include(<malloc.h>)
#include <malloc.h>
#endif

inline void keepFreedHeap()
{
#ifdef M_TRIM_THRESHOLD
    mallopt(M_TRIM_THRESHOLD, 64 << 20);
#endif
}
