// The clock: monotonic, in milliseconds since the program started. Under the
// headless backend it is virtual and moves only with the key script.
#pragma once
#include <cstdint>

int64_t clock_ms();

// The same split into seconds and milliseconds, as the viewer compares them.
void clock_read(int32_t& seconds, int16_t& millis);
