// Placeholder bodies until chart construction is built.
#include "construct/chart.h"
#include "construct/emit.h"
#include "construct/layout.h"
int16_t build_chart() { return 0; }
int16_t construct_chart(InputText&) { return 0; }
