// The real viewer driven by its unattended steps (ONDRA_STEPS) on the offscreen platform, each run
// under a time limit: every result window, the viewer's own and every plug-in's, publishes the
// texts it painted; a step that opens a box or a dialog never waits for an answer; the texts
// written right after a step that moves the cursor are those of the repaint that step caused.
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QtTest/QtTest>

#include <signal.h>
#include <unistd.h>

#include <csignal>
#include <string>
#include <vector>

#include "platform/FixedStr.h"
#include "record/OscFile.h"
#include "record/RecordStore.h"
#include "tests/support/StartedViewer.h"
#include "tools/recordgen/RecordGen.h"
#include "viewer/core/FrameCore.h"

namespace {

std::string g_dir;
constexpr int kLimitMs = 60000;

// A fault record whose cursors stand around the fault; the viewer opens "Fault Time and RMS
// Value" on it by itself.
QString WriteRecord() {
    SyntheticRecordOptions o;
    o.frequency = 4800;
    o.length = 9600;
    o.trigger = 2400;
    o.cursorsAtTrigger = true;
    FillSyntheticRecord(o);
    ViewerState& d = Store().Disp;
    d.JikoFirst = 1;
    d.Active = 1;
    std::vector<uint8_t> bytes;
    OscFileWriter::Build(bytes);
    const std::string path = g_dir + "fault.osc";
    WriteFileAtomically(path, bytes.data(), bytes.size());
    return QString::fromStdString(path);
}

struct Run {
    bool finished = false;
    int exitCode = -1;
    QString err;
    QMap<QString, QStringList> sections;  // of the last texts file: caption -> lines
};

// The viewer on the record with these steps, then the texts file the steps wrote; with
// xvfbRun, under a real (virtual) display through that program.
Run RunSteps(const QString& steps, const QString& textsPath, const QString& xvfbRun = {}) {
    QFile::remove(textsPath);
    // Settings of its own for each run (what one run saves does not reach the next); the
    // difference voltage's window is there only with its feature flag.
    QFile reg(QString::fromStdString(g_dir + "steps.reg"));
    if (!reg.open(QIODevice::WriteOnly)) return {};
    reg.write(
        "[HKEY_CURRENT_USER\\Software\\VB and VBA Program Settings\\Flag\\Ondra]\n"
        "\"Flag_DiffVolt\"=dword:00000001\n");
    reg.close();
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", xvfbRun.isEmpty() ? "offscreen" : "xcb");
    env.insert("ONDRA_REGISTRY", QString::fromStdString(g_dir + "steps.reg"));
    env.insert("ONDRA_DRIVE_ROOT", QString::fromStdString(g_dir));
    env.insert("ONDRA_STEPS", steps);
    p.setProcessEnvironment(env);
    if (xvfbRun.isEmpty()) {
        p.start(QStringLiteral(ONDRA_VIEWER_PATH), {WriteRecord()});
    } else {
        // A group of its own: a run past its limit is ended with its display server.
        p.setChildProcessModifier([] { ::setpgid(0, 0); });
        p.start(xvfbRun, {"-a", "-s", "-screen 0 1600x1200x24", QStringLiteral(ONDRA_VIEWER_PATH),
                          WriteRecord()});
    }
    Run r;
    if (!p.waitForStarted(10000)) return r;
    r.finished = p.waitForFinished(kLimitMs);
    if (!r.finished) {
        if (!xvfbRun.isEmpty()) ::kill(-static_cast<pid_t>(p.processId()), SIGKILL);
        p.kill();
        p.waitForFinished(5000);
    }
    r.exitCode = p.exitCode();
    r.err = QString::fromUtf8(p.readAllStandardError());
    QFile f(textsPath);
    if (f.open(QIODevice::ReadOnly)) {
        QString current;
        for (const QByteArray& raw : f.readAll().split('\n')) {
            const QString line = QString::fromLatin1(raw);
            if (line.startsWith('[') && line.endsWith(']')) {
                current = line.mid(1, line.size() - 2);
                r.sections[current];
            } else if (!current.isEmpty() && !line.trimmed().isEmpty()) {
                r.sections[current].append(line);
            }
        }
    }
    return r;
}

// The active cursor's time a measurement window shows on its last line ("  %7.1fmsec").
double ShownTime(const QStringList& lines) {
    if (lines.isEmpty()) return -1;
    QString last = lines.back().trimmed();
    if (!last.endsWith("msec")) return -1;
    last.chop(4);
    bool ok = false;
    const double t = last.toDouble(&ok);
    return ok ? t : -1;
}

}  // namespace

