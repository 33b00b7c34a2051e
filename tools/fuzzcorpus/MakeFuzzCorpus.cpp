// Writes the seed corpus of every fuzz target: small valid inputs of each reader, in the input
// layout of its target, made by the suite's own generators and writers (the record generator,
// the recorder file builder, the waveform file writer, the settings store, the INI writer, the
// memo and clipboard writers). Run as make_fuzz_corpus FOLDER; the files of FOLDER/fuzz_NAME/
// are replaced.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

#include "common/OscLayout.h"
#include "platform/FileIo.h"
#include "platform/Ini.h"
#include "platform/Registry.h"
#include "record/ByteStream.h"
#include "record/ChannelClip.h"
#include "record/Memo.h"
#include "record/Parameter.h"
#include "record/RecordStore.h"
#include "record/RichMemo.h"
#include "tools/recgen/RecorderFileBuilder.h"
#include "tools/recordgen/RecordGen.h"
#include "viewer/core/OutsidePrograms.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<uint8_t>;

// Root folder from the command line; every Put writes under it, so main sets it before any seed
// function runs.
fs::path g_root;

// The string's characters as bytes, with no terminating zero.
Bytes Of(const std::string& text) { return Bytes(text.begin(), text.end()); }

// One byte (a target's mode byte), then the bytes.
Bytes After(uint8_t first, const Bytes& bytes) {
    // The result is one byte longer, so After(2, {7, 8}) gives {2, 7, 8}.
    Bytes out{first};
    out.insert(out.end(), bytes.begin(), bytes.end());
    return out;
}

// Writes one seed as root/target/name, creating the target folder if needed. A failed write ends
// the program with status 1, so no later seed is written.
void Put(const std::string& target, const std::string& name, const Bytes& bytes) {
    const fs::path folder = g_root / target;
    fs::create_directories(folder);
    if (!platform::WriteFileAtomically((folder / name).string(), bytes.data(), bytes.size())) {
        std::fprintf(stderr, "make_fuzz_corpus: cannot write %s\n", (folder / name).c_str());
        std::exit(1);
    }
}

// Reads a whole file in 4096-byte chunks. A file that cannot be opened gives an empty vector
// rather than an error.
Bytes ReadAll(const fs::path& path) {
    Bytes out;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        uint8_t buf[4096];
        // The loop ends when fread returns 0, which covers end of file and read errors alike.
        for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) out.insert(out.end(), buf, buf + n);
        std::fclose(f);
    }
    return out;
}

// The trigger sits at half the length by integer division, so length 1 gives 0, 16 gives 8 and 64
// gives 32. Only the healthy seed passes fault false.
SyntheticRecordOptions Record(int32_t length, bool fault = true) {
    SyntheticRecordOptions o;
    o.length = length;
    o.trigger = length / 2;
    o.fault = fault;
    return o;
}

// ---- settings store files ----

// The store's file after the writes of `fill`, through the store itself.
template <class Fill>
Bytes StoreFile(const fs::path& scratch, const std::string& name, Fill fill) {
    const std::string file = (scratch / (name + ".reg")).string();
    // Each call points ONDRA_REGISTRY at a file of its own, overwriting the earlier value, so the
    // writes of fill go to that file and are read back from it.
    setenv("ONDRA_REGISTRY", file.c_str(), 1);
    fill();
    return ReadAll(file);
}

