// Placeholder bodies until the viewer and printing are built.
#include "output/print.h"
#include "output/viewer.h"
void view_chart() {}
void viewer_help() {}
void printchart() {}
