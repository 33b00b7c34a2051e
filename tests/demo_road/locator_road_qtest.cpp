// The fault locator as a user reads it on the generator's records: recgen writes a
// phase-a-to-earth fault on the demo's 40 km line, the converter converts it, the line's
// constants go into the converted record (as a program of the user's might store them), and the
// viewer opened on it finds the fault, puts its cursors there, and the impedance window opened
// right away shows the earth loop's distance within 3 % of the true one or 0.5 km, whichever is
// larger. One row is one network frequency and fault instant, over the five distances; ctest
// runs the rows as entries of their own, side by side.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest/QtTest>

#include <cmath>
#include <cstring>

#include "common/LineConstRecord.h"
#include "common/MessageSink.h"
#include "record/OscFile.h"
#include "record/RecordStore.h"
#include "tests/demo_road/TextsFile.h"

namespace {

QString Read(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(f.readAll()) : QString();
}

// Runs a program to its end; false with what it said when it fails or hangs.
bool Run(QProcess& p, const QString& program, const QStringList& args, QString& said) {
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    const bool ended = p.waitForFinished(180000);
    said = QString::fromLocal8Bit(p.readAll());
    return ended && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// The converter's own copy beside its INI, the settings file with the fault-locator layout, and
// the steps from a recorder file to what the impedance window shows.
class Road {
public:
    explicit Road(const QString& dir) : dir_(dir) {
        ok = QFile::copy(RECIMPORT_PATH, dir + "/RecImport");
        QFile ini(dir + "/RecImport.INI");
        ok = ok && ini.open(QIODevice::WriteOnly);
        ini.write(QString("[Set]\nVylDataDir=%1/vyldata\nPreSleep=0\nSleep=0\n").arg(dir).toUtf8());
        ini.close();
        QFile reg(dir + "/registry.reg");
        ok = ok && reg.open(QIODevice::WriteOnly);
        reg.write(
            "Windows Registry Editor Version 5.00\n\n"
            "[HKEY_CURRENT_USER\\Software\\VB and VBA Program Settings\\Flag\\Ondra]\n"
            "\"Flag_FL2\"=\"1\"\n");
        env_ = QProcessEnvironment::systemEnvironment();
        env_.insert("QT_QPA_PLATFORM", "offscreen");
        env_.insert("ONDRA_REGISTRY", dir + "/registry.reg");
        env_.insert("ONDRA_DRIVE_ROOT", dir);
    }

    // recgen's record converted (/NoDisp: the converter starts no viewer, the record gets its
    // constants first); the converted file's path, empty with `failure` set when a step failed.
    QString Convert(double frequency, double faultMs, double km, QString& failure) {
        const QString sub = dir_ + QString("/%1Hz_%2ms_%3km").arg(frequency).arg(faultMs).arg(km);
        QDir().mkpath(sub);
        const QString src = sub + "/fault.rec";
        QString said;
        QProcess gen;
        if (!Run(gen, RECGEN_PATH,
                 {src, "--freq", QString::number(frequency), "--n",
                  QString::number(frequency == 60.0 ? 5760 : 4800), "--fault-ms",
                  QString::number(faultMs), "--distance-km", QString::number(km)},
                 said)) {
            failure = "recgen: " + said;
            return {};
        }
        const QString folder = dir_ + "/vyldata/DEV01/osc";
        const QStringList before = QDir(folder).entryList({"*.osc"}, QDir::Files);
        QProcess importer;
        importer.setProcessEnvironment(env_);
        if (!Run(importer, dir_ + "/RecImport", {src, "/NoDisp"}, said)) {
            failure = "RecImport: " + said;
            return {};
        }
        // Each record's converted file has a name of its own.
        const QStringList after = QDir(folder).entryList({"*.osc"}, QDir::Files);
        for (const QString& name : after)
            if (!before.contains(name)) return folder + "/" + name;
        failure = "no new converted file among\n" + after.join('\n');
        return {};
    }

    // The line's constants, for the sets the record selects, put into the converted record; the
    // record otherwise as converted, so the viewer runs its fault search when it opens it.
    static bool SetConstants(const QString& osc, float r0, float x0, float r1, float x1) {
        SilentSink sink;
        if (!OscFileReader(sink).LoadFile(osc.toStdString())) return false;
        RecordStore& st = Store();
        LineConstRecord line;
        line.ctSet = static_cast<uint16_t>(st.Disp.SouIndex[1] + 1);
        line.ptSet = static_cast<uint16_t>(st.Disp.SouIndex[0] + 1);
        line.r0 = r0;
        line.x0 = x0;
        line.r1 = r1;
        line.x1 = x1;
        st.LineConst.assign(kLineConstRecordSize, 0);
        EncodeLineConstRecord(line, st.LineConst.data());
        std::memset(&st.LineConstHead, 0, sizeof st.LineConstHead);
        st.LineConstHead.total = sizeof(LineConstHeader) + kLineConstRecordSize;
        st.LineConstHead.recordSize = kLineConstRecordSize;
        st.Setting.LineConstCount = 1;
        st.Disp.JikoFirst = 1;
        return OscFileWriter(sink).SaveFile(osc.toStdString());
    }

    // The viewer opened on the record: its search's cursors, then the impedance window opened
    // at once; what that window shows.
    QString Open(const QString& osc, QString& failure) {
        const QString texts =
            QFileInfo(osc).absolutePath() + "/" + QFileInfo(osc).baseName() + ".txt";
        env_.insert("ONDRA_STEPS",
                    "shown Fault Time and RMS Value; plugin 14; "
                    "shown Impedance,FL; texts " +
                        texts + "; quit");
        QProcess viewer;
        viewer.setProcessEnvironment(env_);
        QString said;
        if (!Run(viewer, ONDRA_VIEWER_PATH, {osc}, said)) {
            failure = "viewer: " + said;
            return {};
        }
        const QString imp = roadtest::ReadSections(texts).value("Impedance,FL").join('\n');
        if (imp.isEmpty()) failure = "no impedance window among\n" + Read(texts);
        return imp;
    }

    bool ok = false;

private:
    QString dir_;
    QProcessEnvironment env_;
};

}  // namespace

class LocatorRoadTest : public QObject {
    Q_OBJECT
private slots:
    void distanceRightAfterOpening_data();
    void distanceRightAfterOpening();
    void constantsNoLineHasGiveDashesAndTheReason();
};

void LocatorRoadTest::distanceRightAfterOpening_data() {
    QTest::addColumn<double>("frequency");
    QTest::addColumn<double>("faultMs");
    // At 350 ms the voltage of phase a passes zero at both frequencies: the largest decaying
    // offset; 4.5 ms later it is near its peak.
    for (double f : {50.0, 60.0})
        for (double ms : {350.0, 354.5})
            QTest::newRow(qPrintable(QString("%1Hz_%2ms").arg(f).arg(ms))) << f << ms;
}

void LocatorRoadTest::distanceRightAfterOpening() {
    QFETCH(double, frequency);
    QFETCH(double, faultMs);
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    Road road(tmp.path());
    QVERIFY(road.ok);
    QStringList table;
    for (double km : {2.0, 10.0, 18.0, 30.0, 38.0}) {
        const QString tag =
            QString("%1 Hz, fault at %2 ms, %3 km").arg(frequency).arg(faultMs).arg(km);
        QString failure;
        const QString osc = road.Convert(frequency, faultMs, km, failure);
        QVERIFY2(!osc.isEmpty(), qPrintable(tag + "\n" + failure));
        QVERIFY(Road::SetConstants(osc, 0.20f, 1.20f, 0.06f, 0.40f));
        const QString imp = road.Open(osc, failure);
        QVERIFY2(!imp.isEmpty(), qPrintable(tag + "\n" + failure));
        const QRegularExpressionMatch m =
            QRegularExpression(R"((?:^|\n)a phase :\s*(-?[0-9.]+)km)").match(imp);
        QVERIFY2(m.hasMatch(), qPrintable(tag + ": no distance shown\n" + imp));
        const double shown = m.captured(1).toDouble();
        const QRegularExpressionMatch note = QRegularExpression(R"((fault [^\n]*))").match(imp);
        const QRegularExpressionMatch cursor =
            QRegularExpression(R"(Top - (cursor\d:\s*[0-9.]+msec))").match(imp);
        table << QString("%1: shown %2 km (%3; %4)")
                     .arg(tag)
                     .arg(shown, 0, 'f', 2)
                     .arg(cursor.captured(1), note.captured(1));
        const double tolerance = std::max(0.03 * km, 0.5);
        QVERIFY2(std::abs(shown - km) <= tolerance, qPrintable(table.join('\n') + "\n" + imp));
    }
    qInfo("%s", qPrintable(table.join('\n')));
}

// A record whose constants another program wrote with X1 = 0: no distance, and why.
void LocatorRoadTest::constantsNoLineHasGiveDashesAndTheReason() {
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    Road road(tmp.path());
    QVERIFY(road.ok);
    QString failure;
    const QString osc = road.Convert(50, 350, 10, failure);
    QVERIFY2(!osc.isEmpty(), qPrintable(failure));
    QVERIFY(Road::SetConstants(osc, 0.20f, 1.20f, 0.06f, 0.0f));
    const QString imp = road.Open(osc, failure);
    QVERIFY2(!imp.isEmpty(), qPrintable(failure));
    for (const char* loop : {"a", "b", "c", "ab", "bc", "ca"})
        QVERIFY2(
            imp.contains(QRegularExpression(QString("(^|\n)%1 phase : ------km(\n|$)").arg(loop))),
            qPrintable(QString(loop) + "\n" + imp));
    QVERIFY2(imp.contains("\nLine constants: X1 must be above 0.\n") ||
                 imp.endsWith("\nLine constants: X1 must be above 0."),
             qPrintable(imp));
    QVERIFY2(imp.contains("Z1  =  0.06000 + j0.00000"), qPrintable(imp));
}

QTEST_MAIN(LocatorRoadTest)
#include "locator_road_qtest.moc"