void RegistrySeeds(const fs::path& scratch) {
    const std::string flags = "HKEY_CURRENT_USER\\Software\\VB and VBA Program Settings\\Flag\\Ondra";
    const std::string settings =
        "HKEY_CURRENT_USER\\Software\\VB and VBA Program Settings\\Ondra\\Settings";
    // The values cover quotes and backslashes, a tab, a newline, the empty value name, a DWORD
    // with the top bit set, binaries of 2, 0 and 70 bytes, and a key with no values.
    Put("fuzz_registry", "every-form.reg", StoreFile(scratch, "every-form", [&] {
            platform::RegSetString(flags, "Flag_Company", "Power \"North\" C:\\data");
            platform::RegSetString(flags, "", "default value");
            platform::RegSetString(flags, "Flag_Stamp", "tab\there");
            platform::RegSetString(flags, "Line", "two\nlines");  // written as hex(1)
            platform::RegSetDword(flags, "Flag_Language", 1);
            platform::RegSetDword(flags, "Flag_DCDispCH", 0xFFFFFFE0u);
            platform::RegSetBinary(flags, "Short", {0x01, 0xAB});
            platform::RegSetBinary(flags, "Empty", {});
            Bytes longValue(70);
            // Bytes i·37 truncated to eight bits: 0, 37, 74, … with 70 × 37 wrapping many times.
            for (size_t i = 0; i < longValue.size(); ++i) longValue[i] = uint8_t(i * 37);
            platform::RegSetBinary(flags, "Long", longValue);  // continued lines
            platform::RegSetDword(settings, "HenseiType", 2);
            platform::RegCreateKey("HKEY_CURRENT_USER\\Software\\Empty key");
        }));
    // The Folder value is written and then deleted, so this seed also shows the file after a
    // deletion.
    Put("fuzz_registry", "profile.reg", StoreFile(scratch, "profile", [&] {
            platform::SetProfileRoot("VB and VBA Program Settings", "Ondra");
            platform::WriteProfileInt("Settings", "HCopy", 1);
            platform::WriteProfileString("Settings", "Folder", "/home/user/records");
            platform::WriteProfileBinary("Settings", "Window", {0, 1, 2, 3, 4, 5, 6, 7});
            platform::RegDeleteValue(platform::ProfileKey("Settings"), "Folder");
        }));
    // Lines the store keeps as it read them: comments, other value kinds, a file's own header.
    Put("fuzz_registry", "kept-lines.reg",
        Of(platform::RegistryTextAsWritten(
            "REGEDIT4\n; kept comment\n\n[HKEY_CURRENT_USER\\Software\\Kinds]\n"
            "\"Expand\"=hex(2):25,00,00,00\n\"Multi\"=hex(7):61,00,00,00,00,00\n"
            "\"Upper\"=DWORD:0000000A\n\"Odd line\"\n[-HKEY_CURRENT_USER\\Software\\Gone]\n")));
}

// ---- INI files ----

void IniSeeds(const fs::path& scratch) {
    // Any file left from an earlier run is removed first, so each INI seed holds only the writes
    // of its fill. The file is then copied to fuzz_ini under the same name.
    auto file = [&](const std::string& name, auto fill) {
        const std::string path = (scratch / (name + ".ini")).string();
        std::remove(path.c_str());
        fill(path);
        Put("fuzz_ini", name + ".ini", ReadAll(path));
    };
    file("sections", [](const std::string& f) {
        platform::IniWriteString(f, "Set", "AppDir", "C:\\Ondra");
        platform::IniWriteString(f, "Set", "Sleep", "5");
        platform::IniWriteString(f, "Recorder", "Port", "-12");
        platform::IniWriteString(f, "Recorder", "Name", "\"quoted value\"");
        platform::IniWriteString(f, "Recorder", "Single", "'single'");
        platform::IniWriteString(f, "Empty", "Key", "");
        platform::IniWriteString(f, "set", "SLEEP", "7");  // the first section, by any case
        platform::IniWriteString(f, "Last", "Value", "  + 42 blanks  ");
    });
    file("many", [](const std::string& f) {
        // Six sections of three keys give 18 values, with value s·10+k; Section2/Key1 holds "21".
        for (int s = 0; s < 6; ++s)
            for (int k = 0; k < 3; ++k)
                platform::IniWriteString(f, "Section" + std::to_string(s), "Key" + std::to_string(k),
                                         std::to_string(s * 10 + k));
    });
}

// ---- records ----

