// The viewer's FL and COMTRADE commands as a user runs them: a fake locator server listening under
// the server name (in a thread of its own, as another program would), fake locator programs
// written as shell scripts, and the COMTRADE folder there, missing or taken by a file.
#include <QApplication>
#include <QLocalServer>
#include <QLocalSocket>
#include <QSemaphore>
#include <QThread>
#include <QtTest/QtTest>

#include <sys/stat.h>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/FakeProgram.h"
#include "tests/support/PermissionBits.h"
#include "TestTmp.h"
#include "platform/FileIo.h"
#include "platform/Registry.h"
#include "platform/qt/MessageBox.h"
#include "platform/qt/WindowMessage.h"
#include "tools/recordgen/RecordGen.h"
#include "viewer/CMainFrame.h"
#include "viewer/COndraApp.h"
#include "viewer/core/FrameCore.h"
#include "viewer/core/OutsidePrograms.h"
#include "viewer/core/StartupCore.h"

namespace fs = std::filesystem;
using namespace viewer;

namespace {

std::string g_dir;

// One started viewer with a record file; every box it shows is recorded.
struct Viewer {
    platform::MessageBoxRecorder boxes;
    std::unique_ptr<COndraApp> app = std::make_unique<COndraApp>();
    bool ok = false;
    explicit Viewer(std::string path) {
        static char name[] = "Ondra";
        char* argv[] = {name, path.data()};
        ok = app->InitInstance(2, argv);
        if (ok) {
            frame()->show();
            QCoreApplication::processEvents();
        }
    }
    ~Viewer() {
        if (ok && frame()) {
            Store().Setting.bModified = 0;
            boxes.SetDefaultAnswer(platform::IDNO);
            frame()->close();
            QCoreApplication::processEvents();
        }
    }
    CMainFrame* frame() const { return app->Frame(); }
};

std::string WriteRecord(const std::string& name, int32_t length = 4800,
                        const std::string& group = "G1") {
    SyntheticRecordOptions o;
    o.frequency = 4800;
    o.length = length;
    o.trigger = 1200;
    o.cursorsAtTrigger = true;  // three different cursors for the request
    o.groupName = group;
    const std::vector<uint8_t> bytes = MakeSyntheticOscFile(o);
    const std::string path = g_dir + name;
    return platform::WriteFileAtomically(path, bytes.data(), bytes.size()) ? path : std::string();
}

using testsupport::WriteScript;

std::string ReadText(const std::string& path) {
    std::string s;
    platform::ReadWholeFile(path, s);
    return s;
}

// A locator server of another program: takes one connection, reads the block and answers.
class FakeLocatorServer : public QThread {
public:
    explicit FakeLocatorServer(int32_t reply) : reply_(reply) {}
    // Starts listening; false when the name could not be taken.
    bool Begin() {
        start();
        ready_.acquire();
        return listening_;
    }
    QByteArray received;

protected:
    void run() override {
        QLocalServer server;
        const QString name = QString::fromUtf8(outside::kLocatorServer);
        QLocalServer::removeServer(name);
        listening_ = server.listen(name);
        ready_.release();
        if (!listening_ || !server.waitForNewConnection(20000)) return;
        QLocalSocket* s = server.nextPendingConnection();
        while (received.size() < 8 + 272 && s->waitForReadyRead(10000)) received += s->readAll();
        char answer[4];
        std::memcpy(answer, &reply_, 4);
        s->write(answer, 4);
        s->waitForBytesWritten(5000);
        s->waitForDisconnected(5000);
    }

private:
    int32_t reply_;
    bool listening_ = false;
    QSemaphore ready_;
};

int32_t I32(const QByteArray& b, int at) {
    int32_t v;
    std::memcpy(&v, b.constData() + at, 4);
    return v;
}

}  // namespace

class OutsideQtTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void locatorServerTakesTheRequest();
    void noLocatorServerStartsNothing();
    void locatorProgramByItsExitCode();
    void comtradeFolderThereMissingOrTakenByAFile();
    void comtradeConvertsTheFileTheRecordCameFrom();
    void comtradeOfACsvRecordSaysThereIsNoFile();
    void comtradeNeedsItsFlagOnEveryRoute();
};

