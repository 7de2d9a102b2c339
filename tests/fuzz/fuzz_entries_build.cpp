// The fuzz targets' entry points, compiled into this test program as the
// fuzz build compiles them into its targets, so that both run the same code.
#include "../../fuzz/fuzz_entries.cpp"