void RecordSeeds() {
    // Each length yields the same generated record as an OSC file, a converter-style file and CSV
    // text; length 1 is a single sample.
    for (int32_t length : {1, 16, 64}) {
        const std::string n = std::to_string(length);
        const Bytes osc = MakeSyntheticOscFile(Record(length));
        const Bytes converter = MakeConverterStyleFile(Record(length));
        const std::string csv = MakeSyntheticCsv(Record(length));
        Put("fuzz_oscfile", "osc-" + n, After(0, osc));
        Put("fuzz_oscfile", "converter-" + n, After(0, converter));
        Put("fuzz_oscfile", "csv-" + n, After(0, Of(csv)));
        // The CSV target adds the record's magic number itself.
        Put("fuzz_csv", "csv-" + n, After(0, Of(csv.substr(4))));
        // Mode bytes 0, 2 and 4 are named side0, side1 and side2 from side/2.
        for (uint8_t side : {0, 2, 4}) Put("fuzz_quillet", "osc-" + n + "-side" + std::to_string(side / 2), After(side, osc));
        Put("fuzz_quillet", "converter-" + n, After(0, converter));
    }
    // The only record generated with fault false.
    Put("fuzz_oscfile", "healthy-16", After(0, MakeSyntheticOscFile(Record(16, false))));
    // The patched forms: a generated record of 33 samples, unpatched.
    for (const char* target : {"fuzz_oscfile", "fuzz_csv", "fuzz_quillet"})
        Put(target, "patched-33", Bytes{1, 32, 0});
    Put("fuzz_oscfile", "patched-converter-33", Bytes{3, 32, 0});

    // Parameter blocks as the store writes them: a new document and a loaded record.
    ResetRecordForNewDocument();
    CParameter p;
    p.Store(ParameterKeys());
    // Copies exactly GetLength bytes from the start of the buffer.
    Put("fuzz_parameter", "new-document", Bytes(p.GetBuffer(), p.GetBuffer() + p.GetLength()));
    FillSyntheticRecord(Record(64));
    p.Store(ParameterKeys());
    Put("fuzz_parameter", "record", Bytes(p.GetBuffer(), p.GetBuffer() + p.GetLength()));
}

// ---- memo blocks ----

void MemoSeeds() {
    MemoSection section;
    // Zeroing first makes every unused item and any padding zero, so the section's bytes are the
    // same on each run.
    std::memset(&section, 0, sizeof section);
    section.magic = kMemoMagic;
    section.kind = kMemoListKind;
    // Items 0, 2 and 7 are filled, leaving gaps. Item 7 gets box 70, 5, 130, 40, anchor 150, 90
    // and text "memo 7".
    for (int i : {0, 2, 7}) {
        MemoItem& item = section.items[i];
        item.box[0] = 10 * i;
        item.box[1] = 5;
        item.box[2] = 10 * i + 60;
        item.box[3] = 40;
        item.anchor[0] = 10 * i + 80;
        item.anchor[1] = 90;
        std::snprintf(item.text, sizeof item.text, "memo %d", i);
    }
    CMemo memos;
    memos.ApplySection(section);
    CBothArrow arrows;
    // The same three entries are applied again under the arrow kind, so memos and arrows hold
    // matching lists.
    section.kind = kArrowListKind;
    arrows.ApplySection(section);
    Bytes both;
    // Memos and then arrows are appended to one buffer, which becomes a single seed after mode
    // byte 0.
    ByteWriter w(both);
    memos.SaveSection(w);
    arrows.SaveSection(w);
    Put("fuzz_memo", "memos-arrows", After(0, both));

    OldMemoBlock old;
    std::memset(&old, 0, sizeof old);
    // The eight characters are copied with no terminator, and the zero left by memset ends the
    // string.
    std::memcpy(old.items[1].text, "old memo", 8);
    old.items[1].x = 120;
    old.items[1].y = 60;
    // The struct's raw bytes, padding included, in the host's layout and byte order.
    Put("fuzz_memo", "old-block",
        After(0, Bytes(reinterpret_cast<uint8_t*>(&old), reinterpret_cast<uint8_t*>(&old) + sizeof old)));

    CRichMemo rich;
    rich.SetMemo(4, 8, 320, 120, Of("{\\rtf1\\ansi memo\\par}"));
    Bytes richBytes;
    ByteWriter rw(richBytes);
    rich.SerializeMemo(rw);
    Put("fuzz_memo", "rich", After(0, richBytes));
    // A seed of the mode byte 1 alone.
    Put("fuzz_memo", "patched", Bytes{1});
}

