// The import's fuzz entries, compiled into this test program as the fuzz
// build compiles them into its targets.
#include "../../fuzz/import_entries.cpp"
