// Blank memory straight from the system: a private anonymous mapping is
// zero pages until it is written, wherever the C library's heap stands.
#include "platform/host/blankmemory.h"
#include <sys/mman.h>

void BlankMemoryRelease::operator()(uint8_t* block) const noexcept { ::munmap(block, bytes); }

BlankMemory blank_memory(size_t bytes) {
    if (bytes == 0) return BlankMemory();
    void* block = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (block == MAP_FAILED) return BlankMemory();
    return BlankMemory(static_cast<uint8_t*>(block), BlankMemoryRelease{bytes});
}
