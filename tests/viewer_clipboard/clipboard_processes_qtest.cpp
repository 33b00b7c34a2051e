// Channels between two viewer processes through the X clipboard: both viewers run on one Xvfb
// server, driven by their ONDRA_STEPS; one copies channels of its record and keeps serving the
// clipboard, the other pastes them (into no record, or into a record of its own) and saves. The
// saved file is read back and compared with the copied record.
#include <QProcess>
#include <QStandardPaths>
#include <QtTest/QtTest>

#include <clocale>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "TestTmp.h"
#include "common/MessageSink.h"
#include "platform/FileIo.h"
#include "platform/FixedStr.h"
#include "record/OscFile.h"
#include "record/RecordStore.h"
#include "tools/recordgen/RecordGen.h"
#include "viewer/core/FrameCore.h"

namespace fs = std::filesystem;

namespace {

// The record as a viewer holds it after opening the file, in this process's store.
bool Load(const std::string& path) {
    SilentSink sink;
    OscFileReader reader(sink);
    // The reader loads into this process's single store, so each record must be copied out with
    // Hold before the next Load overwrites it.
    return reader.LoadFile(path);
}

// A copy of the store's header, channel records and samples, kept so that two loaded records can
// be compared after the store has moved on.
struct Held {
    OscFileHeader header;
    std::vector<OscChannelRecord> channels;
    std::vector<std::vector<int16_t>> analog;
    std::vector<std::vector<uint16_t>> digital;
};
Held Hold() {
    const RecordStore& s = Store();
    Held h;
    h.header = s.Header;
    h.channels.assign(s.Channels, s.Channels + kStoredChannels);
    // Analog samples are cut at the clamped header length, so samples past the record's end in the
    // store are not compared.
    for (int c = 0; c < kAnalogChannels; ++c)
        h.analog.emplace_back(s.Analog[c], s.Analog[c] + ClampLength(s.Header.Length));
    // Digital channels hold sixteen samples to a word, so the word count rounds up: a clamped
    // length of 4801 gives (4801 + 15) / 16 = 301 words.
    for (int d = 0; d < kDigitalChannels; ++d)
        h.digital.emplace_back(s.Digital[d],
                               s.Digital[d] + (ClampLength(s.Header.Length) + 15) / 16);
    return h;
}

}  // namespace

class ClipboardProcessesTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void channelsCopiedInOneViewerArePastedInAnother();

private:
    // Each process started here is kept in viewers_, where cleanupTestCase kills any still running
    // and deletes it.
    QProcess* StartViewer(const QStringList& args, const std::string& steps);
    QProcess xvfb_;
    QString display_;
    std::string dir_;
    std::vector<QProcess*> viewers_;
};

void ClipboardProcessesTest::initTestCase() {
    std::setlocale(LC_NUMERIC, "C");
    const QString server = QStandardPaths::findExecutable("Xvfb");
    if (server.isEmpty()) QSKIP("Xvfb is not installed");
    dir_ = FreshTestDir("clipboard_processes");
    // The server picks a free display and tells its number on the descriptor given.
    xvfb_.start(server, {"-displayfd", "1", "-screen", "0", "1280x1024x24", "-nolisten", "tcp"});
    QVERIFY(xvfb_.waitForStarted(10000));
    QByteArray number;
    // Reads until the display number's line has ended, for at most 100 waits of 100 ms; if nothing
    // came, the suite is skipped.
    for (int i = 0; i < 100 && !number.contains('\n'); ++i) {
        xvfb_.waitForReadyRead(100);
        number += xvfb_.readAllStandardOutput();
    }
    number = number.trimmed();
    if (number.isEmpty()) QSKIP("Xvfb did not start a display");
    display_ = ":" + QString::fromLatin1(number);
}

void ClipboardProcessesTest::cleanupTestCase() {
    for (QProcess* p : viewers_) {
        if (p->state() != QProcess::NotRunning) {
            p->kill();
            p->waitForFinished(5000);
        }
        delete p;
    }
    // Xvfb is asked to terminate first and is killed only if it has not ended within five seconds.
    if (xvfb_.state() != QProcess::NotRunning) {
        xvfb_.terminate();
        if (!xvfb_.waitForFinished(5000)) xvfb_.kill();
        xvfb_.waitForFinished(5000);
    }
}

QProcess* ClipboardProcessesTest::StartViewer(const QStringList& args, const std::string& steps) {
    auto* p = new QProcess;
    viewers_.push_back(p);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Every viewer runs under xcb on this one server, so both share its clipboard; the registry
    // and drive root point into the test folder.
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert("DISPLAY", display_);
    env.insert("ONDRA_REGISTRY", QString::fromStdString(dir_ + "viewer.reg"));
    env.insert("ONDRA_DRIVE_ROOT", QString::fromStdString(dir_));
    env.insert("ONDRA_STEPS", QString::fromStdString(steps));
    p->setProcessEnvironment(env);
    // Merged channels let readAll return everything the viewer wrote, which the checks below show
    // as their failure message.
    p->setProcessChannelMode(QProcess::MergedChannels);
    p->start(QStringLiteral(ONDRA_VIEWER_PATH), args);
    return p;
}

