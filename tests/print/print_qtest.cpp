// Printing end to end on the offscreen platform: the program's "/r" prints to a PDF and ends by
// itself, "/p" prints the pages around cursors 0 to 2, the hard copy leaves its image on the
// clipboard and prints one page. Pages are read back with pdfinfo and pdftotext.
#include <QApplication>
#include <QClipboard>
#include <QProcess>
#include <QtTest/QtTest>

#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <csignal>

#include <clocale>
#include <cstddef>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/qt/MessageBox.h"
#include "record/OscFile.h"
#include "tests/print/PdfRead.h"
#include "tests/support/ScratchDir.h"
#include "tools/recordgen/RecordGen.h"
#include "viewer/CMainFrame.h"
#include "viewer/COndraApp.h"
#include "viewer/Panes.h"
#include "viewer/core/FrameCore.h"
#include "viewer/core/PrintLayout.h"
#include "viewer/print/PrintEngine.h"

namespace {

std::string g_dir;

// A 20-block record: 3840 samples at 1920 Hz, cursors around the fault at sample 800. With
// noRate its header gives no sampling rate.
std::string WriteRecord(const std::string& name, int32_t length = 3840, bool noRate = false) {
    SyntheticRecordOptions o;
    o.length = length;
    o.frequency = 1920;
    o.trigger = 800;
    o.cursorsAtTrigger = true;
    std::vector<uint8_t> bytes = MakeSyntheticOscFile(o);
    if (noRate) {
        const int32_t zero = 0;
        std::memcpy(bytes.data() + offsetof(OscFileHeader, Sample), &zero, sizeof zero);
    }
    const std::string path = g_dir + name;
    testsupport::WriteFile(
        path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    return path;
}

using pdfread::PageSizes;
using pdfread::Tool;

QString PdfText(const std::string& pdf) {
    return Tool("pdftotext", {"-layout", QString::fromStdString(pdf), "-"});
}

}  // namespace

class PrintTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void autoPrintWithLayout4WritesRecorderAndReportPagesAndEnds();
    void autoPrintWithLayout2PutsLandscapePagesBeforeTheReport();
    void recordWithoutSamplingRatePrintsAt1920Hz();
    void cursorRangePrintAndHardCopy();
    void printCutShortByTheFileSizeLimitFails();
    void pdfTargetThatIsNoFileIsRefusedAtOnce();

private:
    void HardCopy(CMainFrame* frame);
};

void PrintTest::initTestCase() {
    std::setlocale(LC_NUMERIC, "C");
    g_dir = testsupport::FreshDir("print").string() + "/";
    setenv("ONDRA_REGISTRY", (g_dir + "registry.reg").c_str(), 1);
    setenv("ONDRA_DRIVE_ROOT", g_dir.c_str(), 1);
}

namespace {
struct Run {
    bool finished = false;
    int exitCode = -1;
    QString err;
};
// The viewer as its own process, printing to pdf. With fileSizeLimit its files may grow to that
// many bytes (SIGXFSZ at its default, so only the program's own handling keeps it alive); with
// steps it takes them, and the file doneFile is made once done(standard error so far) holds (or
// after 30 s), for a step that waits for it. The registry file is given.
Run RunViewer(const QStringList& args, const std::string& pdf, rlim_t fileSizeLimit = 0,
              const QString& steps = {}, const std::string& doneFile = {},
              const std::function<bool(const QString&)>& done = {},
              const std::string& registry = "process.reg") {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("ONDRA_REGISTRY", QString::fromStdString(g_dir + registry));
    env.insert("ONDRA_DRIVE_ROOT", QString::fromStdString(g_dir));
    env.insert("ONDRA_PRINT_PDF", QString::fromStdString(pdf));
    if (!steps.isEmpty()) env.insert("ONDRA_STEPS", steps);
    p.setProcessEnvironment(env);
    if (fileSizeLimit > 0)
        p.setChildProcessModifier([fileSizeLimit] {
            ::signal(SIGXFSZ, SIG_DFL);
            struct rlimit limit {};
            ::getrlimit(RLIMIT_FSIZE, &limit);
            limit.rlim_cur = std::min(fileSizeLimit, limit.rlim_max);
            ::setrlimit(RLIMIT_FSIZE, &limit);
        });
    p.start(QStringLiteral(ONDRA_VIEWER_PATH), args);
    Run r;
    if (!p.waitForStarted(10000)) return r;
    if (!doneFile.empty()) {
        QElapsedTimer t;
        t.start();
        while (!done(r.err) && t.elapsed() < 30000 &&
               p.state() == QProcess::Running) {
            p.waitForReadyRead(200);
            r.err += QString::fromUtf8(p.readAllStandardError());
        }
        testsupport::WriteFile(doneFile, "");
    }
    r.finished = p.waitForFinished(60000);
    if (!r.finished) {
        p.kill();
        p.waitForFinished(5000);
    }
    r.exitCode = p.exitCode();
    r.err += QString::fromUtf8(p.readAllStandardError());
    return r;
}
}  // namespace

