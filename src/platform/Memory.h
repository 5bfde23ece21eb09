// Giving memory the program freed back to the system.
#pragma once

namespace tilvora {

// Hands the free memory the allocator still holds back to the system:
// after a burst of work (loading on its own thread, above all) the freed
// blocks otherwise stay counted as the process's resident memory.
void ReturnFreedMemory();

}  // namespace tilvora