static void FaultTimeBoxAnswersItself(const QString& xvfbRun) {
    const QString texts = QString::fromStdString(g_dir + "fault.txt");
    const Run r = RunSteps("shown Fault Time and RMS Value; run 32782; texts " + texts + "; quit",
                           texts, xvfbRun);
    QVERIFY2(r.finished, qPrintable(r.err));
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    QVERIFY2(r.err.contains("Fault-time Calculation") && r.err.contains("Fault trigger point"),
             qPrintable(r.err));
    QVERIFY2(r.sections.contains("Fault Time and RMS Value"), qPrintable(r.err));
}

class StepsRunTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { g_dir = testsupport::PrepareViewerArea("steps_run"); }

    void everyResultWindowPublishesItsTexts() {
        struct Window {
            const char* open;
            const char* caption;
        };
        const Window windows[] = {
            {"run 32781", "Instantaneous Value"},
            {"run 32857", "RMS Value"},
            {"run 32780", "Phase"},
            {"run 32771", "Frequency"},
            {"run 32772", "Harmonics(%)"},
            {"run 32866", "Time between Cursors"},
            {"run 32900", "Difference Voltage Value"},
            {"", "Fault Time and RMS Value"},
            {"plugin 11", "RMS Value"},
            {"plugin 12", "Symmetrical component"},
            {"plugin 13", "Power"},
            {"plugin 14", "Impedance"},
            {"plugin 21", "Vector - Cursor1"},
            {"plugin 22", "Display Frequency Spectrum"},
            {"plugin 25", "Locus (R-X plane)"},
        };
        const QString texts = QString::fromStdString(g_dir + "texts.txt");
        for (const Window& w : windows) {
            const QString caption = QString::fromLatin1(w.caption);
            QString steps = "shown Fault Time and RMS Value; ";
            if (*w.open) steps += QString::fromLatin1(w.open) + "; ";
            steps += "shown " + caption + "; texts " + texts + "; quit";
            const Run r = RunSteps(steps, texts);
            const QString what = caption + " (" + w.open + "):\n" + r.err;
            QVERIFY2(r.finished, qPrintable(what));
            QVERIFY2(r.exitCode == 0, qPrintable(what));
            QVERIFY2(r.sections.contains(caption), qPrintable(what));
            QVERIFY2(!r.sections.value(caption).isEmpty(), qPrintable(what));
        }
    }

    // The fault-time calculation's result box is answered by itself: the run goes on, without a
    // screen and under a real display alike (there no one is at it either).
    void faultTimeBoxAnswersItself() { FaultTimeBoxAnswersItself({}); }
    void faultTimeBoxAnswersItselfUnderARealDisplay() {
        const QString xvfbRun = QStandardPaths::findExecutable("xvfb-run");
        if (xvfbRun.isEmpty()) QSKIP("no xvfb-run here (scripts/setup installs it)");
        FaultTimeBoxAnswersItself(xvfbRun);
    }

    // Texts written right after a cursor step show the step's position: one cycle (20 ms) per
    // step from where the window stood.
    void textsAfterACursorStepShowTheNewPosition() {
        const QString texts = QString::fromStdString(g_dir + "step");
        const QString steps = QString(
                                  "shown Fault Time and RMS Value; run 32781; "
                                  "shown Instantaneous Value; texts %1-0; run %2; texts %1-1; "
                                  "run %2; texts %1-2; quit")
                                  .arg(texts)
                                  .arg(viewer::cmd::ForwardCycle);
        const Run last = RunSteps(steps, texts + "-2");
        QVERIFY2(last.finished && last.exitCode == 0, qPrintable(last.err));
        double t[3];
        for (int k = 0; k < 3; ++k) {
            QFile f(texts + "-" + QString::number(k));
            QVERIFY(f.open(QIODevice::ReadOnly));
            QStringList lines;
            bool in = false;
            for (const QByteArray& raw : f.readAll().split('\n')) {
                const QString line = QString::fromLatin1(raw);
                if (line.startsWith('['))
                    in = line == "[Instantaneous Value]";
                else if (in && !line.trimmed().isEmpty())
                    lines << line;
            }
            t[k] = ShownTime(lines);
            QVERIFY2(t[k] >= 0, qPrintable(lines.join('\n')));
        }
        QCOMPARE(t[1] - t[0], 20.0);
        QCOMPARE(t[2] - t[1], 20.0);
    }
};

QTEST_MAIN(StepsRunTest)
#include "steps_run_qtest.moc"
