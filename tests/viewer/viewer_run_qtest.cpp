// The viewer as a user runs it: what it holds from start-up on, what its commands leave in the
// record, its title, the notice of a cut-off file, and the real program on the offscreen
// platform, where a message box must not wait for an answer that never comes.
#include <QApplication>
#include <QProcess>
#include <QtTest/QtTest>

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/Encoding.h"
#include "platform/FixedStr.h"
#include "platform/Registry.h"
#include "platform/qt/FileDialog.h"
#include "platform/qt/MessageBox.h"
#include "record/ComputedChannels.h"
#include "record/OscFile.h"
#include "record/Report.h"
#include "tests/support/ScratchDir.h"
#include "tests/support/StartedViewer.h"
#include "tools/recordgen/RecordGen.h"
#include "viewer/CMainFrame.h"
#include "viewer/COndraApp.h"
#include "viewer/core/FrameCore.h"
#include "viewer/core/StartupCore.h"

using namespace viewer;

namespace {

std::string g_dir;

std::string WriteFile(const std::string& name, const std::vector<uint8_t>& bytes) {
    const std::string path = g_dir + name;
    if (!WriteFileAtomically(path, bytes.data(), bytes.size())) return {};
    return path;
}

SyntheticRecordOptions Record() {
    SyntheticRecordOptions o;
    o.frequency = 4800;
    o.length = 4800;
    o.trigger = 1200;
    return o;
}

// One started viewer; every box it shows, from its start on, is recorded (the recorder comes
// first, so it is there before the viewer starts and until it has ended).
struct BoxesRecorded {
    platform::MessageBoxRecorder boxes;
};
struct Viewer : BoxesRecorded, testsupport::StartedViewer {
    explicit Viewer(std::vector<std::string> args) : StartedViewer(std::move(args)) {}
};

bool AllRelaysEmpty(double value) {
    for (const RelayElementRecord& r : Store().Relay) {
        if (r.type != -1 || r.color != 0) return false;
        for (double v : r.value)
            if (v != value) return false;
    }
    return true;
}

// The viewer program on the offscreen platform, with settings of its own.
struct Run {
    int exitCode = -1;
    bool finished = false;
    QString out, err;
};
Run RunViewer(const QStringList& args, const QStringList& extraEnv = {}, int limitMs = 30000) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("ONDRA_REGISTRY", QString::fromStdString(g_dir + "process.reg"));
    env.insert("ONDRA_DRIVE_ROOT", QString::fromStdString(g_dir));
    for (const QString& kv : extraEnv) env.insert(kv.section('=', 0, 0), kv.section('=', 1));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(ONDRA_VIEWER_PATH), args);
    Run r;
    if (!p.waitForStarted(10000)) return r;
    r.finished = p.waitForFinished(limitMs);
    if (!r.finished) {
        p.kill();
        p.waitForFinished(5000);
    }
    r.exitCode = p.exitCode();
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

}  // namespace

class ViewerRunTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void initialRelaySettingsAtStartAndOnNew();
    void saveAsAddsTheExtensionToATypedName();
    void polarityChangeRebuildsTheComputedChannels();
    void exitReleasesTheReportTextAndTables();
    void titleShowsFileNameAndGroupNameDecoded();
    void cutOffFileOpensWithOneNotice();
    void messageBoxesOfTheProgramGoToStderrAndItEnds();
    void cutOffFileNoticeReachesStderrAndTheViewerRuns();
    void largeSettingsFileOpensAndKeepsEveryValue();
    void adjustCtDialogTextsWithoutMnemonics();
    void saveNeverReplacesAFileOfAnotherKindUnasked();
};

void ViewerRunTest::initTestCase() { g_dir = testsupport::PrepareViewerArea("viewer_run"); }

void ViewerRunTest::init() {
    platform::RegDeleteKey("HKEY_CURRENT_USER\\Software\\VB and VBA Program Settings\\Ondra");
    platform::RegDeleteKey(kFlagKey);
}