void OutsideQtTest::initTestCase() {
    std::setlocale(LC_NUMERIC, "C");
    g_dir = FreshTestDir("outside_qt");
    setenv("ONDRA_REGISTRY", (g_dir + "registry.reg").c_str(), 1);
    setenv("ONDRA_DRIVE_ROOT", g_dir.c_str(), 1);
}

void OutsideQtTest::init() {
    platform::RegDeleteKey("HKEY_CURRENT_USER\\Software\\VB and VBA Program Settings\\Ondra");
    platform::RegDeleteKey(kFlagKey);
    platform::RegSetString(kFlagKey, "Flag_Fl", "1");
    platform::RegSetString(kFlagKey, "Flag_Ondra_Comtrade", "1");
    // The locator program a wrong mode would start leaves a mark.
    fs::create_directories(g_dir + "fl/bin");
    WriteScript(g_dir + "fl/bin/Kestrel", "touch '" + g_dir + "started'");
    fs::remove(g_dir + "started");
}

void OutsideQtTest::locatorServerTakesTheRequest() {
    const std::string path = WriteRecord("located.osc");
    for (const int32_t answer : {1, 0}) {
        // No earlier save in the data folder (replacing one would be asked first).
        fs::remove(g_dir + "OscData/Merged_data/located.osc");
        Viewer v(path);
        QVERIFY(v.ok);
        QVERIFY(platform::WriteProfileInt(outside::kLocatorSection, "ExecMode", 1));
        FakeLocatorServer server(answer);
        QVERIFY(server.Begin());
        QVERIFY(v.frame()->RunCommand(cmd::Fl));
        QVERIFY(server.wait(20000));
        QCOMPARE(v.boxes.Texts(), std::vector<std::string>{answer == 1 ? outside::kLocatorDone
                                                                       : outside::kLocatorMissed});
        // u32 identifier 0, u32 size 272, then cursors 0 to 2 and the record's path.
        const QByteArray& got = server.received;
        QCOMPARE(got.size(), 8 + 272);
        QCOMPARE(I32(got, 0), 0);
        QCOMPARE(I32(got, 4), 272);
        const ViewerState& d = Store().Disp;
        QVERIFY(d.NewLine[0] != d.NewLine[1] && d.NewLine[1] != d.NewLine[2]);
        for (int k = 0; k < 3; ++k) QCOMPARE(I32(got, 8 + 4 * k), d.NewLine[k]);
        // The record as just saved (an opened record is saved into the data folder's
        // "Merged_data" folder under its own name).
        const std::string saved = Store().DocPath;
        QCOMPARE(saved, g_dir + "OscData/Merged_data/located.osc");
        QVERIFY(fs::is_regular_file(saved));
        const QByteArray name = got.mid(20);
        QCOMPARE(name.left(static_cast<int>(saved.size())), QByteArray::fromStdString(saved));
        for (int i = static_cast<int>(saved.size()); i < 260; ++i) QCOMPARE(int(name[i]), 0);
        QVERIFY(!fs::exists(g_dir + "started"));
    }
}

void OutsideQtTest::noLocatorServerStartsNothing() {
    Viewer v(WriteRecord("unlocated.osc"));
    QVERIFY(v.ok);
    QVERIFY(platform::WriteProfileInt(outside::kLocatorSection, "ExecMode", 1));
    QLocalServer::removeServer(QString::fromUtf8(outside::kLocatorServer));
    QElapsedTimer t;
    t.start();
    QVERIFY(v.frame()->RunCommand(cmd::Fl));
    QCOMPARE(v.boxes.Texts(), std::vector<std::string>{outside::kLocatorMissed});
    QVERIFY(!fs::exists(g_dir + "started"));
    // Not found is known at once, not after the time the server has to answer.
    QVERIFY2(t.elapsed() < 10000, qPrintable(QString::number(t.elapsed())));
}