// ---- channel clipboard blocks ----

void ClipSeeds() {
    // BuildChannelClip reads Store(), so every clip here comes from this 64-sample record.
    FillSyntheticRecord(Record(64));
    auto seed = [](const std::string& name, uint8_t mode, std::vector<int> selected,
                   const std::vector<int>& channels) {
        // A 7-byte header, then the clip: mode byte 0 and six bytes of selection bits for channels
        // 0 to 47.
        Bytes input(7, 0);
        input[0] = uint8_t(mode | 2);  // the block as it stands
        // Channel c sets bit c%8 of byte 1+c/8; channel 20 sets 0x10 in byte 3.
        for (int c : selected) input[1 + c / 8] |= uint8_t(1 << (c % 8));
        const Bytes block = clip::BuildChannelClip(Store(), channels);
        input.insert(input.end(), block.begin(), block.end());
        Put("fuzz_clip", name, input);
    };
    seed("one-analog", 0, {5}, {2});
    seed("three-analog", 0, {0, 1, 2}, {4, 5, 6});
    seed("digital", 0, {20}, {20, 21});
    seed("into-empty", 1, {3}, {3});
    Put("fuzz_clip", "patched", Bytes{0, 0x10, 0, 0, 0, 0, 0, 4, 2});
}

// ---- the programs outside the suite ----

void OutsideSeeds() {
    auto seed = [](const std::string& name, uint8_t flags, const std::string& path,
                   const Bytes& file) {
        // 17-byte header: three int32 in host byte order at 0–11, byte 12, byte 13 left 0, flags
        // at 14, path length at 15, byte 16 zero. The path and the file's bytes follow.
        Bytes input(17, 0);
        const int32_t numbers[3] = {400, 420, 460};
        std::memcpy(input.data(), numbers, sizeof numbers);
        input[12] = 1;  // the server's reply
        input[14] = flags;
        // The length takes one byte, and the paths here are 5 to 16 characters.
        input[15] = uint8_t(path.size());
        input[16] = 0;
        input.insert(input.end(), path.begin(), path.end());
        input.insert(input.end(), file.begin(), file.end());
        Put("fuzz_outside", name, input);
    };
    // The third seed reads Store(), so a 1024-sample record is filled first.
    FillSyntheticRecord(Record(1024));
    seed("server", 3, "C:\\records\\a.osc", Of("Fault at 12.3 km\r\nsecond line\r\n"));
    seed("program", 0, "/home/user/a.osc", Of("12.3km"));
    seed("record-left", 2, "a.osc", outside::BuildEstimationRecord(Store(), 7, 700));
}

// ---- the viewer's command line ----

void CommandLineSeeds() {
    // Arguments are joined by single zero bytes with none at the end; {"/h", "fault.csv"} gives
    // "/h\0fault.csv", 12 bytes.
    auto seed = [](const std::string& name, const std::vector<std::string>& args) {
        Bytes input;
        for (size_t i = 0; i < args.size(); ++i) {
            if (i) input.push_back(0);
            input.insert(input.end(), args[i].begin(), args[i].end());
        }
        Put("fuzz_commandline", name, input);
    };
    seed("print", {"/p", "C:\\records\\fault.osc"});
    seed("hardcopy", {"/h", "fault.csv"});
    seed("ratio", {"/r1411", "C:\\records\\fault", "name.osc"});
    seed("path", {"C:\\data folder\\"});
    // Mixes integers, a decimal, a negative number, "nan", a number with trailing text and a word.
    seed("flags", {"1", "0.05", "32", "2", "-15", "nan", "1x", "Company"});
}

// ---- recorder files ----