void PrintTest::autoPrintWithLayout4WritesRecorderAndReportPagesAndEnds() {
    const std::string rec = WriteRecord("r4.osc");
    const std::string pdf = g_dir + "r4.pdf";
    const Run r = RunViewer({"/r041", QString::fromStdString(rec)}, pdf);
    QVERIFY(r.finished);  // the exit digit ends the program after the job
    QCOMPARE(r.exitCode, 0);
    // 20 blocks on portrait A4: 3, 8, 8 and 1 blocks, then the report.
    const QStringList sizes = PageSizes(pdf);
    QVERIFY2(sizes.size() >= 5, qPrintable(sizes.join(",")));
    for (const QString& s : sizes) QCOMPARE(s, QStringLiteral("595 x 842"));
    const QString text = PdfText(pdf);
    const QString total = QString::number(sizes.size());
    for (int p = 1; p <= 4; ++p)
        QVERIFY(text.contains(QStringLiteral("Page No. %1/%2").arg(p).arg(total)));
    QVERIFY(!text.contains(QStringLiteral("Page No. 5/")));
    QVERIFY(text.contains("Line name"));
    QVERIFY(text.contains("RMS value"));
    QVERIFY(text.contains("2.0sec"));
    QVERIFY(text.contains("Transient Fault Analysis Report on Trigger Data"));
    QVERIFY(text.contains("Channel Identification"));
}

void PrintTest::autoPrintWithLayout2PutsLandscapePagesBeforeTheReport() {
    const std::string rec = WriteRecord("r2.osc");
    const std::string pdf = g_dir + "r2.pdf";
    const Run r = RunViewer({"/r021", QString::fromStdString(rec)}, pdf);
    QVERIFY(r.finished);
    // Time-expanded pages 1, 4, 4, 4, 4 and 3 blocks on landscape A4, then the report portrait.
    const QStringList sizes = PageSizes(pdf);
    QVERIFY2(sizes.size() >= 7, qPrintable(sizes.join(",")));
    for (int i = 0; i < 6; ++i) QCOMPARE(sizes[i], QStringLiteral("842 x 595"));
    for (int i = 6; i < sizes.size(); ++i) QCOMPARE(sizes[i], QStringLiteral("595 x 842"));
    const QString text = PdfText(pdf);
    QVERIFY(text.contains("ELEMENT NAME"));
    QVERIFY(text.contains("MAX"));
    QVERIFY(text.contains("Transient Fault Analysis Report on Trigger Data"));
}

void PrintTest::cursorRangePrintAndHardCopy() {
    // Cursor 0 at 800 (block 4) and cursor 2 at 808: blocks 3 and 4, one page; the same for a
    // record whose header gives no sampling rate (laid out at 1920 Hz, as its pages are), of 13
    // blocks as the range dialog is told.
    struct Case {
        const char* name;
        std::string rec;
        int blocks;
    } cases[] = {
        {"1920 Hz", WriteRecord("p.osc"), 20},
        {"no rate", WriteRecord("norate_p.osc", 2400, true), 13},
    };
    for (const Case& c : cases) {
        const std::string pdf = g_dir + c.name + ".pdf";
        setenv("ONDRA_PRINT_PDF", pdf.c_str(), 1);
        platform::MessageBoxRecorder boxes;
        COndraApp app;
        std::string a0 = "Ondra", a1 = "/p", a2 = c.rec;
        char* argv[] = {a0.data(), a1.data(), a2.data()};
        QVERIFY(app.InitInstance(3, argv));
        CMainFrame* frame = app.Frame();
        frame->show();
        QTRY_VERIFY(std::filesystem::exists(pdf) && frame->NumberView()->m_nPrintKind == 0);
        QCOMPARE(viewer::RecordPrintBlocks(Store()), c.blocks);
        QCOMPARE(frame->NumberView()->m_nPrintStart, 3);
        QCOMPARE(frame->NumberView()->m_nPrintCount, 2);
        QCOMPARE(PageSizes(pdf).size(), 1);
        const QString text = PdfText(pdf);
        for (const char* t : {"Page No. 1/1", "0.3sec", "0.5sec"}) QVERIFY2(text.contains(t), c.name);
        QVERIFY(!text.contains("0.6sec"));
        if (&c == cases) {
            HardCopy(frame);
            if (QTest::currentTestFailed()) return;
        }
        unsetenv("ONDRA_PRINT_PDF");
        Store().Setting.bModified = 0;
        boxes.SetDefaultAnswer(platform::IDNO);
        frame->close();
        QCoreApplication::processEvents();
    }
}

