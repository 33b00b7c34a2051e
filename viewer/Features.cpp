/*
 * Calls each feature area's installer in a fixed order, measurement first and channel commands
 * last. A static flag, set before the first installer runs, turns any later call into an immediate
 * return.
 */
#include "viewer/Features.h"

#include "viewer/ComtradeFeatures.h"
#include "viewer/ChannelFeatures.h"
#include "viewer/dialogs/DialogFeatures.h"
#include "viewer/measure/MeasureFeatures.h"
#include "viewer/print/PrintFeatures.h"

void InstallFeatures() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    InstallMeasureFeatures();
    InstallPrintFeatures();
    InstallDialogFeatures();
    InstallComtradeFeatures();
    InstallChannelFeatures();
}
