// recgen and recordgen as a user calls them: asking for help prints the usage, and nothing that
// looks like an option is ever taken for the name of the file to write.
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest/QtTest>

namespace {

struct Run {
    // Stays -1 when the temporary folder or the run fails, so such cases fail the exit-code
    // comparison.
    int exitCode = -1;
    QString out, err;
    QStringList files;  // what the program left in its working folder
};

Run RunIn(const QString& program, const QStringList& args) {
    Run r;
    // Each run gets its own working folder. It is removed when dir goes out of scope, after its
    // file list is taken.
    QTemporaryDir dir;
    if (!dir.isValid()) return r;
    QProcess p;
    p.setWorkingDirectory(dir.path());
    p.start(program, args);
    // After 60 s the program is killed and the Run comes back with its defaults.
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished(5000);
        return r;
    }
    r.exitCode = p.exitCode();
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    // Hidden and system files are listed too, so any stray file the program leaves counts.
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
            // Null means the case does not check for usage text. Files is the exact list of files
            // expected in the working folder.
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
            {RECGEN_PATH,
             {"out.rec", "--n", "2400", "--fault", "abc", "--fault-ohm", "50", "--distance-km",
              "108"},
             0,
             nullptr,
             {"out.rec"}},
            {RECGEN_PATH, {"out.rec", "--fault", "ax"}, 2, nullptr, {}},
            {RECGEN_PATH, {"out.rec", "--fault", "ag", "--distance-km", "130"}, 2, nullptr, {}},
            {RECORDGEN_PATH, {"--help"}, 0, "out", {}},
            {RECORDGEN_PATH, {"-h"}, 0, "out", {}},
            {RECORDGEN_PATH, {}, 2, "err", {}},
            {RECORDGEN_PATH, {"-x"}, 2, "err", {}},
            {RECORDGEN_PATH, {"--length", "100", "-out.osc"}, 2, "err", {}},
            {RECORDGEN_PATH, {"--length", "100", "out.osc"}, 0, nullptr, {"out.osc"}},
        };
        for (const Case& c : cases) {
            // Program base name plus arguments, used only in failure messages.
            const QString what = QString(c.program).section('/', -1) + " " + c.args.join(' ');
            const Run r = RunIn(c.program, c.args);
            QCOMPARE(r.exitCode, c.exitCode);
            // The whole list must match. For instance, "--n 100" with no file name must exit 2 and
            // create no file named "--n".
            QVERIFY2(r.files == c.files, qPrintable(what + ": " + r.files.join(',')));
            if (c.usageOn == nullptr) continue;
            const QString usage = QString(c.usageOn) == "out" ? r.out : r.err;
            // The usage may follow an error line, hence the second form.
            QVERIFY2(usage.startsWith("usage: ") || usage.contains("\nusage: "), qPrintable(what));
        }
    }

    // Each option the usage line names has a line of its own that explains it.
    void helpExplainsEveryOption() {
        struct Case {
            const char* program;
            QStringList options;
        } cases[] = {
            {RECORDGEN_PATH,
             {"--clean", "--csv", "--converter", "--full", "--length", "--rate"}},
            {RECGEN_PATH,
             {"--n", "--fs", "--freq", "--fault-ms", "--distance-km", "--group", "--device",
              "--kind", "--second-feeder", "--fill"}},
        };
        for (const Case& c : cases) {
            const Run r = RunIn(c.program, {"--help"});
            QCOMPARE(r.exitCode, 0);
            const QStringList lines = r.out.split('\n');
            // The usage must be the very first line of the help.
            QVERIFY2(lines.size() > 1 && lines[0].startsWith("usage: "), qPrintable(r.out));
            for (const QString& option : c.options) {
                QVERIFY2(lines[0].contains(option), qPrintable(option + "\n" + r.out));
                bool explained = false;
                // Matches the option after a line start, a space or a comma, followed by spaces or
                // commas and then some text. "  --csv  write CSV" matches, while a line holding
                // only "--csv" does not.
                const QRegularExpression explanation("(^|[\\s,])" +
                                                     QRegularExpression::escape(option) +
                                                     "(\\s|,)+\\S");
                // Starts at 1 so the usage line itself never counts as an explanation.
                for (int k = 1; k < lines.size(); ++k)
                    explained = explained || explanation.match(lines[k]).hasMatch();
                QVERIFY2(explained, qPrintable(option + "\n" + r.out));
            }
        }
    }

    // Two records that differ in any figure get different group names, so the converter gives
    // them different file names.
    void recordsAreNamedAfterTheirFigures() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // Every variant overwrites the same r.rec. A failed run or read returns a short marker,
        // which then fails the size check below.
        auto group = [&](const QStringList& args) {
            QProcess p;
            p.start(RECGEN_PATH, QStringList{dir.path() + "/r.rec"} + args);
            if (!p.waitForFinished(60000) || p.exitCode() != 0) return QByteArray("failed");
            QFile f(dir.path() + "/r.rec");
            if (!f.open(QIODevice::ReadOnly)) return QByteArray("unread");
            return f.readAll();
        };
        const QStringList variants[] = {
            {"--n", "4800"},
            {"--n", "4800", "--distance-km", "10"},
            {"--n", "4800", "--fault-ms", "354.5"},
            {"--n", "4800", "--freq", "60"},
            {"--n", "4801"},
            {"--n", "4800", "--second-feeder"},
            {"--n", "4800", "--group", "Line 7 Westbrook to Eastgate long name"},
            {"--n", "4800", "--group", "Line 7 Westbrook to Eastgate long name", "--fault-ms",
             "351"},
        };
        QSet<QByteArray> names;
        for (const QStringList& v : variants) {
            const QByteArray bytes = group(v);
            // The group name: the recorder file's field of 33 bytes at offset 4232.
            QVERIFY2(bytes.size() > 4232 + 33, qPrintable(v.join(' ')));
            // The field is cut at its first NUL.
            const QByteArray name = bytes.mid(4232, 33).split('\0').front();
            // Two variants with the same name fail here, naming the later variant.
            QVERIFY2(!names.contains(name), qPrintable(v.join(' ') + ": " + name));
            names.insert(name);
        }
        // Besides being unique, one of the names must be exactly this one.
        QVERIFY(names.contains("G1_50Hz_350ms_18km_n4800"));
    }

    // The demo record's figures as recgen prints them: the relay's phase current (load and fault
    // branch together) and the fault branch's current, which is 3I0, each by its name; Va's sag.
    void demoRecordFiguresAreNamedForWhatTheyAre() {
        // The demo record's arguments; the output must contain each figure's text word for word.
        const Run r = RunIn(RECGEN_PATH, {"out.rec", "--n", "4800", "--second-feeder",
                                          "--fault-ms", "350", "--distance-km", "18"});
        QCOMPARE(r.exitCode, 0);
        for (const char* t : {"relay's Ia 2849 A", "fault-branch current (= 3I0) 2696 A",
                              "Va 34.3 kV (54 %)"})
            QVERIFY2(r.out.contains(t), qPrintable(r.out));
    }
};

// Creates the application and runs every private slot as a test.
QTEST_MAIN(ToolProgramsTest)
#include "programs_test.moc"