void PrintTest::HardCopy(CMainFrame* frame) {
    // Hard copy: the frame's image in black and white on the clipboard, one page printed.
    Store().Setting.PrnMode = 0;
    const std::string hc = g_dir + "hc.pdf";
    setenv("ONDRA_PRINT_PDF", hc.c_str(), 1);
    QGuiApplication::clipboard()->clear();
    frame->NumberView()->m_nPrintKind = printing::kKindHardCopy;
    frame->NumberView()->Print();
    QCOMPARE(PageSizes(hc).size(), 1);
    const QImage clip = QGuiApplication::clipboard()->image();
    QVERIFY(!clip.isNull());
    QCOMPARE(clip.size(), frame->size());
    bool black = false;
    for (int y = 0; y < clip.height(); ++y)
        for (int x = 0; x < clip.width(); ++x) {
            const QRgb c = clip.pixel(x, y) & 0xFFFFFF;
            QVERIFY(c == 0 || c == 0xFFFFFF);
            black = black || c == 0;
        }
    QVERIFY(black);
    // With HCopy set the colours stay.
    const QImage colour = printing::CaptureFrame(frame, printing::Reduction::None);
    bool other = false;
    for (int y = 0; y < colour.height() && !other; ++y)
        for (int x = 0; x < colour.width() && !other; ++x) {
            const QRgb c = colour.pixel(x, y) & 0xFFFFFF;
            other = c != 0 && c != 0xFFFFFF;
        }
    QVERIFY(other);
}

void PrintTest::recordWithoutSamplingRatePrintsAt1920Hz() {
    // 2400 samples laid out at 1920 Hz: 13 blocks, on pages of 3, 8 and 2 columns.
    const std::string rec = WriteRecord("norate.osc", 2400, true);
    const std::string pdf = g_dir + "norate_r.pdf";
    const Run r = RunViewer({"/r031", QString::fromStdString(rec)}, pdf);
    QVERIFY(r.finished);
    QCOMPARE(PageSizes(pdf).size(), 3);
    const QString text = PdfText(pdf);
    QVERIFY(text.contains("Page No. 3/3"));
    for (const char* t : {"0.0sec", "0.3sec", "1.1sec", "1.3sec"}) QVERIFY2(text.contains(t), t);
    QVERIFY(!text.contains("1.4sec"));
}