void OutsideQtTest::locatorProgramByItsExitCode() {
    const std::string path = WriteRecord("program.osc");
    const std::string program = g_dir + "locator.sh";
    const std::string args = g_dir + "args.txt";
    struct Case {
        const char* exit;
        const char* box;
    } cases[] = {{"exit 0", outside::kLocatorDone}, {"exit 2", outside::kLocatorMissed}};
    for (const Case& c : cases) {
        fs::remove(g_dir + "OscData/Merged_data/program.osc");
        Viewer v(path);
        QVERIFY(v.ok);
        QVERIFY(platform::WriteProfileInt(outside::kLocatorSection, "ExecMode", 0));
        QVERIFY(platform::WriteProfileString(outside::kLocatorSection, "ExePathName", program));
        WriteScript(program, "for a; do printf '[%s]\\n' \"$a\"; done > '" + args + "'\n" + c.exit);
        QVERIFY(v.frame()->RunCommand(cmd::Fl));
        QCOMPARE(v.boxes.Texts(), std::vector<std::string>{c.box});
        const ViewerState& d = Store().Disp;
        QCOMPARE(ReadText(args), "[" + Store().DocPath + "]\n[" + std::to_string(d.NewLine[0]) +
                                     "]\n[" + std::to_string(d.NewLine[1]) + "]\n[" +
                                     std::to_string(d.NewLine[2]) + "]\n");
    }
}

void OutsideQtTest::comtradeFolderThereMissingOrTakenByAFile() {
    // The export takes the file the record was read from, without saving first.
    fs::create_directories(g_dir + "OscData/Merged_data");
    const std::string path = WriteRecord("OscData/Merged_data/export.osc");
    const std::string folder = g_dir + "Comtrade";
    enum State { Missing, Folder, File, ReadOnly };
    for (const State state : {Missing, Folder, File, ReadOnly}) {
        if (fs::is_directory(folder)) fs::permissions(folder, fs::perms::owner_all);
        fs::remove_all(folder);
        if (state == Folder || state == ReadOnly) {
            fs::create_directories(folder);
            std::ofstream(folder + "/other.cfg") << "kept";
        }
        if (state == ReadOnly)
            fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
        if (state == File) std::ofstream(folder) << "not a folder";
        Viewer v(path);
        QVERIFY(v.ok);
        {
            // The folder's permission bits hold for the superuser too.
            testsupport::PermissionBitsHold bits;
            QVERIFY(v.frame()->RunCommand(cmd::Comtrade));
        }
        if (state == File || state == ReadOnly) {
            // The failure says why on its second line.
            const char* cause =
                state == File ? "a part of the path is not a folder" : "no permission";
            QCOMPARE(v.boxes.Texts(), std::vector<std::string>{"Conversion is failure.\n" + folder +
                                                               ": " + cause});
            if (state == File) QCOMPARE(ReadText(folder), std::string("not a folder"));
            if (state == ReadOnly) {
                QVERIFY(!fs::exists(folder + "/export.cfg"));
                QVERIFY(!fs::exists(folder + "/export.dat"));
                fs::permissions(folder, fs::perms::owner_all);
            }
            continue;
        }
        QCOMPARE(v.boxes.Texts(), std::vector<std::string>{"Conversion is successful."});
        QVERIFY(fs::is_directory(folder));
        QVERIFY(fs::is_regular_file(folder + "/export.cfg"));
        QVERIFY(fs::is_regular_file(folder + "/export.dat"));
        if (state == Folder) QCOMPARE(ReadText(folder + "/other.cfg"), std::string("kept"));
    }
}

