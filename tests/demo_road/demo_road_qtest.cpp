// The demo's road with the real programs, as a user meets it: recgen writes the recorder file,
// RecImport converts it and starts the viewer, the viewer's automatic search finds the fault and
// opens "Fault Time and RMS Value"; the measuring windows opened on the record show the faulted
// line's voltages and currents, and the spectrum spans the cursors the search set. What the windows show is read from the pictures they painted
// (the viewer's "texts" step). The record the viewer saved then gets the line's constants, as the
// line-constant sheet stores them, and the viewer opened on it with the fault locator on shows the
// earth loop's fault distance at the generator's distance. A mho element registered in the record
// catches the earth loop's locus during the fault and not the load before it, and the locus window
// opens on the record's plane with every input it needs.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest/QtTest>

#include <cmath>
#include <cstring>

#include "ElemConf/core/RelayCatalog.h"
#include "ElemConf/core/RelayGeometry.h"
#include "Plg_Locus/core/LocusCore.h"
#include "Plg_Locus/core/LocusFigures.h"
#include "common/MessageSink.h"
#include "plugin/HostDataFill.h"
#include "record/OscFile.h"
#include "record/RecordStore.h"
#include "tests/demo_road/TextsFile.h"

namespace {

double Number(const QString& text, const QString& pattern) {
    const QRegularExpressionMatch m = QRegularExpression(pattern).match(text);
    return m.hasMatch() ? m.captured(1).toDouble() : std::nan("");
}

}  // namespace

class DemoRoadTest : public QObject {
    Q_OBJECT
private slots:
    void convertedRecordOpensOnTheFaultWithEveryWindowFilled();
};

