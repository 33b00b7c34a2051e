#include "viewer/print/PrintFeatures.h"

// No print engine is built yet: print requests are recorded in the pane's log and go no
// further.
void InstallPrintFeatures() {}