// A job whose PDF the file-size limit cuts short fails aloud, on every route and print kind (the
// print switches with their exit digit, the cursor-range prints, the hard copy through the print
// engine and through the screen printer): "PRN NG!!!", no part of the new PDF left, and the
// earlier PDF of the same name as it was; a run that was to print and end says so by its exit
// status. The same jobs without the limit write PDFs larger than it in place of the earlier one.
// The hard copy runs a moment after its command: the "quit" right after it waits for it.
void PrintTest::printCutShortByTheFileSizeLimitFails() {
    const std::string rec = WriteRecord("limited.osc");
    const QString recArg = QString::fromStdString(rec);
    const rlim_t limit = 8 * 1024;  // below each of the PDFs
    testsupport::WriteFile(g_dir + "screen.reg",
                           "[HKEY_CURRENT_USER\\Software\\VB and VBA Program Settings\\Flag\\Ondra]\n"
                           "\"Flag_UseNewHardCopy\"=\"1\"\n");
    const QString hardCopy = QStringLiteral("run %1; quit").arg(viewer::cmd::HardCopy);
    const std::string done = g_dir + "limited.done";
    const QString waitDone = "wait " + QString::fromStdString(done) + "; quit";
    struct Case {
        const char* name;
        QStringList args;
        QString steps;      // none for a print that ends the run by itself
        bool waitsForDone;  // its steps wait for the job's end, seen on its output
        const char* registry;
        int failedExit;  // the exit status after a failed print
    } cases[] = {
        {"/r001", {"/r001", recArg}, {}, false, "process.reg", 1},
        {"/r021", {"/r021", recArg}, {}, false, "process.reg", 1},
        {"/r031", {"/r031", recArg}, {}, false, "process.reg", 1},
        {"/r041", {"/r041", recArg}, {}, false, "process.reg", 1},
        {"/p", {"/p", recArg}, waitDone, true, "process.reg", 0},
        {"/h", {"/h", recArg}, waitDone, true, "process.reg", 0},
        {"hard copy", {recArg}, hardCopy, false, "process.reg", 0},
        {"screen printer", {recArg}, hardCopy, false, "screen.reg", 0},
    };
    const std::string earlier = "an earlier PDF of this name\n";
    for (const Case& c : cases) {
        for (const rlim_t fsize : {limit, rlim_t{0}}) {
            const std::string pdf = g_dir + "limited.pdf";
            testsupport::WriteFile(pdf, earlier);
            std::filesystem::remove(done);
            // Without the limit the job is done once its PDF is whole.
            const auto finished = [&](const QString& err) {
                if (fsize) return err.contains(printing::kPrintFailed);
                return testsupport::ReadFile(pdf).ends_with("%%EOF\n");
            };
            const Run r = RunViewer(c.args, pdf, fsize, c.steps,
                                    c.waitsForDone ? done : std::string(), finished, c.registry);
            const QString what =
                QString::fromLatin1(c.name) + (fsize ? " limited: " : ": ") + r.err;
            QVERIFY2(r.finished, qPrintable(what));
            QVERIFY2(r.exitCode == (fsize ? c.failedExit : 0), qPrintable(what));
            if (fsize) {
                QVERIFY2(r.err.contains(printing::kPrintFailed), qPrintable(what));
                QVERIFY2(testsupport::ReadFile(pdf) == earlier, qPrintable(what));
            } else {
                QVERIFY2(!r.err.contains(printing::kPrintFailed), qPrintable(what));
                QVERIFY2(testsupport::ReadFile(pdf).ends_with("%%EOF\n") &&
                             std::filesystem::file_size(pdf) > limit,
                         qPrintable(what));
            }
            // No temporary file of the job is left beside it.
            for (const auto& e : std::filesystem::directory_iterator(g_dir))
                QVERIFY2(e.path().filename().string().rfind("limited.pdf.", 0) != 0,
                         qPrintable(what + QString::fromStdString(e.path().string())));
        }
    }
}

// A PDF target that is no regular file, or cannot be one, is refused at once with "PRN NG!!!"
// and left as it was: a named pipe no one reads (which would block the job's open for ever), a
// folder, a device that takes nothing, a path under a file. The run that was to print and end
// says so by its exit status.
void PrintTest::pdfTargetThatIsNoFileIsRefusedAtOnce() {
    const std::string rec = WriteRecord("refused.osc");
    const std::string pipe = g_dir + "refused.pipe.pdf";
    const std::string folder = g_dir + "refused.folder.pdf";
    const std::string file = g_dir + "refused.file";
    std::filesystem::remove(pipe);
    QCOMPARE(::mkfifo(pipe.c_str(), 0600), 0);
    std::filesystem::create_directories(folder);
    testsupport::WriteFile(file, "a file\n");
    for (const std::string& target : {pipe, folder, std::string("/dev/full"), file + "/p.pdf"}) {
        const Run r = RunViewer({"/r031", QString::fromStdString(rec)}, target);
        const QString what = QString::fromStdString(target) + ": " + r.err;
        QVERIFY2(r.finished, qPrintable(what));
        QVERIFY2(r.exitCode == 1, qPrintable(what));
        QVERIFY2(r.err.contains(printing::kPrintFailed), qPrintable(what));
    }
    struct stat st {};
    QVERIFY(::stat(pipe.c_str(), &st) == 0 && S_ISFIFO(st.st_mode));
    QVERIFY(std::filesystem::is_directory(folder) && std::filesystem::is_empty(folder));
    QCOMPARE(testsupport::ReadFile(file), std::string("a file\n"));
}

QTEST_MAIN(PrintTest)
#include "print_qtest.moc"
