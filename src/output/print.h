// Printing the chart on an Epson dot-matrix printer.
#pragma once
#include <cstdint>
void printchart();