void ViewerRunTest::initialRelaySettingsAtStartAndOnNew() {
    // Whatever an earlier record left behind, a viewer started without a file holds empty
    // relays: the frame writes them with values -1.0, its first (new) document with 0.0.
    std::memset(Store().Relay, 0, sizeof Store().Relay);
    Viewer v({});
    QVERIFY(v.ok);
    QVERIFY(AllRelaysEmpty(0.0));
    for (int g = 0; g < kRelayRegistrations; ++g)
        QCOMPARE(platform::FixedStr(Store().RelayName[g]), "Setting " + std::to_string(g + 1));
    // A new record saved as a waveform data file carries empty relay slots, not type-0 relays.
    std::vector<uint8_t> bytes;
    OscFileWriter::Build(bytes);
    const uint32_t at = Store().Directory.Offset[kBlockRelays];
    QVERIFY(at + kRelayBlockSize <= bytes.size());
    for (int k = 0; k < kRelayRecords; ++k) QCOMPARE(int(bytes[at + 82 * k]), 0xFF);

    // A new record starts with empty relays again, their values 0.0 this time.
    Store().Relay[3].type = 2;
    Store().Relay[3].value[0] = 1.5;
    std::strcpy(Store().RelayName[1], "Feeder 2");
    Store().Setting.bModified = 0;
    QVERIFY(v.frame()->RunCommand(cmd::New));
    QVERIFY(AllRelaysEmpty(0.0));
    QCOMPARE(platform::FixedStr(Store().RelayName[1]), std::string("Setting 2"));
}

void ViewerRunTest::saveAsAddsTheExtensionToATypedName() {
    const std::string path = WriteFile("saveas.osc", MakeSyntheticOscFile(Record()));
    Viewer v({path});
    QVERIFY(v.ok);
    const std::string typed = g_dir + "typed";
    // The file dialog is answered with a name typed without its extension.
    std::vector<platform::FileDialogRequest> asked;
    platform::FileDialogHookScope answer([&](const platform::FileDialogRequest& r) {
        asked.push_back(r);
        return typed;
    });
    const std::string held = v.frame()->GetDocument()->GetPathName();
    QVERIFY(v.frame()->RunCommand(cmd::SaveAs));
    QCOMPARE(asked.size(), size_t(1));
    QVERIFY(asked[0].mode == platform::FileDialogRequest::Mode::Save);
    QCOMPARE(asked[0].start, held);  // the dialog starts from the document's path
    QCOMPARE(asked[0].filter, std::string("Waveform data(*.osc)"));
    QVERIFY(!std::filesystem::exists(typed));
    QVERIFY(std::filesystem::exists(typed + ".osc"));
    // The viewer's own open check takes the file it wrote.
    QVERIFY(PrecheckRecordFile(typed + ".osc").kind == RecordKind::Waveform);
}

void ViewerRunTest::polarityChangeRebuildsTheComputedChannels() {
    const std::string path = WriteFile("pole.osc", MakeSyntheticOscFile(Record()));
    Viewer v({path});
    QVERIFY(v.ok);
    RecordStore& st = Store();
    const int n = st.CommonLength;
    QVERIFY(n > 0);
    const std::vector<int16_t> vabBefore(st.Computed[0], st.Computed[0] + n);
    const std::vector<int16_t> residualBefore(st.Computed[kComputedResidualSlot],
                                              st.Computed[kComputedResidualSlot] + n);
    // The dialog turns channel 0 (Va) round and changes nothing else.
    CMainFrame::SetPropertyDialog([](CMainFrame&, std::string&) {
        Store().Channels[0].Pole ^= 1;
        return true;
    });
    QVERIFY(v.frame()->RunCommand(cmd::Property));
    CMainFrame::SetPropertyDialog(nullptr);
    const std::vector<int16_t> vabAfter(st.Computed[0], st.Computed[0] + n);
    const std::vector<int16_t> residualAfter(st.Computed[kComputedResidualSlot],
                                             st.Computed[kComputedResidualSlot] + n);
    QVERIFY(vabAfter != vabBefore);
    QVERIFY(residualAfter != residualBefore);
    // What the viewer holds is what the turned samples give.
    BuildLineToLineChannels();
    BuildResidualChannel();
    QVERIFY(vabAfter == std::vector<int16_t>(st.Computed[0], st.Computed[0] + n));
    QVERIFY(residualAfter == std::vector<int16_t>(st.Computed[kComputedResidualSlot],
                                                  st.Computed[kComputedResidualSlot] + n));
}

