// The road of a COMTRADE record written by another tool: every sample record opens in the real
// viewer (offscreen, scripted steps, so with the default selection), its notes reach stderr and
// their window, an analysis plug-in's window shows on it, and it saves into the data folder's
// "Merged_data". The saved waveform data file, read back with the
// viewer's own reader, holds each selected channel's a x + b on the primary side within half a
// count, worked out here from the configuration's and the data file's own fields by a small
// reader of this test, and each selected digital channel's bits.
//
// The samples are read from ../shared/comtrade-samples beside the source tree
// ($ONDRA_COMTRADE_SAMPLES names another folder); the suite is skipped without them.
#include <QProcess>
#include <QtTest/QtTest>

#include <clocale>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "common/MessageSink.h"
#include "common/Units.h"
#include "plugin/ValueRules.h"
#include "record/ComtradeImport.h"
#include "record/OscFile.h"
#include "record/RecordStore.h"
#include "tests/support/ScratchDir.h"
#include "tests/viewer_comtrade/SampleRecords.h"

namespace fs = std::filesystem;

namespace {

std::string ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<std::string> Fields(const std::string& line) {
    std::vector<std::string> out;
    std::string f;
    std::istringstream in(line);
    while (std::getline(in, f, ',')) {
        const size_t a = f.find_first_not_of(" \t\r");
        const size_t b = f.find_last_not_of(" \t\r");
        out.push_back(a == std::string::npos ? std::string() : f.substr(a, b - a + 1));
    }
    if (!line.empty() && line.back() == ',') out.emplace_back();
    return out;
}

// A record as this test reads it: only what the expected values need.
struct Expected {
    struct Analog {
        double a = 1, b = 0, factor = 1;  // primary value = (a x + b) x factor
    };
    std::vector<Analog> analog;
    int digitalCount = 0;
    double rate = 0;
    std::string format;
    // Per row: each analog value x (NaN where missing), then each digital bit.
    std::vector<std::vector<double>> x;
    std::vector<std::vector<int>> bits;
};

bool ParseCfg(const std::string& text, Expected& e) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) {
        if (!l.empty() && l.back() == '\r') l.pop_back();
        lines.push_back(l);
    }
    if (lines.size() < 3) return false;
    const std::vector<std::string> head = Fields(lines[0]);
    const bool rev1991 = head.size() < 3 || head[2].empty();
    const std::vector<std::string> counts = Fields(lines[1]);
    if (counts.size() < 3) return false;
    const int na = std::atoi(counts[1].c_str()), nd = std::atoi(counts[2].c_str());
    size_t at = 2;
    for (int i = 0; i < na; ++i, ++at) {
        const std::vector<std::string> f = Fields(lines.at(at));
        Expected::Analog ch;
        ch.a = std::strtod(f.at(5).c_str(), nullptr);
        ch.b = std::strtod(f.at(6).c_str(), nullptr);
        if (!rev1991 && f.size() >= 13 && (f[12] == "S" || f[12] == "s"))
            ch.factor = std::strtod(f[10].c_str(), nullptr) / std::strtod(f[11].c_str(), nullptr);
        e.analog.push_back(ch);
    }
    e.digitalCount = nd;
    at += static_cast<size_t>(nd) + 1;  // the digital lines, then lf
    const int nrates = std::atoi(lines.at(at++).c_str());
    for (int i = 0; i < std::max(nrates, 1); ++i)
        e.rate = std::strtod(Fields(lines.at(at++))[0].c_str(), nullptr);
    at += 2;  // the stamps
    e.format = Fields(lines.at(at))[0];
    for (char& c : e.format) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return true;
}

