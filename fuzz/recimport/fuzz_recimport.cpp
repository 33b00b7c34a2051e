// Fuzzes the recorder file decoder and the conversion behind it. Odd first bytes feed the input
// as a whole file (mostly short or refused); even ones lay it over a valid generated file, so
// the header fields, names, masks and samples of a well-sized file get mutated too.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "RecImport/Convert.h"
#include "RecImport/RecorderFile.h"
#include "tools/recgen/RecorderFileBuilder.h"

namespace {

const std::vector<uint8_t>& Base() {
    static const std::vector<uint8_t> base = [] {
        recgen::RecorderSpec layout = recgen::DefaultSpec();
        layout.n = 40;
        recgen::Synthesize(layout, recgen::FaultModel{});
        return recgen::BuildRecorderFile(layout);
    }();
    return base;
}

void Check(bool ok) {
    if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const uint8_t mode = data[0];
    std::vector<uint8_t> bytes;
    if (mode & 1) {
        bytes.assign(data + 1, data + size);
    } else {
        bytes = Base();
        // Keep n small enough for a fast run unless the input sets it.
        std::memcpy(bytes.data(), data + 1, std::min(size - 1, bytes.size()));
        if (mode & 2)
            bytes.resize(std::min(bytes.size(), static_cast<size_t>(data[size - 1]) * 32));
    }
    recimport::RecorderFile f;
    if (recimport::DecodeRecorderFile(bytes, f) != recimport::DecodeResult::Ok) return 0;
    Check(recimport::RecorderFileSizeFor(f.n) <= bytes.size());

    recimport::ConvOptions opt;
    opt.useConvZen = (mode >> 2) & 1;
    opt.useSoutiNo = (mode >> 3) & 1;
    opt.useDcColor = (mode >> 4) & 1;
    opt.dataName = (mode >> 5) & 3;
    const recimport::UnitCodeLookup lookup = [](const std::string& text, uint32_t& code) {
        if (text.size() != 2) return false;
        code = static_cast<uint8_t>(text[0]) ^ static_cast<uint8_t>(text[1]);
        return true;
    };
    const std::vector<uint8_t> out = recimport::BuildWaveformFile(f, opt, lookup);
    Check(out.size() == recimport::OutputFileSize(f.n));

    OscFileHeader h;
    std::memcpy(&h, out.data(), sizeof h);
    const std::string root = "/fuzz-root";
    const std::string path = recimport::OutputPathFor(root, f, h, opt.dataName);
    // root, at most one folder for the device, "osc", the file: no separator or dot-dot escapes.
    Check(path.compare(0, root.size() + 1, root + "/") == 0);
    const std::string rest = path.substr(root.size() + 1);
    size_t slashes = 0;
    for (char c : rest) slashes += c == '/';
    Check(slashes == 1 || slashes == 2);
    size_t start = 0;
    while (start <= rest.size()) {
        size_t end = rest.find('/', start);
        if (end == std::string::npos) end = rest.size();
        const std::string part = rest.substr(start, end - start);
        Check(part != "." && part != ".." && !part.empty());
        start = end + 1;
    }
    return 0;
}
