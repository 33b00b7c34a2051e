// The parameter block restore, followed by the range checks of restored state and the
// derivations that use it.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "record/ComputedChannels.h"
#include "record/Parameter.h"
#include "record/RecordStore.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Half the inputs get a length word that covers them, so the lines are reached.
    std::vector<uint8_t> block(data, data + size);
    if (size >= 5 && (data[0] & 1)) {
        const uint32_t length = static_cast<uint32_t>(size);
        std::memcpy(block.data(), &length, sizeof length);
    }
    CParameter parameter;
    parameter.Restore(block.data(), block.size(), ParameterKeys());
    SanitizeRestoredState();
    RebuildPhaseSets(0);
    BuildLineToLineChannels();
    BuildResidualChannel();
    CParameter out;
    out.Store(ParameterKeys());
    return 0;
}