bool ParseDat(const std::string& data, Expected& e) {
    const size_t na = e.analog.size();
    const size_t nd = static_cast<size_t>(e.digitalCount);
    if (e.format == "ASCII") {
        std::istringstream in(data);
        for (std::string l; std::getline(in, l);) {
            if (l.find_first_not_of(" \t\r\x1a") == std::string::npos) continue;
            const std::vector<std::string> f = Fields(l);
            if (f.size() < 2 + na + nd) return false;
            std::vector<double> x(na);
            std::vector<int> bits(nd);
            for (size_t k = 0; k < na; ++k) {
                const std::string& v = f[2 + k];
                x[k] = v.empty() || std::strtod(v.c_str(), nullptr) == 99999
                           ? NAN
                           : std::strtod(v.c_str(), nullptr);
            }
            for (size_t k = 0; k < nd; ++k) bits[k] = std::atoi(f[2 + na + k].c_str()) != 0;
            e.x.push_back(x);
            e.bits.push_back(bits);
        }
        return true;
    }
    const size_t width = e.format == "BINARY" ? 2 : 4;
    const size_t words = (nd + 15) / 16;
    const size_t row = 8 + width * na + 2 * words;
    for (size_t r = 0; (r + 1) * row <= data.size(); ++r) {
        const uint8_t* p = reinterpret_cast<const uint8_t*>(data.data()) + r * row + 8;
        std::vector<double> x(na);
        std::vector<int> bits(nd);
        for (size_t k = 0; k < na; ++k, p += width) {
            if (e.format == "BINARY") {
                const int16_t v = static_cast<int16_t>(p[0] | (p[1] << 8));
                x[k] = v == INT16_MIN ? NAN : v;
            } else {
                const uint32_t u = p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24);
                if (e.format == "FLOAT32") {
                    float f;
                    std::memcpy(&f, &u, 4);
                    x[k] = f;
                } else {
                    x[k] = u == 0x80000000u ? NAN : static_cast<int32_t>(u);
                }
            }
        }
        for (size_t k = 0; k < nd; ++k) bits[k] = (p[2 * (k / 16)] | (p[2 * (k / 16) + 1] << 8)) >> (k % 16) & 1;
        e.x.push_back(x);
        e.bits.push_back(bits);
    }
    return true;
}

// A single-file record: the CFG section's text and the DAT section's bytes.
bool SplitCff(const std::string& all, std::string& cfg, std::string& dat) {
    size_t at = 0;
    std::string kind;
    while (at < all.size()) {
        size_t end = all.find('\n', at);
        if (end == std::string::npos) end = all.size();
        std::string line = all.substr(at, end - at);
        at = end + 1;
        std::string upper = line;
        for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (upper.rfind("--- FILE TYPE:", 0) == 0) {
            kind = upper;
            const size_t colon = upper.find(':', 14);
            if (upper.find("DAT") != std::string::npos && colon != std::string::npos &&
                upper.find("ASCII") == std::string::npos) {
                const size_t bytes = std::strtoul(upper.c_str() + colon + 1, nullptr, 10);
                dat = all.substr(std::min(at, all.size()), bytes);
                at += bytes;
            }
            continue;
        }
        if (kind.find("CFG") != std::string::npos) cfg += line + "\n";
        if (kind.find("DAT") != std::string::npos) dat += line + "\n";
    }
    return !cfg.empty();
}

fs::path SamplesDir() { return samples::Dir(); }

// Each record of the samples: its configuration (or single file) and, where the data file has
// another name, that data file.
struct Sample {
    const char* file;
    const char* data;  // nullptr: beside the configuration under its name
};
const Sample kSamples[] = {
    {"COMTRADE.jl/1999-ascii-pq.cfg", nullptr},
    {"Wisp.Comtrade/4.CFG", nullptr},
    {"go-comtrade/test1.cfg", nullptr},
    {"python-comtrade/sample_ascii.cfg", nullptr},
    {"python-comtrade/sample_ascii.cfg", "python-comtrade/sample_ascii_missing.dat"},
    {"python-comtrade/sample_ascii.cff", nullptr},
    {"python-comtrade/sample_ascii_utf-8.cfg", "python-comtrade/sample_ascii.dat"},
    {"python-comtrade/sample_sub_char.cfg", "python-comtrade/sample_ascii.dat"},
    {"python-comtrade/sample_bin.cfg", nullptr},
    {"python-comtrade/sample_bin.cfg", "python-comtrade/sample_bin_missing.dat"},
    {"python-comtrade/sample_float32.cff", nullptr},
    {"python-comtrade/sample_iso8859-1.cfg", nullptr},
    {"python-comtrade/sample_iso8859-1_bin.cfg", nullptr},
};

}  // namespace

class ComtradeOpenTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        std::setlocale(LC_NUMERIC, "C");
        if (!fs::is_directory(SamplesDir())) QSKIP("the COMTRADE samples are not there");
    }
    void everySampleIsUsed();
    void everySampleOpensAndSavesItsValues();
};

// A sample added to the folder joins the table above.
void ComtradeOpenTest::everySampleIsUsed() {
    std::set<std::string> used;
    for (const Sample& s : kSamples) {
        used.insert(s.file);
        if (s.data) used.insert(s.data);
        const fs::path own = SamplesDir() / s.file;
        for (const char* ext : {".dat", ".DAT"})
            if (fs::exists(fs::path(own).replace_extension(ext)))
                used.insert(fs::path(s.file).replace_extension(ext).string());
    }
    for (const auto& e : fs::recursive_directory_iterator(SamplesDir())) {
        if (!e.is_regular_file()) continue;
        const std::string ext = e.path().extension().string();
        if (ext == ".md" || ext == ".source") continue;
        const std::string rel = fs::relative(e.path(), SamplesDir()).string();
        QVERIFY2(used.count(rel), rel.c_str());
    }
}

void ComtradeOpenTest::everySampleOpensAndSavesItsValues() {
    const fs::path dir = testsupport::FreshDir("viewer_comtrade_open");
    int index = 0;
    for (const Sample& s : kSamples) {
        const std::string what = std::string(s.file) + (s.data ? std::string(" + ") + s.data : "");
        // Each record in a folder of its own, its files linked in under the configuration's name.
        const fs::path caseDir = dir / std::to_string(index++);
        fs::create_directories(caseDir);
        const fs::path file = SamplesDir() / s.file;
        const fs::path cfg = caseDir / file.filename();
        fs::create_symlink(file, cfg);
        const std::string before = ReadAll(file);
        const bool cff = cfg.extension() == ".cff" || cfg.extension() == ".CFF";
        fs::path dat;
        if (!cff) {
            const std::string ext = cfg.extension() == ".CFG" ? ".DAT" : ".dat";
            dat = s.data ? SamplesDir() / s.data : fs::path(file).replace_extension(ext);
            fs::create_symlink(dat, fs::path(cfg).replace_extension(ext));
        }
        const fs::path root = caseDir / "drive";
        const fs::path merged = root / "OscData" / "Merged_data" / (cfg.stem().string() + ".osc");
        const std::string texts = (caseDir / "texts.txt").string();

        QProcess viewer;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("ONDRA_REGISTRY", QString::fromStdString((caseDir / "viewer.reg").string()));
        env.insert("ONDRA_DRIVE_ROOT", QString::fromStdString(root.string()));
        env.insert("ONDRA_STEPS",
                   QString::fromStdString("shown Import notes; run 32808; plugin 11; shown RMS "
                                          "Value; texts " + texts + "; save " + merged.string() +
                                          "; quit"));
        viewer.setProcessEnvironment(env);
        viewer.start(QStringLiteral(ONDRA_VIEWER_PATH), {QString::fromStdString(cfg.string())});
        QVERIFY2(viewer.waitForFinished(120000), what.c_str());
        const std::string err = viewer.readAllStandardError().toStdString();
        QVERIFY2(viewer.exitCode() == 0, (what + "\n" + err).c_str());
        // The notes on stderr and in their window (each record leaves some: its start is kept to
        // the second); the title names the save's place in "Merged_data".
        QVERIFY2(err.find("Import notes: COMTRADE") != std::string::npos, err.c_str());
        const std::string shown = ReadAll(texts);
        QVERIFY2(shown.find("[Import notes]\nCOMTRADE ") != std::string::npos, shown.c_str());
        // A plug-in's window on the record, a cycle into it.
        QVERIFY2(shown.find("[RMS Value]\n") != std::string::npos, shown.c_str());
        QVERIFY2(shown.find("[" + merged.string() + "]") != std::string::npos, shown.c_str());
        QVERIFY2(fs::is_regular_file(merged), what.c_str());
        QVERIFY2(ReadAll(file) == before, what.c_str());  // the configuration is left alone

        // What the record holds, read by this test.
        Expected e;
        std::string cfgText, datBytes;
        if (cff) {
            QVERIFY2(SplitCff(ReadAll(cfg), cfgText, datBytes), what.c_str());
        } else {
            cfgText = ReadAll(cfg);
            datBytes = ReadAll(dat);
        }
        QVERIFY2(ParseCfg(cfgText, e), what.c_str());
        QVERIFY2(ParseDat(datBytes, e), what.c_str());
        // Which channels went where: the default selection (no one was asked).
        comtrade::Record record;
        std::string error;
        QVERIFY2(comtrade::ReadRecord(cfg.string(), record, error), error.c_str());
        const comtrade::Selection sel = comtrade::DefaultSelection(record);
        if (std::string(s.file) == "go-comtrade/test1.cfg") {
            QCOMPARE(int(sel.analog.size()), 16);
            QCOMPARE(int(sel.digital.size()), 32);
        }

        SilentSink sink;
        OscFileReader reader(sink);
        QVERIFY2(reader.LoadFile(merged.string()), what.c_str());
        const RecordStore& st = Store();
        const int length = st.Header.Length;
        QVERIFY2(length > 0, what.c_str());
        // One sample per row where the rate is kept (frequency tracking within 0.5 %).
        QVERIFY2(std::fabs(st.Header.Sample / e.rate - 1) < 0.005, what.c_str());
        QCOMPARE(length, std::min<int>(int(e.x.size()), kMaxSamples));
        int compared = 0;
        for (size_t i = 0; i < sel.analog.size(); ++i) {
            const OscChannelRecord& ch = st.Channels[i];
            const Expected::Analog& a = e.analog.at(sel.analog[i]);
            const double scale = plugin::ChannelScale(ch, 0) / GetUnitFactor(ch.Unit);
            const double tolerance = 0.5 * std::fabs(scale) * (1 + 1e-9) + 1e-12;
            for (int n = 0; n < length; ++n) {
                const double x = e.x[n][sel.analog[i]];
                if (std::isnan(x)) continue;
                const double want = (a.a * x + a.b) * a.factor;
                const double got = st.Analog[i][n] * scale;
                if (std::fabs(got - want) > tolerance)
                    QFAIL(qPrintable(QStringLiteral("%1: analog %2 sample %3: %4, expected %5")
                                         .arg(QString::fromStdString(what))
                                         .arg(sel.analog[i] + 1)
                                         .arg(n)
                                         .arg(got, 0, 'g', 12)
                                         .arg(want, 0, 'g', 12)));
                ++compared;
            }
        }
        QVERIFY2(compared > 0, what.c_str());
        for (size_t i = 0; i < sel.digital.size(); ++i)
            for (int n = 0; n < length; ++n) {
                const int bit = (st.Digital[i][n / 16] >> (15 - n % 16)) & 1;
                if (bit != e.bits[n][sel.digital[i]])
                    QFAIL(qPrintable(QStringLiteral("%1: digital %2 sample %3")
                                         .arg(QString::fromStdString(what))
                                         .arg(sel.digital[i] + 1)
                                         .arg(n)));
            }
    }
}

QTEST_GUILESS_MAIN(ComtradeOpenTest)
#include "comtrade_open_qtest.moc"