void ClipboardProcessesTest::channelsCopiedInOneViewerArePastedInAnother() {
    SyntheticRecordOptions o;
    o.length = 4800;
    o.frequency = 4800;
    o.trigger = 1200;
    const std::string source = dir_ + "source.osc";
    std::vector<uint8_t> bytes = MakeSyntheticOscFile(o);
    QVERIFY(platform::WriteFileAtomically(source, bytes.data(), bytes.size()));
    // The record pasted into: another fault, other samples.
    SyntheticRecordOptions other = o;
    // The target keeps the source's length and rate, so the saved record's Length and Sample can
    // be compared with the copied record's in both cases.
    other.fault = false;
    const std::string target = dir_ + "target.osc";
    bytes = MakeSyntheticOscFile(other);
    QVERIFY(platform::WriteFileAtomically(target, bytes.data(), bytes.size()));
    QVERIFY(Load(source));
    // Held before target.osc is loaded, since that Load replaces the source in the store.
    const Held copied = Hold();
    QVERIFY(Load(target));
    const Held before = Hold();

    const std::string copy = std::to_string(viewer::cmd::Copy);
    const std::string paste = std::to_string(viewer::cmd::Paste);
    struct Case {
        const char* name;
        bool intoRecord;  // paste into target.osc's channels 8-10, else into a viewer without one
    } cases[] = {{"into no record", false}, {"into a record", true}};
    for (const Case& c : cases) {
        // The marks and the saved file are named after the case, so the second case never finds a
        // mark left by the first.
        const std::string copiedMark = dir_ + c.name + ".copied";
        const std::string doneMark = dir_ + c.name + ".done";
        const std::string saved = dir_ + c.name + ".osc";
        // Voltages and currents of line 1 (channels 0-2) from the source's viewer.
        QProcess* from = StartViewer(
            {QString::fromStdString(source)},
            "select 0 2; run " + copy + "; touch " + copiedMark + "; wait " + doneMark + "; quit");
        // Polls up to 300 times 100 ms for the copy mark, giving up early if the copying viewer
        // has already exited.
        for (int i = 0; i < 300 && !fs::exists(copiedMark); ++i) {
            if (from->state() == QProcess::NotRunning) break;
            QTest::qWait(100);
        }
        QVERIFY2(fs::exists(copiedMark), from->readAll().constData());

        // Pasting starts at channel 8 of target.osc, or at channel 0 in a viewer opened without a
        // record.
        const int at = c.intoRecord ? 8 : 0;
        QStringList args;
        if (c.intoRecord) args << QString::fromStdString(target);
        // The pasting viewer touches doneMark only after saving, and that releases the copying
        // viewer, which has been waiting so that it can keep serving the clipboard.
        QProcess* to =
            StartViewer(args, "select " + std::to_string(at) + " " + std::to_string(at) + "; run " +
                                  paste + "; save " + saved + "; touch " + doneMark + "; quit");
        QVERIFY(to->waitForFinished(60000));
        const QByteArray toOut = to->readAll();
        QVERIFY2(to->exitStatus() == QProcess::NormalExit && to->exitCode() == 0,
                 toOut.constData());
        // The copying viewer is awaited only after the paste, because it ends only once doneMark
        // exists.
        QVERIFY(from->waitForFinished(30000));
        QCOMPARE(from->exitCode(), 0);

        QVERIFY2(Load(saved), c.name);
        const Held got = Hold();
        const int n = copied.header.Length;
        QCOMPARE(got.header.Length, n);
        QCOMPARE(got.header.Sample, copied.header.Sample);
        // The three pasted channels land at at, at+1 and at+2 with the copied channels' names,
        // conversions and samples.
        for (int j = 0; j < 3; ++j) {
            QCOMPARE(platform::FixedStr(got.channels[at + j].Name),
                     platform::FixedStr(copied.channels[j].Name));
            QCOMPARE(got.channels[at + j].Conv, copied.channels[j].Conv);
            QVERIFY2(got.analog[at + j] == copied.analog[j], c.name);
        }
        if (c.intoRecord) {
            // The record's own channels stay as they were.
            for (int ch : {0, 1, 2, 7, 11, 15}) {
                QCOMPARE(platform::FixedStr(got.channels[ch].Name),
                         platform::FixedStr(before.channels[ch].Name));
                QVERIFY(got.analog[ch] == before.analog[ch]);
            }
            QVERIFY(got.digital == before.digital);
        } else {
            // A viewer with no record takes the copied record's date, the first seven bytes of
            // Date.
            QCOMPARE(std::memcmp(got.header.Date, copied.header.Date, 7), 0);
        }
    }
}

QTEST_GUILESS_MAIN(ClipboardProcessesTest)
#include "clipboard_processes_qtest.moc"
