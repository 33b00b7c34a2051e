// recgen and recordgen as a user calls them: asking for help prints the usage, and nothing that
// looks like an option is ever taken for the name of the file to write.
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest/QtTest>

namespace {

struct Run {
    int exitCode = -1;
    QString out, err;
    QStringList files;  // what the program left in its working folder
};

Run RunIn(const QString& program, const QStringList& args) {
    Run r;
    QTemporaryDir dir;
    if (!dir.isValid()) return r;
    QProcess p;
    p.setWorkingDirectory(dir.path());
    p.start(program, args);
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished(5000);
        return r;
    }
    r.exitCode = p.exitCode();
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    r.files = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System);
    return r;
}

}  // namespace

class ToolProgramsTest : public QObject {
    Q_OBJECT
private slots:
    void helpPrintsTheUsageAndOptionLikeNamesAreRefused() {
        struct Case {
            const char* program;
            QStringList args;
            int exitCode;
            const char* usageOn;  // "out", "err"
            QStringList files;
        } cases[] = {
            {RECGEN_PATH, {"--help"}, 0, "out", {}},
            {RECGEN_PATH, {"-h"}, 0, "out", {}},
            {RECGEN_PATH, {"out.rec", "--help"}, 0, "out", {}},
            {RECGEN_PATH, {}, 2, "err", {}},
            {RECGEN_PATH, {"--n", "100"}, 2, "err", {}},
            {RECGEN_PATH, {"-x"}, 2, "err", {}},
            {RECGEN_PATH, {"out.rec", "--bogus"}, 2, "err", {}},
            {RECGEN_PATH, {"out.rec", "--n", "100"}, 0, nullptr, {"out.rec"}},
            {RECGEN_PATH, {"out.rec", "--distance-km", "0"}, 2, nullptr, {}},
            {RECGEN_PATH, {"out.rec", "--distance-km", "41"}, 2, nullptr, {}},
            {RECGEN_PATH, {"out.rec", "--fault-ms", "-5"}, 2, nullptr, {}},
            {RECGEN_PATH, {"out.rec", "--freq", "60", "--fault-ms", "150"}, 0, nullptr, {"out.rec"}},
            {RECORDGEN_PATH, {"--help"}, 0, "out", {}},
            {RECORDGEN_PATH, {"-h"}, 0, "out", {}},
            {RECORDGEN_PATH, {}, 2, "err", {}},
            {RECORDGEN_PATH, {"-x"}, 2, "err", {}},
            {RECORDGEN_PATH, {"--length", "100", "-out.osc"}, 2, "err", {}},
            {RECORDGEN_PATH, {"--length", "100", "out.osc"}, 0, nullptr, {"out.osc"}},
        };
        for (const Case& c : cases) {
            const QString what = QString(c.program).section('/', -1) + " " + c.args.join(' ');
            const Run r = RunIn(c.program, c.args);
            QCOMPARE(r.exitCode, c.exitCode);
            QVERIFY2(r.files == c.files, qPrintable(what + ": " + r.files.join(',')));
            if (c.usageOn == nullptr) continue;
            const QString usage = QString(c.usageOn) == "out" ? r.out : r.err;
            QVERIFY2(usage.startsWith("usage: ") || usage.contains("\nusage: "), qPrintable(what));
        }
    }

    // The demo record's figures as recgen prints them: the relay's phase current (load and fault
    // branch together) and the fault branch's current, which is 3I0, each by its name; Va's sag.
    void demoRecordFiguresAreNamedForWhatTheyAre() {
        const Run r = RunIn(RECGEN_PATH, {"out.rec", "--n", "4800", "--second-feeder",
                                          "--fault-ms", "350", "--distance-km", "18"});
        QCOMPARE(r.exitCode, 0);
        for (const char* t : {"relay's Ia 2849 A", "fault-branch current (= 3I0) 2696 A",
                              "Va 34.3 kV (54 %)"})
            QVERIFY2(r.out.contains(t), qPrintable(r.out));
    }
};

QTEST_MAIN(ToolProgramsTest)
#include "programs_test.moc"
