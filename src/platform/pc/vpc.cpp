// The virtual PC's one instance, and the note every screen writer leaves.
#include "platform/pc/vpc.h"
#include <new>
#include "platform/pc/backend.h"

// Made by the compiler rather than at start-up: the run writes only the
// memories it uses (a batch print never touches the other adapter's).
// clang cannot make the C++ library's strings at compile time, so there (the
// fuzz targets' build) the record is made at start-up.
#if defined(__clang__)
VirtualPc vpc;
#else
constinit VirtualPc vpc;
#endif

void reset(VirtualPc& pc) {
    // Built again in place: the record is large, and assigning a temporary
    // copy of it costs a stack frame of its size.
    bool mono = pc.monochrome;
    pc.~VirtualPc();
    new (&pc) VirtualPc();
    pc.monochrome = mono;
}

void set_design_name(const std::string& name) { vpc.design_name = name; }

void mark_dirty() {
    ++vpc.generation;
    if (backend) backend->present(false);
}
