// The waveform data file reader (and the CSV branch it dispatches to), then, for one input in
// 64 (last byte 1 modulo 64), the writer over whatever was loaded and a read of what it wrote.
// Every input pays for its own load; the round trip writes the whole parameter block and the
// record and loads them a second time, which costs more than the input's own load, so it is kept
// to one input in many (the fuzzer reaches it through one byte). The inputs that take it bring
// new coverage and fill the corpus, and their mutants mostly keep that byte: a run of a minute
// sends about one input in twelve through it at one in sixteen, hence the smaller share. A
// hash of every byte would keep the share exactly but costs, on a record of 30 kB, a good part
// of what it saves. A patched record is patched in place in a kept copy of its base record
// (PatchedOscRecord), not copied whole for each input. An input whose first byte is even is the
// file itself after that byte.
//
// The round trip writes into one buffer kept from input to input: a record whose header claims
// the most samples is written as some 5 MB, and a buffer of that size allocated afresh for each
// round trip is mapped anew and faulted in page by page. What lies past the written bytes is
// poisoned while the written file is read, so a read past its end still stops the run.
#include <sanitizer/asan_interface.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "FuzzInput.h"
#include "common/MessageSink.h"
#include "record/OscFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    SilentSink sink;
    std::optional<PatchedOscRecord> patched;
    if (size > 0 && (data[0] & 1)) patched.emplace(data, size);
    const uint8_t* file = patched ? patched->data() : size > 0 ? data + 1 : data;
    const size_t fileSize = patched ? patched->size() : size > 0 ? size - 1 : 0;
    const bool roundTrip = size > 0 && data[size - 1] % 64 == 1;
    if (OscFileReader(sink).Load(file, fileSize) && roundTrip) {
        static std::vector<uint8_t> out;
        ASAN_UNPOISON_MEMORY_REGION(out.data(), out.capacity());
        OscFileWriter::Build(out);
        ASAN_POISON_MEMORY_REGION(out.data() + out.size(), out.capacity() - out.size());
        OscFileReader(sink).Load(out.data(), out.size());
    }
    return 0;
}
