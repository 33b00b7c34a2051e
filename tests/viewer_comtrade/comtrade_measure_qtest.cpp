// Every record of ../shared/comtrade-samples opened in the viewer (offscreen, File > Open's road,
// the automatic fault search on): right after the opening, with no cursor moved, and again a few
// cycles later, every measurement window and analysis plug-in shows values on every AC channel
// that carries a signal; the plug-ins of the phase sets show them where the record's channels
// form three-phase sets (by their phases or their names).
// The suite is skipped without the samples.
#include <QtTest/QtTest>

#include <clocale>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "Plg_Ohm/OhmLines.h"
#include "Plg_Phasor/VectorMap.h"
#include "Plg_Rms/RmsLines.h"
#include "Plg_SeqComp/SeqCompLines.h"
#include "Plg_Watt/WattLines.h"
#include "platform/qt/MessageBox.h"
#include "plugin/ValueRules.h"
#include "record/RecordStore.h"
#include "tests/support/ScratchDir.h"
#include "tests/support/StartedViewer.h"
#include "tests/viewer_comtrade/SampleRecords.h"
#include "viewer/ComtradeFeatures.h"
#include "viewer/PluginHost.h"
#include "viewer/core/FaultTime.h"
#include "viewer/core/FrameCore.h"
#include "viewer/core/Measure.h"

namespace fs = std::filesystem;

namespace {

// A record of the samples, its data file where it has another name, and which three-phase sets
// its channels form.
struct Sample {
    const char* file;
    const char* data;  // nullptr: beside the configuration under its name
    bool voltageSet, currentSet;
    bool ac = true;  // it has AC channels a window can measure
};
const Sample kSamples[] = {
    {"COMTRADE.jl/1999-ascii-pq.cfg", nullptr, true, true},  // Va Vb Vc, Ia Ib Ic by name
    {"Wisp.Comtrade/4.CFG", nullptr, false, true},           // I1 I2 I3; U21 U32 only
    {"go-comtrade/test1.cfg", nullptr, true, true},          // LINE ULA/ULB/ULC, LINE SUM ILA/B/C
    {"python-comtrade/sample_ascii.cfg", nullptr, false, true},  // IA IB IC
    {"python-comtrade/sample_ascii.cfg", "python-comtrade/sample_ascii_missing.dat", false, true},
    {"python-comtrade/sample_ascii.cff", nullptr, false, true},
    // Five samples of a 256-sample cycle: no window ends in the record.
    {"python-comtrade/sample_bin.cfg", nullptr, false, false, false},
    {"python-comtrade/sample_bin.cfg", "python-comtrade/sample_bin_missing.dat", false, false,
     false},
    // One channel of steps, no AC.
    {"python-comtrade/sample_float32.cff", nullptr, false, false, false},
    {"python-comtrade/sample_iso8859-1.cfg", nullptr, false, true},
    {"python-comtrade/sample_iso8859-1_bin.cfg", nullptr, false, true},
};

// Whether analog channel c carries an AC signal in the one-cycle window ending at p: its
// fundamental is at least ten counts and a third of the window's RMS.
bool CarriesAc(const RecordStore& st, int c, int32_t p) {
    const int n = st.SamplesPerCycle;
    const int64_t last = int64_t{st.StartIndex[c]} + p;
    if (n < 1 || p < n || p >= st.CommonLength || last - n + 1 < 0 || last >= kMaxSamples)
        return false;
    if (st.Channels[c].Length <= 0) return false;
    double re = 0, im = 0, sq = 0;
    for (int k = 0; k < n; ++k) {
        const double x = st.Analog[c][last - n + 1 + k];
        re += x * std::cos(2 * M_PI * k / n);
        im += x * std::sin(2 * M_PI * k / n);
        sq += x * x;
    }
    const double fundamental = std::sqrt(re * re + im * im) * std::sqrt(2.0) / n;  // RMS
    return fundamental >= 10 && fundamental >= std::sqrt(sq / n) / 3;
}

// The channels of the selected set's slots (Va Vb Vc at 0-2, Ia Ib Ic at 4-6), or -1.
int SetChannel(const RecordStore& st, int slot) {
    const int set = st.Disp.SouIndex[slot < 4 ? 0 : 1];
    if (set < 0 || set >= 10) return -1;
    return st.Disp.SouDat[set][slot];
}

// Every window's values at the measuring cursor; the failures, one line each.
QStringList Missing(const std::string& what, const Sample& s) {
    QStringList out;
    const RecordStore& st = Store();
    const plugin::HostView host(PluginHost::HostData());
    int32_t p = -1;
    if (!measure::MeasurePos(host, p)) {
        out << QString::fromStdString(what + ": no measuring cursor");
        return out;
    }
    const QString at = QString::fromStdString(what) + QStringLiteral(" at sample %1: ").arg(p);
    int ac = 0;
    const pic::Picture faultStart = measure::BuildFaultStartPicture(host);
    for (int c = 0; c < kAnalogChannels; ++c) {
        if (!CarriesAc(st, c, p)) continue;
        ++ac;
        const struct {
            const char* window;
            std::string row;
        } rows[] = {{"RMS Value", measure::RmsRow(host, c, p)},
                    {"Phase", measure::PhaseRow(host, c, p)},
                    {"Harmonics(%)", measure::HarmonicsRow(host, c, p)}};
        // A phase and the harmonic ratios are worked out only above the noise floor, of the
        // channel's window and, for the phase, the reference's: a wave under a large offset
        // may carry less of its RMS in its fundamental than the floor asks.
        const int32_t n = host.N();
        const bool floor = plugin::WindowHoldsSignal(host.Window(c, p), n);
        const bool refFloor = plugin::WindowHoldsSignal(host.Window(host.ReferenceChannel(), p), n);
        const bool wanted[] = {true, floor && refFloor, floor};
        for (size_t k = 0; k < std::size(rows); ++k)
            if (wanted[k] && rows[k].row.find("---") != std::string::npos)
                out << at + rows[k].window + " row " + QString::fromStdString(rows[k].row);
        for (const pic::Primitive& t : faultStart.items())
            if (t.kind == pic::Kind::Text && t.pts[0].x == 408 && t.pts[0].y == 74 + 20 * c &&
                t.text.find("---") != std::string::npos)
                out << at + QStringLiteral("Fault Time and RMS Value, channel %1").arg(c + 1);
    }
    if (s.ac && ac == 0) out << at + "no AC channel with a signal";

    // The plug-ins on the selected sets: a slot whose channel carries a signal has its values.
    auto wanted = [&](int slot) {
        const bool set = slot < 4 ? s.voltageSet : s.currentSet;
        const int c = SetChannel(st, slot);
        if (!set) return false;
        if (c < 0 || c >= kAnalogChannels) {
            out << at + QStringLiteral("no channel in phase-set slot %1").arg(slot);
            return false;
        }
        return CarriesAc(st, c, p);
    };
    // The angles are lags against the reference slot's channel: they are wanted where that
    // channel carries a signal.
    const rms::Table rmsTable = rms::ComputeTable(host);
    const vectormap::Values vectors =
        vectormap::ComputeValues(host, vectormap::Settings{}, p);
    auto referenced = [&](int channel) {
        return channel >= 0 && channel < kAnalogChannels && CarriesAc(st, channel, p);
    };
    const bool rmsAngles =
        rmsTable.referenceRow >= 0 && referenced(rmsTable.rows[rmsTable.referenceRow].channel);
    const bool vectorAngles =
        vectors.referenceSlot >= 0 && vectors.referenceSlot < vectormap::kEntries &&
        referenced(vectors.entries[vectors.referenceSlot].channel);
    bool voltages = s.voltageSet, currents = s.currentSet;
    for (int slot : {0, 1, 2, 4, 5, 6}) {
        if (!wanted(slot)) {
            (slot < 4 ? voltages : currents) = false;
            continue;
        }
        // The RMS plug-in's rows: Va Vb Vc Vo at 0-3, Ia Ib Ic Io at 8-11.
        const rms::RowValues& row = rmsTable.rows[slot < 4 ? slot : slot + 4];
        if (!(row.magnitude >= 0) || (rmsAngles && !(row.angle >= 0)))
            out << at + QStringLiteral("RMS Value (plug-in), phase-set slot %1: %2, %3 degrees")
                            .arg(slot)
                            .arg(row.magnitude)
                            .arg(row.angle);
        const vectormap::Entry& e = vectors.entries[slot];
        if (!(e.magnitude >= 0) || (vectorAngles && !(e.angle >= 0)))
            out << at + QStringLiteral("Vector phasor %1: %2, %3 degrees")
                            .arg(slot)
                            .arg(e.magnitude)
                            .arg(e.angle);
    }
    const seqcomp::Table seq = seqcomp::ComputeTable(host);
    if (voltages && !seq.voltages) out << at + "Symmetrical component: voltages";
    if (currents && !seq.currents) out << at + "Symmetrical component: currents";
    if (voltages && currents) {
        if (!watt::ComputeTable(host).values) out << at + "Power";
        const ohm::Table z = ohm::ComputeTable(host, ohm::Compensation{});
        bool any = false;
        for (const ohm::Loop& l : z.loops) any = any || l.values;
        if (!any) out << at + "Impedance";
    }
    return out;
}

}  // namespace

class ComtradeMeasureTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        std::setlocale(LC_NUMERIC, "C");
        if (!fs::is_directory(samples::Dir())) QSKIP("the COMTRADE samples are not there");
        testsupport::PrepareViewerArea("viewer_comtrade_measure");
    }

    void everyWindowMeasuresEverySampleAtOnce() {
        const fs::path dir = testsupport::FreshDir("viewer_comtrade_measure");
        platform::MessageBoxRecorder boxes;
        testsupport::StartedViewer v({});
        QVERIFY(v.ok);
        CMainFrame* frame = v.frame();
        QStringList failures;
        int index = 0;
        for (const Sample& s : kSamples) {
            const std::string what =
                std::string(s.file) + (s.data ? std::string(" + ") + s.data : "");
            // Each record in a folder of its own, its data file linked in under its name.
            const fs::path cfg = samples::Link(dir / std::to_string(index++), s.file, s.data);
            OpenRecordFromUser(cfg.string());
            QVERIFY2(Store().OpenedPath == cfg.string(), what.c_str());
            // The automatic search runs from the first update of the panes.
            QTRY_VERIFY2(Store().Disp.JikoFirst == 0, what.c_str());
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
            failures << Missing(what + ", opened", s);
            for (int k = 0; k < 3; ++k) frame->RunCommand(viewer::cmd::ForwardCycle);
            QCoreApplication::processEvents();
            failures << Missing(what + ", three cycles on", s);
        }
        for (const QString& f : failures) qWarning("%s", qPrintable(f));
        QCOMPARE(failures.size(), 0);
    }
};

QTEST_MAIN(ComtradeMeasureTest)
#include "comtrade_measure_qtest.moc"
