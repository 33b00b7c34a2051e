// A line after its breaker opened, in the real viewer with every window that works out a phase, a
// ratio or a power: the demo's full-size record (the fault at 350 ms, the breaker open some 60 ms
// later, the voltages on the bus side and so still there, a healthy parallel feeder), the active
// cursor in the dead time. The dead line's currents carry only the recorder's noise, as does the
// healthy feeder's residual: no window shows a phase, a harmonic ratio, a power or a sequence
// component of them, while the live voltages and the healthy feeder's currents keep theirs. What
// the windows show is read from the pictures they painted (the viewer's "texts" step).
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QtTest/QtTest>

#include <filesystem>

#include "common/MessageSink.h"
#include "record/OscFile.h"
#include "record/RecordStore.h"
#include "tests/demo_road/TextsFile.h"
#include "tests/support/DemoRecord.h"
#include "tests/support/StartedViewer.h"

namespace {

std::string g_dir;
constexpr int kLimitMs = 120000;

// Analog rows (1-based) of the demo record.
constexpr int kDeadRows[] = {5, 6, 7, 8, 12};      // Ia Ib Ic Io of the open line, the feeder's I'o
constexpr int kLiveRows[] = {1, 2, 3, 9, 10, 11};  // Va Vb Vc, the feeder's I'a I'b I'c

// The line of a sixteen-row window for analog row n (" n : ...").
QString Row(const QStringList& lines, int n) {
    const QRegularExpression re(QString(R"(^[ *]%1 :)").arg(n, 2));
    for (const QString& l : lines)
        if (re.match(l).hasMatch()) return l;
    return {};
}

// The line that starts with `start` (after blanks and the reference mark "*").
QString Line(const QStringList& lines, const QString& start) {
    for (const QString& l : lines) {
        QString t = l.trimmed();
        if (t.startsWith('*')) t.remove(0, 1);
        if (t.startsWith(start)) return l;
    }
    return {};
}

}  // namespace

class DeadChannelsTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { g_dir = testsupport::PrepareViewerArea("dead_channels"); }

    void noPhaseRatioOrPowerOfNoise() {
        std::string converted, msg;
        QVERIFY2(testsupport::ConvertDemoRecord(g_dir, converted, msg), msg.c_str());
        {
            SilentSink sink;
            QVERIFY(OscFileReader(sink).LoadFile(converted));
        }
        RecordStore& st = Store();
        // The active cursor at 644.6 ms, in the dead time; no search on opening.
        ViewerState& d = st.Disp;
        d.JikoFirst = 0;
        d.Active = 1;
        d.NewLine[1] = static_cast<int32_t>(0.6446 * st.SamplingFrequency);
        std::vector<uint8_t> bytes;
        OscFileWriter::Build(bytes);
        const std::string path = g_dir + "dead.osc";
        QVERIFY(WriteFileAtomically(path, bytes.data(), bytes.size()));

        const QString texts = QString::fromStdString(g_dir + "texts.txt");
        const QString steps =
            "run 32780; shown Phase; run 32772; shown Harmonics(%); run 32771; shown Frequency; "
            "plugin 11; shown RMS Value; plugin 12; shown Symmetrical component; plugin 13; "
            "shown Power; plugin 14; shown Impedance; plugin 21; shown Vector - Cursor1; "
            "texts " +
            texts + "; quit";
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("ONDRA_REGISTRY", QString::fromStdString(g_dir + "dead.reg"));
        env.insert("ONDRA_DRIVE_ROOT", QString::fromStdString(g_dir));
        env.insert("ONDRA_STEPS", steps);
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(ONDRA_VIEWER_PATH), {QString::fromStdString(path)});
        QVERIFY(p.waitForStarted(10000));
        const bool finished = p.waitForFinished(kLimitMs);
        if (!finished) p.kill(), p.waitForFinished(5000);
        const QString err = QString::fromUtf8(p.readAllStandardError());
        QVERIFY2(finished && p.exitCode() == 0, qPrintable(err));
        const QMap<QString, QStringList> s = roadtest::ReadSections(texts);
        QString all;
        for (auto it = s.begin(); it != s.end(); ++it)
            all += "[" + it.key() + "]\n" + it.value().join('\n') + "\n";
        // The viewer's sixteen-row windows: the dead rows dashes only, the live rows their values.
        const struct {
            const char* caption;
            const char* value;  // what a live row shows
        } tables[] = {{"Phase", "deg."}, {"Harmonics(%)", "%"}, {"Frequency", "Hz"}};
        for (const auto& t : tables) {
            const QStringList lines = s.value(t.caption);
            for (int n : kDeadRows) {
                const QString row = Row(lines, n);
                QVERIFY2(
                    row.contains("-----") && !row.contains(t.value) &&
                        !row.contains(QRegularExpression("[0-9]\\.[0-9]")),
                    qPrintable(QString("%1 row %2: %3\n%4").arg(t.caption).arg(n).arg(row, all)));
            }
            for (int n : kLiveRows) {
                const QString row = Row(lines, n);
                QVERIFY2(
                    row.contains(t.value),
                    qPrintable(QString("%1 row %2: %3\n%4").arg(t.caption).arg(n).arg(row, all)));
            }
        }

        // The RMS and phase window: the dead currents' RMS without a phase, the voltages' with.
        const QStringList rms = s.value("RMS Value");
        for (const char* label : {"Ia :", "Ib :", "Ic :", "Io :"})
            QVERIFY2(Line(rms, label).contains(QRegularExpression(R"(\d\.\d\dA)")) &&
                         !Line(rms, label).contains("deg."),
                     qPrintable(Line(rms, label) + "\n" + all));
        for (const char* label : {"Iab:", "Ibc:", "Ica:"})
            QVERIFY2(!Line(rms, label).contains(QRegularExpression("[0-9]\\.[0-9]")),
                     qPrintable(Line(rms, label) + "\n" + all));
        for (const char* label : {"Va :", "Vb :", "Vc :", "Vab:"})
            QVERIFY2(Line(rms, label).contains("deg."), qPrintable(Line(rms, label) + "\n" + all));

        // The symmetrical components: none of the dead currents, the voltages' all there.
        const QStringList seq = s.value("Symmetrical component");
        for (const char* label : {"Posi. phase curr.", "Nega. phase curr.", "Zero phase curr."})
            QVERIFY2(!Line(seq, label).isEmpty() &&
                         !Line(seq, label).contains(QRegularExpression("[0-9]\\.[0-9]")),
                     qPrintable(Line(seq, label) + "\n" + all));
        QVERIFY2(Line(seq, "Posi. phase volt.").contains("deg."), qPrintable(all));

        // No power on the dead line, no impedance either.
        for (const char* caption : {"Power", "Impedance"}) {
            const QStringList lines = s.value(caption);
            QVERIFY2(!lines.isEmpty(), qPrintable(all));
            for (const QString& l : lines)
                QVERIFY2(!l.contains(QRegularExpression(R"(\d\.\d\d\s*(k|M)?(W|Var|ohm))")),
                         qPrintable(QString(caption) + ": " + l + "\n" + all));
        }

        // The vector map lists the dead currents without a phase and draws no phasor of them
        // (no label at a tip), while the voltages keep theirs.
        const QStringList vector = s.value("Vector - Cursor1");
        QVERIFY2(!vector.isEmpty(), qPrintable(all));
        for (const char* label : {"Ia", "Ib", "Ic"}) {
            const QString row = Line(vector, QString(label) + " :");
            QVERIFY2(!row.isEmpty() && !row.contains("deg"), qPrintable(row + "\n" + all));
            QVERIFY2(!vector.contains(QString(label) + " "), qPrintable(all));
        }
        QVERIFY2(Line(vector, "Va :").contains("deg.") && vector.contains("Va "), qPrintable(all));
    }
};

QTEST_MAIN(DeadChannelsTest)
#include "dead_channels_qtest.moc"
