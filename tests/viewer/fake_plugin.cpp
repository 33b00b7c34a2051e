// A stand-in plug-in library for the discovery tests: FAKE_EXPORTS says how many of the three
// entry points it has.
extern "C" {
__attribute__((visibility("default"))) int DlgCommand(int) { return 0; }
__attribute__((visibility("default"))) int DlgInitialize(void*) { return 0; }
#if FAKE_EXPORTS == 3
__attribute__((visibility("default"))) int DlgMessage(int) { return 0; }
#endif
}