void DemoRoadTest::convertedRecordOpensOnTheFaultWithEveryWindowFilled() {
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    const QString dir = tmp.path();
    const QString src = dir + "/fault.rec";
    // The fault starts near the voltage peak, as a flashover does, so the fault current starts
    // near its natural zero with little decaying offset. (Started at the voltage zero, the
    // offset left 2.7 cycles later still moves the one-cycle reading at the minimum-voltage
    // cursor by about 3 %.)
    const double faultMs = 354.0;

    QProcess gen;
    gen.start(RECGEN_PATH, {src, "--n", "19200", "--second-feeder", "--fault-ms", "354",
                            "--distance-km", "18"});
    QVERIFY(gen.waitForFinished(60000));
    QCOMPARE(gen.exitCode(), 0);
    const QString printed = QString::fromUtf8(gen.readAllStandardOutput());
    QVERIFY2(printed.contains("fault at 354.0 ms") && printed.contains("18.00 km"),
             qPrintable(printed));

    // The converter's own copy with its INI file beside it, as the demo sets it up.
    const QString conv = dir + "/RecImport";
    QVERIFY(QFile::copy(RECIMPORT_PATH, conv));
    QFile ini(dir + "/RecImport.INI");
    QVERIFY(ini.open(QIODevice::WriteOnly));
    const QString viewerDir = QFileInfo(ONDRA_VIEWER_PATH).absolutePath();
    ini.write(QString("[Set]\nVylDataDir=%1/vyldata\nPreSleep=0\nSleep=0\nAppFullPath=%2\n"
                      "AppDir=%3\n")
                  .arg(dir, ONDRA_VIEWER_PATH, viewerDir)
                  .toUtf8());
    ini.close();

    // The viewer saves the record as the search left it (cursors on the fault).
    const QString texts = dir + "/texts.txt", done = dir + "/done", saved = dir + "/fault.osc";
    const QString steps =
        "shown Fault Time and RMS Value; plugin 11; shown RMS Value; plugin 12; "
        "shown Symmetrical component; plugin 13; shown Power; plugin 14; shown Impedance; "
        "plugin 22; shown Display Frequency Spectrum; "
        "texts " + texts + "; save " + saved + "; touch " + done + "; quit";
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("ONDRA_REGISTRY", dir + "/registry.reg");
    env.insert("ONDRA_DRIVE_ROOT", dir);
    env.insert("ONDRA_STEPS", steps);
    QProcess importer;
    importer.setProcessEnvironment(env);
    // Into a file: the viewer inherits the output and goes on writing after the converter ended.
    const QString log = dir + "/programs.log";
    importer.setProcessChannelMode(QProcess::MergedChannels);
    importer.setStandardOutputFile(log);
    importer.start(conv, {src});
    QVERIFY(importer.waitForFinished(60000));
    auto said = [&] {
        QFile f(log);
        return f.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(f.readAll()) : QString();
    };
    QVERIFY2(QDir(dir + "/vyldata").exists(), qPrintable(said()));

    // The converter ends at once; the viewer it started runs the steps and ends with them.
    QTRY_VERIFY2_WITH_TIMEOUT(QFile::exists(done), qPrintable(said()), 120000);

    const QMap<QString, QStringList> s = roadtest::ReadSections(texts);
    const QString all = [&] {
        QString t;
        for (auto it = s.begin(); it != s.end(); ++it)
            t += "[" + it.key() + "]\n" + it.value().join('\n') + "\n";
        return t;
    }();

    // Cursor 0, the fault start, within one cycle (20 ms) after the inception.
    QString cursor0;
    for (auto it = s.begin(); it != s.end(); ++it)
        for (const QString& l : it.value())
            if (l.startsWith("0:") && l.endsWith("msec")) cursor0 = l;
    const double start = Number(cursor0, R"(^0:([0-9.]+)msec)");
    QVERIFY2(start >= faultMs && start <= faultMs + 20.0, qPrintable(all));

    // The spectrum from cursor 0 to the active cursor: drawn (no range error), its first
    // spectrum taken at the fault start.
    QVERIFY2(!said().contains("cannot be displayed"), qPrintable(said()));
    const QStringList spectrum = s.value("Display Frequency Spectrum");
    QVERIFY2(spectrum.contains(QString::number(start, 'f', 1) + "ms"),
             qPrintable(cursor0 + "\n" + spectrum.join('\n')));

    // The fault-start window: a fault time shorter than the dead time, the lowest point inside
    // the fault, and an RMS value for every voltage and current of the faulted line.
    const QStringList jiko = s.value("Fault Time and RMS Value");
    QVERIFY2(!jiko.isEmpty(), qPrintable(all));
    const double duration = Number(jiko.join('\n'), R"(Fault time :\s*([0-9.]+)ms)");
    QVERIFY2(duration > 50.0 && duration < 200.0, qPrintable(jiko.join('\n')));
    const double lowest = Number(jiko.join('\n'), R"(Minimum voltage point :\s*([0-9.]+)ms)");
    QVERIFY2(lowest > faultMs && lowest < faultMs + 80.0, qPrintable(jiko.join('\n')));
    for (const char* name : {"Va", "Vb", "Vc", "Vo", "Ia", "Ib", "Ic", "Io", "I'a"}) {
        // The list is matched line by line, whole lines.
        const int row = jiko.indexOf(QRegularExpression(
            QString(R"(\s*\d+\s+%1\s.*)").arg(QRegularExpression::escape(name))));
        QVERIFY2(row >= 0 && row + 1 < jiko.size(), name);
        QVERIFY2(!jiko[row + 1].contains("---"), qPrintable(jiko[row] + jiko[row + 1]));
    }

    // The measuring windows at the cursor: no row of the faulted line left without a value.
    for (const char* caption : {"RMS Value", "Symmetrical component", "Power", "Impedance"}) {
        const QStringList lines = s.value(caption);
        QVERIFY2(!lines.isEmpty(), qPrintable(QString(caption) + "\n" + all));
        for (const QString& l : lines)
            QVERIFY2(!l.contains("-----"), qPrintable(QString(caption) + ": " + l));
    }

    // The line's constants put into the saved record as the line-constant sheet stores them
    // (per km, primary values: the converted channels are scaled to primary units), for the
    // phase sets the record selects; then the viewer opened on it with the fault locator on.
    {
        SilentSink sink;
        QVERIFY(OscFileReader(sink).LoadFile(saved.toStdString()));
        RecordStore& st = Store();
        uint8_t rec[kLineConstRecordSize] = {};
        const uint16_t sets[4] = {static_cast<uint16_t>(st.Disp.SouIndex[1] + 1), 0,
                                  static_cast<uint16_t>(st.Disp.SouIndex[0] + 1), 0};
        const float z[6] = {0.20f, 1.20f, 0.06f, 0.40f, 0.0f, 0.0f};
        std::memcpy(rec, sets, sizeof sets);
        std::memcpy(rec + sizeof sets, z, sizeof z);
        st.LineConst.assign(rec, rec + sizeof rec);
        std::memset(&st.LineConstHead, 0, sizeof st.LineConstHead);
        st.LineConstHead.total = sizeof(LineConstHeader) + sizeof rec;
        st.LineConstHead.recordSize = kLineConstRecordSize;
        st.Setting.LineConstCount = 1;
        // Registration 0 holds one mho element as the relay sheet stores it, reaching 20 ohm at
        // 75 degrees: beyond the earth loop's 18 km of line (with the fault resistance about
        // 12 ohm at 76 degrees on the phase-a voltage over the phase-a current) and well short
        // of the load.
        constexpr int kMho = 3;
        const elemconf::RelayType* mho = elemconf::FindRelayType(kMho);
        QVERIFY(mho && elemconf::MakeNewRelay(elemconf::BuiltInCatalogue(), kMho, st.Relay[0]));
        for (int slot = 1; slot < kRelaysPerRegistration; ++slot)
            elemconf::ClearRelaySlot(st.Relay[slot]);
        for (const auto& [name, v] : {std::pair{"SM", 20.0}, std::pair{"Theta1", 75.0}}) {
            const int i = elemconf::ParameterIndex(*mho, name);
            QVERIFY2(i >= 0, name);
            QCOMPARE(elemconf::CheckParameterRange(mho->params[i], v),
                     elemconf::RangeResult::Inside);
            double vals[elemconf::kRelayParamCount];
            std::memcpy(vals, st.Relay[0].value, sizeof vals);
            vals[i] = v;
            std::memcpy(st.Relay[0].value, vals, sizeof vals);
        }
        std::memset(st.RelayName[0], 0, sizeof st.RelayName[0]);
        std::memcpy(st.RelayName[0], "Line 1 Z1", 9);
        // The locus of the earth loop a on the R-X plane, from before the fault to after the
        // trip, every sample.
        LocusSettings& k = st.k_para;
        k.StartTime = faultMs - 100.0;
        k.EndTime = faultMs + 300.0;
        k.ScaleO = 10.0;
        k.Step = 0;
        k.Keisan = 1;
        k.TStep = 20.0;
        k.Kiseki_YouSou = 0;
        k.Kdisp = locus::kPlaneRX;
        k.KdispValid = 1;
        QVERIFY(OscFileWriter(sink).SaveFile(saved.toStdString()));
    }
    {
        // On the record as saved: the locus enters the mho's circle during the fault, and the
        // load before it lies outside.
        SilentSink sink;
        QVERIFY(OscFileReader(sink).LoadFile(saved.toStdString()));
        RecordStore& st = Store();
        LocusSettings& k = st.k_para;
        QCOMPARE(k.Kdisp, int(locus::kPlaneRX));
        DlgHostData data;
        uint8_t* lineConst = st.LineConst.data();
        plugin::FillHostDataFrom(st, data, &lineConst);
        const plugin::HostView host(&data);
        QCOMPARE(locus::FirstRelayType(host, 0), 3);
        const locus::LocusRange range =
            locus::MakeLocusRange(k, st.SamplingFrequency, st.SamplesPerCycle, st.CommonLength);
        QVERIFY(!range.empty());
        const locus::LocusInputs in = locus::GatherLocusInputs(host);
        const locus::LocusEnv lenv = locus::MakeLocusEnv(host, 0, k);
        std::string failure;
        QVERIFY2(locus::CheckLocusInputs(in, k, lenv.relayType, 0, failure), failure.c_str());
        locus::LocusPoints pts;
        locus::ComputeLocusPoints(range, in, k, lenv, pts);
        const locus::Placement at = locus::PlaneScales(k, 0, 0);
        const locus::RelayFigures figs =
            locus::BuildRelayFigures(host, in, k, 0, lenv, range, at);
        const elemconf::PlanePrim* circle = nullptr;
        for (const locus::PlacedFigure& f : figs.figures)
            for (const elemconf::PlanePrim& p : f.figure.prims)
                if (p.kind == elemconf::PrimKind::Circle && !circle) circle = &p;
        QVERIFY2(circle, "no mho circle on the plane");
        // A point's plane value from its pixels, as the window places it.
        auto inside = [&](int32_t m, double& r, double& x) {
            r = pts.x[m] / at.kh;
            x = -pts.y[m] / at.kv;
            return std::hypot(r - circle->centre.r, x - circle->centre.x) < circle->radius;
        };
        const int32_t faultSample =
            static_cast<int32_t>(faultMs * st.SamplingFrequency / 1000.0);
        int entered = 0, loadInside = 0;
        QString trace;
        for (int32_t i = 0; i < range.Count(); ++i) {
            const int32_t m = range.Index(i);
            double r = 0, x = 0;
            const bool hit = inside(m, r, x);
            if (m + st.SamplesPerCycle < faultSample) loadInside += hit;
            else entered += hit;
            if (i % 40 == 0)
                trace += QString("%1: %2 %3%4\n").arg(m).arg(r).arg(x).arg(hit ? " in" : "");
        }
        const QString circleText = QString("circle (%1, %2) r %3\n")
                                       .arg(circle->centre.r)
                                       .arg(circle->centre.x)
                                       .arg(circle->radius);
        QVERIFY2(entered > 0, qPrintable(circleText + trace));
        QVERIFY2(loadInside == 0, qPrintable(circleText + trace));
    }
    QFile reg(dir + "/registry.reg");
    QVERIFY(reg.open(QIODevice::Append));
    reg.write("\n[HKEY_CURRENT_USER\\Software\\VB and VBA Program Settings\\Flag\\Ondra]\n"
              "\"Flag_FL2\"=\"1\"\n");
    reg.close();
    const QString located = dir + "/located.txt", done2 = dir + "/done2";
    env.insert("ONDRA_STEPS", "plugin 14; shown Impedance,FL; plugin 25; shown Locus (R-X plane); "
                              "texts " +
                                  located + "; touch " + done2 + "; quit");
    QProcess viewer;
    viewer.setProcessEnvironment(env);
    viewer.setProcessChannelMode(QProcess::MergedChannels);
    viewer.start(ONDRA_VIEWER_PATH, {saved});
    QVERIFY(viewer.waitForFinished(120000));
    const QString viewerSaid = QString::fromLocal8Bit(viewer.readAll());
    QVERIFY2(QFile::exists(done2), qPrintable(viewerSaid));
    // The locus window opened on the plane and registration the record holds, with every input
    // it needs.
    const QMap<QString, QStringList> second = roadtest::ReadSections(located);
    QVERIFY2(second.contains("Locus (R-X plane)"), qPrintable(second.keys().join('\n')));
    // It painted and published its texts (the step runner waited for them).
    QVERIFY2(!second.value("Locus (R-X plane)").isEmpty(), qPrintable(viewerSaid));
    QVERIFY2(!viewerSaid.contains("Cannot display"), qPrintable(viewerSaid));
    const QStringList imp = second.value("Impedance,FL");
    // The line constants were found for the selected sets; the earth loop a within 1 %.
    QVERIFY2(imp.join('\n').contains("Setting CT:"), qPrintable(imp.join('\n')));
    const double km = Number(imp.join('\n'), R"((?:^|\s)a phase :\s*(-?[0-9.]+)km)");
    QVERIFY2(std::abs(km - 18.0) <= 0.18, qPrintable(imp.join('\n')));
}

QTEST_MAIN(DemoRoadTest)
#include "demo_road_qtest.moc"
