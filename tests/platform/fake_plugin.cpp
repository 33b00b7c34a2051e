// A plug-in file for the loader tests: FAKE_FULL 1 exports both entry points, 0 only the first.
#define EXPORT extern "C" __attribute__((visibility("default")))

EXPORT int FakeId() { return FAKE_ID; }
#if FAKE_FULL
EXPORT int FakeTwice(int x) { return 2 * x; }
#endif
int HiddenHelper() { return 7; }
