// Memory the system hands out blank. Its pages cost nothing until they are
// first written, so a buffer that a small chart fills only in part costs
// only the rows it draws into: a one-page print's bit buffer touches a
// fifth of its pages.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>

struct BlankMemoryRelease {
    size_t bytes = 0;
    void operator()(uint8_t* block) const noexcept;
};
using BlankMemory = std::unique_ptr<uint8_t, BlankMemoryRelease>;

// A block of that many zero bytes, or an empty one when the system has no
// room for it.
BlankMemory blank_memory(size_t bytes);
