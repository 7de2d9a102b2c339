int bad(void) { if ( ; }
int ok(void) { do { x(); } while (0); switch (k) { default: ; } }