// The export converts the file the record was last read from or written to, never the
// "Merged_data" file of the same name that the document path names after an open.
void OutsideQtTest::comtradeConvertsTheFileTheRecordCameFrom() {
    const std::string folder = g_dir + "Comtrade/";
    fs::remove_all(g_dir + "Comtrade");
    fs::create_directories(g_dir + "OscData/Merged_data");
    fs::create_directories(g_dir + "records");
    const std::string merged = g_dir + "OscData/Merged_data/feeder.osc";
    const std::string opened = WriteRecord("records/feeder.osc", 4800, "Opened");
    struct Case {
        bool staleThere;  // an older, different record of the same name in "Merged_data"
    } cases[] = {{false}, {true}};
    for (const Case& c : cases) {
        fs::remove(merged);
        if (c.staleThere) QCOMPARE(WriteRecord("OscData/Merged_data/feeder.osc", 2400, "Stale"), merged);
        fs::remove_all(g_dir + "Comtrade");
        Viewer v(opened);
        QVERIFY(v.ok);
        QCOMPARE(Store().DocPath, merged);
        // A change not saved yet: the file on disk goes.
        std::strcpy(Store().Header.GroupName, "Changed");
        QVERIFY(v.frame()->RunCommand(cmd::Comtrade));
        QCOMPARE(v.boxes.Texts(), std::vector<std::string>{outside::kComtradeDone});
        std::string cfg = ReadText(folder + "feeder.cfg");
        QVERIFY2(cfg.rfind("SS1,Opened,1999\r\n", 0) == 0, cfg.c_str());
        QVERIFY(cfg.find("\r\n4800,4800\r\n") != std::string::npos);
        // Once saved, the saved file goes (the stale one is replaced after Yes to the question).
        v.boxes.Clear();
        if (c.staleThere) v.boxes.Answer(platform::IDYES);
        Store().Setting.bModified = 1;
        QVERIFY(v.frame()->RunCommand(cmd::Save));
        QVERIFY(fs::is_regular_file(merged));
        QCOMPARE(v.boxes.Count(), size_t(c.staleThere ? 1 : 0));
        v.boxes.Clear();
        QVERIFY(v.frame()->RunCommand(cmd::Comtrade));
        QCOMPARE(v.boxes.Texts(), std::vector<std::string>{outside::kComtradeDone});
        cfg = ReadText(folder + "feeder.cfg");
        QVERIFY2(cfg.rfind("SS1,Changed,1999\r\n", 0) == 0, cfg.c_str());
    }
}

void OutsideQtTest::comtradeOfACsvRecordSaysThereIsNoFile() {
    const std::string folder = g_dir + "Comtrade/";
    fs::remove_all(g_dir + "Comtrade");
    fs::create_directories(g_dir + "OscData/Merged_data");
    // A waveform data file of the same name in "Merged_data" is not the CSV record's file.
    QVERIFY(!WriteRecord("OscData/Merged_data/text.osc", 2400, "Stale").empty());
    SyntheticRecordOptions o;
    o.length = 200;
    o.trigger = 50;
    const std::string csv = MakeSyntheticCsv(o);
    const std::string path = g_dir + "text.csv";
    QVERIFY(platform::WriteFileAtomically(path, reinterpret_cast<const uint8_t*>(csv.data()),
                                          csv.size()));
    Viewer v(path);
    QVERIFY(v.ok);
    QVERIFY(v.frame()->RunCommand(cmd::Comtrade));
    QCOMPARE(v.boxes.Texts(),
             std::vector<std::string>{std::string(outside::kComtradeFailed) + "\n" +
                                      outside::kComtradeNoFile});
    QVERIFY(!fs::exists(folder + "text.cfg"));
    // Saved as a waveform data file (over the stale one, after Yes), it has one.
    v.boxes.Clear();
    v.boxes.Answer(platform::IDYES);
    Store().Setting.bModified = 1;
    QVERIFY(v.frame()->RunCommand(cmd::Save));
    QCOMPARE(v.boxes.Count(), size_t(1));
    v.boxes.Clear();
    QVERIFY(v.frame()->RunCommand(cmd::Comtrade));
    QCOMPARE(v.boxes.Texts(), std::vector<std::string>{outside::kComtradeDone});
    QVERIFY(ReadText(folder + "text.cfg").find("\r\n3200,200\r\n") != std::string::npos);
}

// Without "Flag_Ondra_Comtrade" the command does nothing, also when it comes as a message (as a
// plug-in sends it) rather than from the menu, which then has no such item.
void OutsideQtTest::comtradeNeedsItsFlagOnEveryRoute() {
    const std::string folder = g_dir + "Comtrade";
    fs::remove_all(folder);
    platform::RegSetString(kFlagKey, "Flag_Ondra_Comtrade", "0");
    Viewer v(WriteRecord("unflagged.osc"));
    QVERIFY(v.ok);
    QVERIFY(!v.frame()->IsEnabled(cmd::Comtrade));
    QVERIFY(v.frame()->Action(cmd::Comtrade) == nullptr);
    platform::SendMessage(v.frame(), platform::WM_COMMAND, cmd::Comtrade, 0);
    QCoreApplication::processEvents();
    QVERIFY(v.boxes.Texts().empty());
    QVERIFY(!fs::exists(folder));
}

QTEST_MAIN(OutsideQtTest)
#include "outside_qtest.moc"
