// AddressSanitizer defaults of every fuzz target (ASAN_OPTIONS still overrides them).
//
// Freed memory waits in a quarantine before it is handed out again, so that a use after free
// reads poisoned memory. While the default quarantine of 256 MB fills, every allocation of an
// input is served from freshly mapped memory, and the page faults of its first touch cost more
// than the input's own work (a run of a few minutes never leaves that phase), and every free then
// recycles the oldest chunks of a larger queue. An input of these targets allocates well under a
// megabyte (the COMTRADE road about 70 KB), so 8 MB still keeps what one input freed poisoned for
// the rest of that input and for a hundred inputs after it.
//
// For the same reason the allocator keeps the pages it has freed instead of handing them back to
// the system every few seconds: an input allocates what the inputs before it freed, and pages
// given back are faulted in again on their first touch. What a target holds then stays at the
// most its inputs ever had in use at once, a few hundred megabytes at most.
extern "C" const char* __asan_default_options() {
    return "quarantine_size_mb=8:allocator_release_to_os_interval_ms=-1";
}
