#include "platform/vpc.h"

VirtualPc vpc;

void reset(VirtualPc& pc) {
    bool mono = pc.monochrome;
    pc = VirtualPc{};
    pc.monochrome = mono;
}