void RecorderSeeds() {
    // The default layout is cut to 40 samples and filled by the default fault model before the
    // file is built. These two seeds use mode byte 1.
    recgen::RecorderSpec layout = recgen::DefaultSpec();
    layout.n = 40;
    recgen::Synthesize(layout, recgen::FaultModel{});
    Put("fuzz_recimport", "default-40", After(1, recgen::BuildRecorderFile(layout)));
    recgen::NetworkModel model;
    model.secondFeeder = true;
    recgen::RecorderSpec network = recgen::NetworkSpec(model, 24, 1200);
    Put("fuzz_recimport", "network-24", After(1, recgen::BuildRecorderFile(network)));
    // Over the target's own base file, with every conversion option.
    for (uint8_t mode : {0x00, 0x3C, 0x60}) Put("fuzz_recimport", "base-" + std::to_string(mode), Bytes{mode});
}

// ---- recorder reports ----

// The recorder writes its report beside the record; the suite has the reader only, so the seeds
// are each section of its grammar alone, all of them in one text, and the same with CR LF lines.
void ReportSeeds() {
    // Each pair is a seed name and its section text, kept in this order for the combined seed.
    const std::vector<std::pair<std::string, std::string>> sections = {
        {"basic", "@BASIC Element\nplace=Station\ndevice=12\ntime=2016/08/24 10:09:46\n"
                  "channels=16\nfs=3200\npre=0.1\noff=0.2\nfactor=OVG\n"},
        {"ac1", "@AC Element1\n1,1.5,0.1,kV,3,UP\n2,2.5,0.2,A,,\n"},
        {"ac2", "@AC Element2\n1,3.0,max,1.0,min,0.05,t\n"},
        {"dc1", "@DC Element1\n17,ON,UP,CLOSE\n"},
        {"ac-times", "@AC Element\n2\n10:09:46,1.0,kV,1,0.9\n10:09:47,2.0,A,4,1.8,\"a,\"\"b\"\n"},
        {"dc-times", "@DC Element\n1\n10:09:46,1.0,x,17,ON\n"},
        {"fault-location", "@Result of Fault Location\n1\nLine 1\n1\n2\n3\n4\n5\n6\n"
                           "a,b,c,d,e,f\na,b,c,d,e,f,g\na,b,c,d,e,f\n"},
    };
    // The combined text starts with a comment line, then every section in order.
    std::string all = "# recorder report\n";
    for (const auto& [name, text] : sections) {
        Put("fuzz_report", name, After(0, Of(text)));
        all += text;
    }
    Put("fuzz_report", "all", After(0, Of(all)));
    std::string crlf;
    // Every LF becomes CR LF; the text has no CR beforehand, so none is doubled.
    for (char c : all) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    Put("fuzz_report", "all-crlf", After(0, Of(crlf)));
    Put("fuzz_report", "patched", Bytes{1});
}

}  // namespace

// Exits with 2 on wrong usage, 1 on a failed write through Put and 0 on success.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_fuzz_corpus FOLDER\n");
        return 2;
    }
    g_root = argv[1];
    // Only the folders of the targets written here; others keep their seeds.
    for (const char* target : {"fuzz_registry", "fuzz_ini", "fuzz_oscfile", "fuzz_csv",
                               "fuzz_quillet", "fuzz_parameter", "fuzz_memo", "fuzz_clip",
                               "fuzz_outside", "fuzz_commandline", "fuzz_recimport", "fuzz_report"})
        fs::remove_all(g_root / target);
    // The scratch folder is named by process id, so runs at the same time do not share files. It
    // is removed at the end, but not when Put exits early.
    const fs::path scratch = fs::temp_directory_path() / ("ondra-corpus-" + std::to_string(getpid()));
    fs::create_directories(scratch);
    // Each function that needs the generated record fills it itself, so their order does not
    // change the seeds.
    RegistrySeeds(scratch);
    IniSeeds(scratch);
    RecordSeeds();
    MemoSeeds();
    ClipSeeds();
    OutsideSeeds();
    CommandLineSeeds();
    RecorderSeeds();
    ReportSeeds();
    fs::remove_all(scratch);
    return 0;
}
