// The virtual PC's one instance, and the note every screen writer leaves.
#include "platform/vpc.h"
#include "platform/backend/backend.h"

VirtualPc vpc;

void reset(VirtualPc& pc) {
    bool mono = pc.monochrome;
    pc = VirtualPc{};
    pc.monochrome = mono;
}

void mark_dirty() {
    ++vpc.generation;
    if (backend) backend->present(false);
}