void ViewerRunTest::exitReleasesTheReportTextAndTables() {
    const std::string path = WriteFile("report.osc", MakeSyntheticOscFile(Record()));
    Viewer v({path});
    QVERIFY(v.ok);
    ReportTables& t = GetReportTables();
    t.acElements.resize(3);
    t.acElementCount = 3;
    t.dcElements.resize(2);
    t.dcElementCount = 2;
    t.faultLocations.resize(1);
    t.faultLocationCount = 1;
    t.basic.installedPlace = "SS1";
    Store().Report.assign(100, 'x');
    v.app->ExitInstance();
    QVERIFY(Store().Report.empty());
    QCOMPARE(t.acElementCount + t.dcElementCount + t.faultLocationCount, 0);
    QCOMPARE(t.acElements.capacity() + t.dcElements.capacity() + t.faultLocations.capacity(),
             size_t{0});
    QVERIFY(t.basic.installedPlace.empty());
}

void ViewerRunTest::titleShowsFileNameAndGroupNameDecoded() {
    SyntheticRecordOptions o = Record();
    o.groupName = platform::Utf8ToCp932("第1群");
    const std::string path = WriteFile("故障記録.osc", MakeSyntheticOscFile(o));
    QVERIFY(!path.empty());
    Viewer v({path});
    QVERIFY(v.ok);
    const QString title = v.frame()->windowTitle();
    QVERIFY2(title.contains(QString::fromUtf8("第1群")), qPrintable(title));
    QVERIFY2(title.contains(QString::fromUtf8("故障記録.osc]")), qPrintable(title));
    QVERIFY2(title.endsWith(QStringLiteral(" - Waveform Analysis")), qPrintable(title));
}

void ViewerRunTest::cutOffFileOpensWithOneNotice() {
    std::vector<uint8_t> bytes = MakeSyntheticOscFile(Record());
    const std::vector<uint8_t> whole = bytes;
    bytes.resize(bytes.size() - 3000);
    const std::string cut = WriteFile("cut.osc", bytes);
    const std::string full = WriteFile("whole.osc", whole);
    struct Case {
        const char* language;  // "Flag_Language"; null = missing (English)
        std::string path;
        std::vector<std::string> texts;
    } cases[] = {
        {nullptr, cut, {TruncatedFileNotice(1)}},
        {"0", cut, {TruncatedFileNotice(0)}},
        {nullptr, full, {}},
    };
    for (const Case& c : cases) {
        platform::RegDeleteKey(kFlagKey);
        if (c.language) platform::RegSetString(kFlagKey, "Flag_Language", c.language);
        Viewer v({c.path});
        QVERIFY(v.ok);  // the record opens all the same
        QCOMPARE(v.boxes.Texts(), c.texts);
        QCOMPARE(Store().Disp.FileExist, 1);
    }
}

