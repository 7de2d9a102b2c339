// The Linux host reaching up into the PC's devices: refused.
#include "platform/pc/printer.h"
