// AddressSanitizer defaults of every fuzz target (ASAN_OPTIONS still overrides them).
//
// Freed memory waits in a quarantine before it is handed out again, so that a use after free
// reads poisoned memory. While the default quarantine of 256 MB fills, every allocation of an
// input is served from freshly mapped memory, and the page faults of its first touch cost more
// than the input's own work (a run of a few minutes never leaves that phase). An input of these
// targets allocates well under a megabyte, so 32 MB still keeps what one input freed poisoned for
// the rest of that input and for many inputs after it.
extern "C" const char* __asan_default_options() { return "quarantine_size_mb=32"; }