void ViewerRunTest::messageBoxesOfTheProgramGoToStderrAndItEnds() {
    const std::string empty = WriteFile("empty.osc", {});
    // Files that are no records: named pipes (never waited on), a folder, and a waveform data
    // file far larger than any record (sparse: it takes no disk).
    std::vector<std::string> pipes;
    for (const char* name : {"pipe.osc", "pipe.csv"}) {
        pipes.push_back(g_dir + name);
        std::filesystem::remove(pipes.back());
        QCOMPARE(::mkfifo(pipes.back().c_str(), 0600), 0);
    }
    const std::string folder = g_dir + "folder.osc";
    std::filesystem::create_directories(folder);
    const std::string huge = WriteFile("huge.osc", MakeSyntheticOscFile(Record()));
    std::filesystem::resize_file(huge, uintmax_t{1} << 30);
    auto cannotOpen = [](const std::string& path, const char* cause) {
        return QString::fromStdString("Waveform Analysis: Cannot open the file\n" + path + ": " +
                                      cause);
    };
    const char* notRegular = "it is no regular file (a named pipe, a device or a socket)";
    struct Case {
        QStringList args;
        QString text;
    } cases[] = {
        {{QString::fromStdString(empty)},
         "Waveform Analysis: Irregular file (Error: ID Information)\n\nword1: 0000h, word2: 0000h"},
        {{"--help"}, "Waveform Analysis: Irregular file (Error: extension)"},
        {{QString::fromStdString(pipes[0])}, cannotOpen(pipes[0], notRegular)},
        {{QString::fromStdString(pipes[1])}, cannotOpen(pipes[1], notRegular)},
        {{QString::fromStdString(folder)}, cannotOpen(folder, "it is a folder, not a file")},
        {{QString::fromStdString(huge)}, cannotOpen(huge, "the file is too large")},
    };
    for (const Case& c : cases) {
        const Run r = RunViewer(c.args);
        QVERIFY2(r.finished, qPrintable(c.args.join(' ')));
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.err.contains(c.text), qPrintable(r.err));
    }
}

void ViewerRunTest::cutOffFileNoticeReachesStderrAndTheViewerRuns() {
    std::vector<uint8_t> bytes = MakeSyntheticOscFile(Record());
    bytes.resize(bytes.size() / 2);
    const std::string cut = WriteFile("cut_process.osc", bytes);
    const std::string shot = g_dir + "cut.png";
    // The screenshot switch ends the viewer once its window has painted.
    const Run r = RunViewer({QString::fromStdString(cut)},
                            {"ONDRA_SCREENSHOT=" + QString::fromStdString(shot)});
    QVERIFY(r.finished);
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(r.err.count(QString::fromStdString(TruncatedFileNotice(1))), 1);
    QVERIFY(std::filesystem::exists(shot));
}

// A settings file of 50 000 values in the viewer's own key (3 MB): the viewer opens a record, is
// closed (writing its settings) and has kept every value. Reading and writing the file cost what
// its size does, so the run ends long before its limit (the cost itself is a benchmark's).
void ViewerRunTest::largeSettingsFileOpensAndKeepsEveryValue() {
    const std::string key =
        "HKEY_CURRENT_USER\\Software\\VB and VBA Program Settings\\Ondra\\Settings";
    std::string text = "Windows Registry Editor Version 5.00\r\n\r\n[" + key + "]\r\n";
    constexpr int kValues = 50000;
    char line[96];
    for (int i = 0; i < kValues; ++i) {
        std::snprintf(line, sizeof line,
                      "\"Kept%05d\"=\"a value the viewer does not know, %05d\"\r\n", i, i);
        text += line;
    }
    const std::string reg = g_dir + "large.reg";
    testsupport::WriteFile(reg, text);
    const std::string path = WriteFile("large_settings.osc", MakeSyntheticOscFile(Record()));
    const Run r = RunViewer({QString::fromStdString(path)},
                            {"ONDRA_REGISTRY=" + QString::fromStdString(reg),
                             QStringLiteral("ONDRA_STEPS=run %1").arg(cmd::Exit)},
                            20 * 60 * 1000);
    QVERIFY2(r.finished, qPrintable(r.err));
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    QVERIFY2(r.err.contains(QStringLiteral("step done: run %1").arg(cmd::Exit)), qPrintable(r.err));
    const char* saved = std::getenv("ONDRA_REGISTRY");
    const std::string before = saved ? saved : "";
    setenv("ONDRA_REGISTRY", reg.c_str(), 1);
    const std::vector<std::string> names = platform::RegValueNames(key);
    std::string value;
    const bool last = platform::RegQueryString(key, "Kept49999", value);
    setenv("ONDRA_REGISTRY", before.c_str(), 1);
    QVERIFY(static_cast<int>(names.size()) >= kValues);
    QVERIFY(last);
    QCOMPARE(value, std::string("a value the viewer does not know, 49999"));
}

