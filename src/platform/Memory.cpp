// glibc keeps freed memory in its arenas; malloc_trim gives back every
// whole free page, in all of them.
#include "platform/Memory.h"

#include <malloc.h>

namespace tilvora {

void ReturnFreedMemory()
{
    ::malloc_trim(0);
}

}  // namespace tilvora