// The Adjust CT dialog, answered by itself where no one is at the screen, writes its texts as
// they are drawn: no mnemonic's "&".
void ViewerRunTest::adjustCtDialogTextsWithoutMnemonics() {
    const std::string reg = g_dir + "adjust_ct.reg";
    testsupport::WriteFile(reg,
                           "[" + std::string(kFlagKey) + "]\n\"Flag_CTHosei\"=dword:00000007\n");
    const std::string path = WriteFile("adjust_ct.osc", MakeSyntheticOscFile(Record()));
    const Run r = RunViewer({QString::fromStdString(path)},
                            {"ONDRA_REGISTRY=" + QString::fromStdString(reg),
                             QStringLiteral("ONDRA_STEPS=run %1; quit").arg(cmd::AdjustCt)});
    QVERIFY2(r.finished && r.exitCode == 0, qPrintable(r.err));
    QString dialog;
    for (const QString& l : r.err.split('\n'))
        if (l.startsWith("Adjust CT: ")) dialog = l;
    QVERIFY2(!dialog.isEmpty(), qPrintable(r.err));
    QVERIFY2(!dialog.contains('&'), qPrintable(dialog));
    for (const char* t : {"TargetCH:", "Scope(S):", "[Preview(P)]"})
        QVERIFY2(dialog.contains(t), qPrintable(dialog));
}

// "save" onto a file that is no waveform data file -- the CSV text record the record was read
// from, a note -- asks first; where no one answers, the default No refuses, the question giving
// the reason, and the file stays as it was. A waveform data file is replaced as before.
void ViewerRunTest::saveNeverReplacesAFileOfAnotherKindUnasked() {
    SyntheticRecordOptions o;
    o.length = 200;
    o.trigger = 50;
    const std::string csvBytes = MakeSyntheticCsv(o);
    const std::string csv = g_dir + "own.csv";
    const std::string note = g_dir + "note.txt";
    const std::string osc = g_dir + "other.osc";
    struct Case {
        std::string target;
        std::string bytes;  // what it holds before
        const char* kind;   // the kind the question names; none: replaced without one
    } cases[] = {
        {csv, csvBytes, "a CSV text record"},
        {note, "my notes\n", "a file of another kind"},
        {osc, std::string(), nullptr},
    };
    const std::vector<uint8_t> oscBytes = MakeSyntheticOscFile(Record());
    cases[2].bytes.assign(oscBytes.begin(), oscBytes.end());
    for (const Case& c : cases) {
        testsupport::WriteFile(csv, csvBytes);
        testsupport::WriteFile(c.target, c.bytes);
        const Run r =
            RunViewer({QString::fromStdString(csv)},
                      {"ONDRA_STEPS=save " + QString::fromStdString(c.target) + "; quit"});
        const QString what = QString::fromStdString(c.target) + ": " + r.err;
        QVERIFY2(r.finished, qPrintable(what));
        if (c.kind) {
            QVERIFY2(r.exitCode == 3, qPrintable(what));
            QVERIFY2(r.err.contains(QString::fromStdString(
                         c.target + " is " + c.kind +
                         ", not a waveform data file.\nDo you want to replace it?")),
                     qPrintable(what));
            QVERIFY2(testsupport::ReadFile(c.target) == c.bytes, qPrintable(what));
        } else {
            QVERIFY2(r.exitCode == 0, qPrintable(what));
            QVERIFY2(PrecheckRecordFile(c.target).kind == RecordKind::Waveform, qPrintable(what));
            QVERIFY2(testsupport::ReadFile(c.target) != c.bytes, qPrintable(what));
        }
    }
}

QTEST_MAIN(ViewerRunTest)
#include "viewer_run_qtest.moc"
