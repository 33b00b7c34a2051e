// The viewer's print features on the offscreen platform: the settings library's Print buttons
// printed by the channel-number pane (the parameter lists on its page, the relay settings as a
// job of their own), the hard copy through the print engine and through the screen printer with
// its printer modes, Print Setup keeping the chosen printer, and a job without any printer.
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProcess>
#include <QPushButton>
#include <QMenuBar>
#include <QRadioButton>
#include <QScrollBar>
#include <QStatusBar>
#include <QScrollBar>
#include <QToolBar>
#include <QRegularExpression>
#include <QtTest/QtTest>

#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "ElemConf/ElemConfApi.h"
#include "ElemConf/YousoSheet.h"
#include "ElemConf/core/RelayPage.h"
#include "platform/FixedStr.h"
#include "platform/qt/Dialog.h"
#include "platform/qt/FileDialog.h"
#include "platform/qt/MessageBox.h"
#include "platform/qt/Printing.h"
#include "platform/qt/WindowMessage.h"
#include "record/RecordStore.h"
#include "record/Report.h"
#include "tests/print/PdfRead.h"
#include "tests/support/ScratchDir.h"
#include "tools/recordgen/RecordGen.h"
#include "viewer/CMainFrame.h"
#include "viewer/COndraApp.h"
#include "viewer/Panes.h"
#include "viewer/core/FrameCore.h"
#include "viewer/core/PrintLayout.h"
#include "viewer/print/PrintEngine.h"
#include "viewer/print/PrnScreen.h"

namespace {

std::string g_dir;

using pdfread::PageSizes;
using pdfread::Tool;

int Pages(const std::string& pdf) {
    if (!std::filesystem::exists(pdf)) return 0;
    const QString info = Tool("pdfinfo", {QString::fromStdString(pdf)});
    const QRegularExpressionMatch m = QRegularExpression(R"(Pages:\s+(\d+))").match(info);
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

QString Text(const std::string& pdf) {
    return Tool("pdftotext", {QString::fromStdString(pdf), "-"});
}

// The top (in points from the page's top) of the first word that starts a text, from
// pdftotext's word boxes.
double WordTop(const std::string& pdf, const QString& word) {
    const QString html = Tool("pdftotext", {"-bbox", QString::fromStdString(pdf), "-"});
    const QRegularExpression re(QStringLiteral(R"re(yMin="([\d.]+)"[^>]*>%1</word>)re")
                                    .arg(QRegularExpression::escape(word)));
    const QRegularExpressionMatch m = re.match(html);
    return m.hasMatch() ? m.captured(1).toDouble() : -1;
}

// Only black and white, and some black; or with greys allowed, only neutral colours.
bool OnlyBlackAndWhite(const QImage& img, bool greysToo) {
    bool black = false;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QRgb c = img.pixel(x, y);
            const bool neutral = qRed(c) == qGreen(c) && qGreen(c) == qBlue(c);
            if (!neutral) return false;
            if (!greysToo && qRed(c) != 0 && qRed(c) != 255) return false;
            black = black || qRed(c) == 0;
        }
    return black;
}

// The encodings of a PDF's images as pdfimages lists them ("image" for a lossless stream,
// "jpeg" for a lossy one).
QStringList ImageEncodings(const std::string& pdf) {
    QStringList enc;
    const QStringList rows = Tool("pdfimages", {"-list", QString::fromStdString(pdf)}).split('\n');
    for (int i = 2; i < rows.size(); ++i) {
        const QStringList cols = rows[i].simplified().split(' ');
        if (cols.size() > 8) enc << cols[8];
    }
    return enc;
}

// The first image of a PDF as stored, through pdfimages.
QImage FirstImage(const std::string& pdf) {
    const QString prefix = QString::fromStdString(pdf) + ".img";
    Tool("pdfimages", {"-png", "-f", "1", "-l", "1", QString::fromStdString(pdf), prefix});
    return QImage(prefix + "-000.png").convertToFormat(QImage::Format_RGB32);
}

// The words of a PDF page by page, with their boxes in points from the page's top-left.
struct Word {
    QString text;
    double xMin, yMin, xMax, yMax;
};
std::vector<std::vector<Word>> Words(const std::string& pdf) {
    const QString html = Tool("pdftotext", {"-bbox", QString::fromStdString(pdf), "-"});
    std::vector<std::vector<Word>> pages;
    const QRegularExpression re(
        R"re(<page |<word xMin="(-?[\d.]+)" yMin="(-?[\d.]+)" xMax="(-?[\d.]+)" yMax="(-?[\d.]+)">([^<]*)</word>)re");
    for (auto it = re.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        if (m.captured(0).startsWith("<page")) {
            pages.emplace_back();
            continue;
        }
        if (pages.empty()) pages.emplace_back();
        pages.back().push_back({m.captured(5), m.captured(1).toDouble(), m.captured(2).toDouble(),
                                m.captured(3).toDouble(), m.captured(4).toDouble()});
    }
    return pages;
}

void Settle() {
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

}  // namespace

class PrintFeaturesTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void parameterListsPrintOnThePanesPage();
    void relaySettingsPrintAsTheirOwnJobOnly();
    void hardCopyThroughThePrintEngine();
    void hardCopyThroughTheScreenPrinter();
    void screenPrinterModes();
    void printSetupKeepsTheChosenPrinter();
    void printSetupOffersAPdfFile();
    void withoutPrinterAPrintAsksForAPdfFile();
    void printsThatCannotStartSayWhy();
    void calibratedReportKeepsTheRecorderPagesOrigin();
    void blackAndWhiteCopyWhitensTheWindowFaces();
    void pagesLieOnThePrintableAreaAndEveryReportLinePrintsOnce();
    void failedJobsSayPrnNgAndLeaveNoFile();
    void landscapePrintsHoldEveryChannelAndLabel();

private:
    // The pane prints a kind over the record's 20 blocks.
    void PrintWholeRecord(int kind) {
        COndraView* view = frame_->NumberView();
        view->m_nPrintStart = 0;
        view->m_nPrintCount = 20;
        view->m_nPrintKind = kind;
        view->Print();
    }

    COndraApp* app_ = nullptr;
    CMainFrame* frame_ = nullptr;
    platform::MessageBoxRecorder* boxes_ = nullptr;
};

void PrintFeaturesTest::initTestCase() {
    std::setlocale(LC_NUMERIC, "C");
    g_dir = testsupport::FreshDir("print_features").string() + "/";
    setenv("ONDRA_REGISTRY", (g_dir + "registry.reg").c_str(), 1);
    setenv("ONDRA_DRIVE_ROOT", g_dir.c_str(), 1);
    unsetenv("ONDRA_PRINT_PDF");
    // A 20-block record: the hard copy and Print Setup need one.
    SyntheticRecordOptions o;
    o.length = 3840;
    o.frequency = 1920;
    o.trigger = 800;
    const std::vector<uint8_t> bytes = MakeSyntheticOscFile(o);
    std::string rec = g_dir + "record.osc";
    testsupport::WriteFile(
        rec, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    boxes_ = new platform::MessageBoxRecorder;
    app_ = new COndraApp;
    std::string a0 = "Ondra";
    char* argv[] = {a0.data(), rec.data()};
    QVERIFY(app_->InitInstance(2, argv));
    frame_ = app_->Frame();
    frame_->show();
    Settle();
}

void PrintFeaturesTest::cleanupTestCase() {
    unsetenv("ONDRA_PRINT_PDF");
    Store().Setting.bModified = 0;
    boxes_->SetDefaultAnswer(platform::IDNO);
    frame_->close();
    Settle();
    delete app_;
    delete boxes_;
}

void PrintFeaturesTest::parameterListsPrintOnThePanesPage() {
    GetYousoInst();
    CYousoSheet sheet("Set Element");
    platform::FixedStrCopy(sheet.m_acPage.data.channels[0].Name, "Feeder One");
    platform::FixedStrCopy(sheet.m_acPage.data.channels[1].Name, "Feeder Two");
    sheet.m_acPage.data.title = "Substation A";
    const std::string ac = g_dir + "ac.pdf";
    setenv("ONDRA_PRINT_PDF", ac.c_str(), 1);
    COndraView::PrintLog().clear();
    auto* print = sheet.m_acPage.findChild<QPushButton*>("1002");
    QVERIFY(print);
    print->click();
    // The request reached the pane as the parameter-list kind, which is back to 0 afterwards.
    QCOMPARE(COndraView::PrintLog().size(), size_t{1});
    QCOMPARE(COndraView::PrintLog()[0].kind, printing::kKindParameters);
    QCOMPARE(frame_->NumberView()->m_nPrintKind, 0);
    QCOMPARE(Pages(ac), 1);
    const QString text = Text(ac);
    for (const char* t : {"Parameter List", "Substation A", "AC element", "Feeder One",
                          "Feeder Two", "Ratio(PT/CT)"})
        QVERIFY2(text.contains(t), t);
    // A text line of 28 (0.1 mm) gives the line step -1.6: positions 20 apart are 3.2 mm apart,
    // and "AC element" at position 94 lies 15.0 mm below the top.
    const double pt = 72 / 25.4;
    const double title = WordTop(ac, "AC"), one = WordTop(ac, "Feeder"),
                 heading = WordTop(ac, "Ch.");
    QVERIFY(title > 0 && one > 0 && heading > 0);
    QVERIFY2(std::abs((heading - title) - 3.2 * pt) < 0.3,
             qPrintable(QString::number(heading - title)));
    QVERIFY2(std::abs((one - heading) - 3.2 * pt) < 0.3,
             qPrintable(QString::number(one - heading)));
    QVERIFY2(std::abs(title - 15.0 * pt) < 2 * pt, qPrintable(QString::number(title)));

    // The DC list on the same kind of page.
    const std::string dc = g_dir + "dc.pdf";
    setenv("ONDRA_PRINT_PDF", dc.c_str(), 1);
    auto* dcPrint = sheet.m_dcPage.findChild<QPushButton*>("1011");
    QVERIFY(dcPrint);
    dcPrint->click();
    QCOMPARE(Pages(dc), 1);
    QVERIFY(Text(dc).contains("DC element"));
    unsetenv("ONDRA_PRINT_PDF");
}

void PrintFeaturesTest::relaySettingsPrintAsTheirOwnJobOnly() {
    GetYousoInst();
    CYousoSheet sheet("Set Element");
    for (auto& reg : sheet.m_ryPage.data.relays)
        for (auto& s : reg) elemconf::ClearRelaySlot(s);
    for (int r = 0; r < kRelayRegistrations; ++r)
        platform::FixedStrCopy(sheet.m_ryPage.data.names[r], elemconf::DefaultRegistrationName(r));
    elemconf::InitialiseRelayPageData(sheet.m_ryPage.data);
    for (int i = 0; i < 8; ++i) elemconf::AddRelay(sheet.m_ryPage.data, 5);
    // Both jobs would write this file: only the library's "Setting Relay" job may.
    const std::string ry = g_dir + "ry.pdf";
    setenv("ONDRA_PRINT_PDF", ry.c_str(), 1);
    COndraView::PrintLog().clear();
    auto* print = sheet.m_ryPage.findChild<QPushButton*>("1039");
    QVERIFY(print);
    print->click();
    QCOMPARE(COndraView::PrintLog().size(), size_t{1});
    QCOMPARE(COndraView::PrintLog()[0].kind, printing::kKindParameters);
    QCOMPARE(Pages(ry), 2);
    const QString text = Text(ry);
    QVERIFY(text.contains("Setting Relay"));
    QVERIFY(text.contains("Property"));
    QVERIFY(!text.contains("AC element"));
    unsetenv("ONDRA_PRINT_PDF");
}

void PrintFeaturesTest::hardCopyThroughThePrintEngine() {
    Store().Setting.Flag_UseNewHardCopy = 0;
    Store().Setting.PrnMode = 0;
    const std::string pdf = g_dir + "hc_engine.pdf";
    setenv("ONDRA_PRINT_PDF", pdf.c_str(), 1);
    QGuiApplication::clipboard()->clear();
    COndraView::PrintLog().clear();
    // The command waits a second for the menus to vanish.
    frame_->RunCommand(viewer::cmd::HardCopy);
    QCOMPARE(Pages(pdf), 0);
    QTRY_COMPARE_WITH_TIMEOUT(Pages(pdf), 1, 5000);
    QCOMPARE(COndraView::PrintLog().size(), size_t{1});
    QCOMPARE(COndraView::PrintLog()[0].kind, printing::kKindHardCopy);
    const QImage clip = QGuiApplication::clipboard()->image().convertToFormat(QImage::Format_RGB32);
    QVERIFY(!clip.isNull());
    QVERIFY(OnlyBlackAndWhite(clip, false));
    // The page holds the picture as it was taken: stored losslessly, so no grey comes in.
    QCOMPARE(ImageEncodings(pdf), QStringList{"image"});
    QCOMPARE(FirstImage(pdf), clip);
    unsetenv("ONDRA_PRINT_PDF");
}

void PrintFeaturesTest::hardCopyThroughTheScreenPrinter() {
    Store().Setting.Flag_UseNewHardCopy = 1;
    Store().Setting.PrnMode = 0;
    const std::string pdf = g_dir + "hc_screen.pdf";
    setenv("ONDRA_PRINT_PDF", pdf.c_str(), 1);
    QGuiApplication::clipboard()->clear();
    COndraView::PrintLog().clear();
    frame_->RunCommand(viewer::cmd::HardCopy);
    QTRY_COMPARE_WITH_TIMEOUT(Pages(pdf), 1, 5000);
    // The screen printer runs its own job: the pane printed nothing and keeps kind 0.
    QVERIFY(COndraView::PrintLog().empty());
    QCOMPARE(frame_->NumberView()->m_nPrintKind, 0);
    // Drawing colours black, background white, other colours grey.
    const QImage clip = QGuiApplication::clipboard()->image().convertToFormat(QImage::Format_RGB32);
    QVERIFY(!clip.isNull());
    QVERIFY(OnlyBlackAndWhite(clip, true));
    QCOMPARE(ImageEncodings(pdf), QStringList{"image"});
    QCOMPARE(FirstImage(pdf), clip);

    // With HCopy set the colours stay.
    Store().Setting.PrnMode = 1;
    const std::string colour = g_dir + "hc_colour.pdf";
    setenv("ONDRA_PRINT_PDF", colour.c_str(), 1);
    frame_->RunCommand(viewer::cmd::HardCopy);
    QTRY_COMPARE_WITH_TIMEOUT(Pages(colour), 1, 5000);
    QCOMPARE(QGuiApplication::clipboard()->image().convertToFormat(QImage::Format_RGB32),
             frame_->grab().toImage().convertToFormat(QImage::Format_RGB32));
    Store().Setting.PrnMode = 0;
    Store().Setting.Flag_UseNewHardCopy = 0;
    unsetenv("ONDRA_PRINT_PDF");
}

void PrintFeaturesTest::screenPrinterModes() {
    CPrnScreen screen;
    // Mode 2 asks with the print dialog, without page range, selection or print to file; a
    // cancelled dialog prints nothing.
    const std::string asked = g_dir + "mode2.pdf";
    setenv("ONDRA_PRINT_PDF", asked.c_str(), 1);
    int dialogs = 0;
    {
        platform::DialogHookScope hook([&](QDialog& d) {
            auto* pd = qobject_cast<QPrintDialog*>(&d);
            if (!pd) return int(QDialog::Rejected);
            ++dialogs;
            [&] {
                QVERIFY(!pd->testOption(QAbstractPrintDialog::PrintToFile));
                QVERIFY(!pd->testOption(QAbstractPrintDialog::PrintPageRange));
                QVERIFY(!pd->testOption(QAbstractPrintDialog::PrintSelection));
            }();
            return dialogs == 1 ? int(QDialog::Rejected) : int(QDialog::Accepted);
        });
        QVERIFY(!screen.Print(frame_, nullptr, CPrnScreen::kModeDialog, -1));
        QCOMPARE(Pages(asked), 0);
        QVERIFY(screen.Print(frame_, "Screen", CPrnScreen::kModeDialog, -1));
        QCOMPARE(Pages(asked), 1);
    }
    QCOMPARE(dialogs, 2);
    // Modes 1 and 0 ask nothing.
    for (int mode : {CPrnScreen::kModeDefault, CPrnScreen::kModeSuite}) {
        const std::string pdf = g_dir + "mode" + std::to_string(mode) + ".pdf";
        setenv("ONDRA_PRINT_PDF", pdf.c_str(), 1);
        platform::DialogHookScope hook([&](QDialog&) {
            ++dialogs;
            return int(QDialog::Rejected);
        });
        QVERIFY(screen.Print(frame_, nullptr, mode, 0xC0C0C0));
        QCOMPARE(Pages(pdf), 1);
    }
    QCOMPARE(dialogs, 2);
    // The picture printed is the one captured, whatever the clipboard holds afterwards; a window
    // that cannot be captured prints nothing.
    const std::string none = g_dir + "none.pdf";
    setenv("ONDRA_PRINT_PDF", none.c_str(), 1);
    QVERIFY(!screen.PrintImage(frame_, QImage(), nullptr, CPrnScreen::kModeSuite));
    QVERIFY(!screen.Print(nullptr, nullptr, CPrnScreen::kModeSuite, -1));
    QCOMPARE(Pages(none), 0);
    unsetenv("ONDRA_PRINT_PDF");
}

void PrintFeaturesTest::printSetupKeepsTheChosenPrinter() {
    platform::SuitePrinterSettings() = platform::PrinterSettings{};
    platform::SuitePrinterSettings().printerName = QStringLiteral("Office Laser");
    QString shown;
    {
        platform::DialogHookScope hook([&](QDialog& d) {
            auto* printer = d.findChild<QComboBox*>("printer");
            auto* landscape = d.findChild<QRadioButton*>("landscape");
            if (!printer || !landscape) return int(QDialog::Rejected);
            shown = printer->currentText();
            landscape->setChecked(true);
            d.accept();
            return d.result();
        });
        frame_->RunCommand(viewer::cmd::PrintSetup);
    }
    QCOMPARE(shown, QStringLiteral("Office Laser"));
    QCOMPARE(platform::SuitePrinterSettings().printerName, QStringLiteral("Office Laser"));
    QCOMPARE(platform::SuitePrinterSettings().orientation, QPageLayout::Landscape);
    // A cancelled setup changes nothing.
    {
        platform::DialogHookScope hook([&](QDialog& d) {
            if (auto* portrait = d.findChild<QRadioButton*>("portrait")) portrait->setChecked(true);
            d.reject();
            return d.result();
        });
        frame_->RunCommand(viewer::cmd::PrintSetup);
    }
    QCOMPARE(platform::SuitePrinterSettings().orientation, QPageLayout::Landscape);
    platform::SuitePrinterSettings() = platform::PrinterSettings{};
}

// Print Setup offers a PDF file after the printers (the choice when there is no printer);
// chosen, every print asks for the file, and the dialog opens on it again.
void PrintFeaturesTest::printSetupOffersAPdfFile() {
    platform::SuitePrinterSettings() = platform::PrinterSettings{};
    QStringList entries;
    QString current;
    auto setup = [&](bool choosePdf) {
        platform::DialogHookScope hook([&](QDialog& d) {
            auto* printer = d.findChild<QComboBox*>("printer");
            if (!printer) return int(QDialog::Rejected);
            entries.clear();
            for (int i = 0; i < printer->count(); ++i) entries << printer->itemText(i);
            current = printer->currentText();
            if (choosePdf) printer->setCurrentIndex(printer->count() - 1);
            d.accept();
            return d.result();
        });
        frame_->RunCommand(viewer::cmd::PrintSetup);
    };
    setup(true);
    QCOMPARE(entries.value(entries.size() - 1), QStringLiteral("PDF file"));
    QCOMPARE(entries.size(), platform::AvailablePrinterNames().size() + 1);
    if (platform::AvailablePrinterNames().isEmpty()) QCOMPARE(current, QStringLiteral("PDF file"));
    QVERIFY(platform::SuitePrinterSettings().pdfFile);
    QVERIFY(platform::SuitePrinterSettings().printerName.isEmpty());
    unsetenv("ONDRA_PRINT_PDF");
    QVERIFY(platform::ResolvePrintTarget().AsksForPdf());
    setup(false);
    QCOMPARE(current, QStringLiteral("PDF file"));
    platform::SuitePrinterSettings() = platform::PrinterSettings{};
}

namespace {
std::vector<std::string> PdfFiles() {
    std::vector<std::string> files;
    for (const auto& e : std::filesystem::recursive_directory_iterator(g_dir))
        if (e.path().extension() == ".pdf") files.push_back(e.path().string());
    std::sort(files.begin(), files.end());
    return files;
}
}  // namespace

void PrintFeaturesTest::withoutPrinterAPrintAsksForAPdfFile() {
    if (!QPrinterInfo::defaultPrinter().isNull()) QSKIP("this machine has a printer");
    unsetenv("ONDRA_PRINT_PDF");
    platform::SuitePrinterSettings() = platform::PrinterSettings{};
    // Every print asks for the PDF file in a file dialog proposing the record's name in its
    // folder, and writes its pages there: the pane's kinds, then the screen printer in each mode
    // (the file dialog standing for the print dialog too).
    std::vector<platform::FileDialogRequest> asked;
    std::string chosen;
    platform::FileDialogHookScope files([&](const platform::FileDialogRequest& r) {
        asked.push_back(r);
        return chosen;
    });
    int printDialogs = 0;
    platform::DialogHookScope dialogs([&](QDialog&) {
        ++printDialogs;
        return int(QDialog::Rejected);
    });
    struct Print {
        const char* name;
        int kind;  // 0: the screen printer in `mode`
        int mode;
    } prints[] = {{"waveform pages", printing::kKindWave, 0},
                  {"numerical data", printing::kKindNumeric, 0},
                  {"hard copy", printing::kKindHardCopy, 0},
                  {"RMS list", printing::kKindRmsList, 0},
                  {"screen printer", 0, CPrnScreen::kModeSuite},
                  {"screen printer, default printer", 0, CPrnScreen::kModeDefault},
                  {"screen printer, print dialog", 0, CPrnScreen::kModeDialog}};
    for (const Print& p : prints) {
        chosen = g_dir + "chosen " + p.name;  // the dialog adds ".pdf"
        boxes_->Clear();
        asked.clear();
        if (p.kind == 0) {
            CPrnScreen screen;
            QVERIFY2(screen.Print(frame_, nullptr, p.mode, -1), p.name);
        } else {
            PrintWholeRecord(p.kind);
        }
        QVERIFY2(boxes_->Count() == 0, p.name);
        QVERIFY2(Pages(chosen + ".pdf") >= 1, p.name);
        QCOMPARE(asked.size(), size_t{1});
        QCOMPARE(asked[0].mode, platform::FileDialogRequest::Mode::Save);
        QCOMPARE(asked[0].caption, std::string("Print to PDF file"));
        QCOMPARE(asked[0].start, g_dir + "record.pdf");
        QCOMPARE(asked[0].defaultSuffix, std::string("pdf"));
    }
    QCOMPARE(printDialogs, 0);
    QVERIFY(Text(g_dir + "chosen waveform pages.pdf").contains("Page No. 1/"));

    // Cancelled: nothing printed, nothing said.
    const std::vector<std::string> before = PdfFiles();
    chosen.clear();
    boxes_->Clear();
    PrintWholeRecord(printing::kKindWave);
    QCOMPARE(boxes_->Count(), size_t{0});
    QCOMPARE(PdfFiles(), before);
}

void PrintFeaturesTest::printsThatCannotStartSayWhy() {
    platform::SuitePrinterSettings() = platform::PrinterSettings{};
    struct Case {
        const char* name;
        std::string pdf;  // ONDRA_PRINT_PDF; empty: unset
        bool asks;        // a file dialog answers with pdf
        std::string why;  // in the message's second line
    } cases[] = {
        {"the variable names a folder", g_dir + "a folder.pdf", false, g_dir + "a folder.pdf"},
        {"the chosen file is a folder", g_dir + "a folder.pdf", true, g_dir + "a folder.pdf"},
        // No printer and no one at the screen to choose a file: the run is told how to print.
        {"no one to choose a file", "", false, "ONDRA_PRINT_PDF"},
    };
    std::filesystem::create_directories(g_dir + "a folder.pdf");
    for (const Case& c : cases) {
        if (c.pdf.empty() && !QPrinterInfo::defaultPrinter().isNull()) continue;
        if (c.asks || c.pdf.empty())
            unsetenv("ONDRA_PRINT_PDF");
        else
            setenv("ONDRA_PRINT_PDF", c.pdf.c_str(), 1);
        std::unique_ptr<platform::FileDialogHookScope> files;
        if (c.asks) {
            platform::SuitePrinterSettings().pdfFile = true;
            files = std::make_unique<platform::FileDialogHookScope>(
                [&c](const platform::FileDialogRequest&) { return c.pdf; });
        }
        boxes_->Clear();
        PrintWholeRecord(printing::kKindWave);
        platform::SuitePrinterSettings().pdfFile = false;
        QVERIFY2(boxes_->Count() == 1, c.name);
        const QStringList lines = QString::fromStdString(boxes_->Last().text).split('\n');
        QCOMPARE(lines.value(0), QStringLiteral("PRN NG!!!"));
        QVERIFY2(lines.value(1).contains(QString::fromStdString(c.why)),
                 qPrintable(QString(c.name) + ": " + lines.join(" / ")));
    }
    unsetenv("ONDRA_PRINT_PDF");
}

void PrintFeaturesTest::calibratedReportKeepsTheRecorderPagesOrigin() {
    // The first report line's top on the first report page of a kind.
    auto firstLine = [this](int kind, int layout, int reportPage) {
        frame_->layoutDigit = layout;
        const printing::PagePlan plan = printing::PlanPages(kind, 0, 20, frame_);
        const pic::Picture page = plan.draw(reportPage, 1200);
        for (const pic::Primitive& q : page.items())
            if (q.kind == pic::Kind::Text && q.text == std::string(69, '*')) return q.pts[0].y;
        return 0.0;
    };
    // Recorder pages of 3, 8, 8 and 1 blocks, or with the ratio column 2, 8, 8 and 2; six
    // time-expanded pages.
    Store().Setting.Flag_Kouseichi = 0;
    const double plain = firstLine(printing::kKindAutoWave, 4, 5);
    const double numeric = firstLine(printing::kKindNumeric, 2, 7);
    Store().Setting.Flag_Kouseichi = 1;
    const double shifted = firstLine(printing::kKindAutoWave, 4, 5);
    QVERIFY(plain < 0);
    QCOMPARE(shifted, plain - printing::kCalibratedShift);
    // The time-expanded pages' report keeps the origin (0, 0).
    QVERIFY(numeric < 0);
    QCOMPARE(firstLine(printing::kKindNumeric, 2, 7), numeric);
    Store().Setting.Flag_Kouseichi = 0;
    frame_->layoutDigit = 0;
}

void PrintFeaturesTest::blackAndWhiteCopyWhitensTheWindowFaces() {
    // The frame's bars are painted by the style with gradients and lines of its own; on the
    // black-and-white copy they are window background: white, but for their texts and icons.
    const QImage img = printing::CaptureFrame(frame_, printing::Reduction::BlackAndWhite);
    QVERIFY(!img.isNull());
    QCOMPARE(img.size(), frame_->size());
    auto whiteShare = [&img](const QRect& r) {
        int white = 0, all = 0;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x, ++all)
                white += (img.pixel(x, y) & 0xFFFFFF) == 0xFFFFFF;
        return all > 0 ? double(white) / all : 0.0;
    };
    std::vector<QWidget*> faces = {frame_->menuBar(), frame_->statusBar()};
    for (QToolBar* tb : frame_->findChildren<QToolBar*>())
        if (tb->isVisible()) faces.push_back(tb);
    QVERIFY(faces.size() >= 3);
    // The waveform panes' scroll bars are window faces as well.
    int scrollBars = 0;
    for (QScrollBar* sb : frame_->findChildren<QScrollBar*>())
        if (sb->isVisible() && !sb->size().isEmpty()) {
            faces.push_back(sb);
            ++scrollBars;
        }
    QVERIFY(scrollBars >= 2);
    for (QWidget* w : faces) {
        QVERIFY(w->isVisible());
        const QRect r(w->mapTo(frame_, QPoint(0, 0)), w->size());
        const double share = whiteShare(r & img.rect());
        QVERIFY2(share > 0.75, qPrintable(QStringLiteral("%1: %2 white")
                                               .arg(QString::fromLatin1(w->metaObject()->className()))
                                               .arg(share)));
    }
    // The waveform's traces, black on the screen, stay black: the text colour is no background.
    const QImage colour = printing::CaptureFrame(frame_, printing::Reduction::None);
    QCOMPARE(colour.size(), img.size());
    QWidget* wave = frame_->WaveView();
    QVERIFY(wave);
    const QRect wr = QRect(wave->mapTo(frame_, QPoint(0, 0)), wave->size()) & img.rect();
    int traced = 0, kept = 0;
    for (int y = wr.top(); y <= wr.bottom(); ++y)
        for (int x = wr.left(); x <= wr.right(); ++x)
            if ((colour.pixel(x, y) & 0xFFFFFF) == 0) {
                ++traced;
                kept += (img.pixel(x, y) & 0xFFFFFF) == 0;
            }
    QVERIFY2(traced > 1000, qPrintable(QString::number(traced)));
    QCOMPARE(kept, traced);
}

void PrintFeaturesTest::pagesLieOnThePrintableAreaAndEveryReportLinePrintsOnce() {
    // A printer that cannot print on some millimetres of each edge lays the pages out on what is
    // left, from that area's corner; the report's lines are counted on the height left below the
    // calibrated layout's shift. Every word lies on the printable area and every report line is
    // printed exactly once.
    struct Case {
        const char* name;
        QMarginsF margins;  // millimetres: left, top, right, bottom (a laser printer's; the
                            // calibrated layout's fixed frame needs 288 mm of height)
        int kouseichi;
        int kind;
        int layout;
    } cases[] = {
        {"paper, layout 4", {}, 0, printing::kKindAutoWave, 4},
        {"paper, calibrated layout 4", {}, 1, printing::kKindAutoWave, 4},
        {"margins, calibrated layout 4", {5, 4, 4, 4.5}, 1, printing::kKindAutoWave, 4},
        {"margins, report only", {5, 4, 4, 4.5}, 0, printing::kKindNumeric, 1},
        {"margins, recorder pages", {5, 4, 4, 4.5}, 0, printing::kKindWave, 0},
        {"margins, RMS list", {5, 4, 4, 4.5}, 0, printing::kKindRmsList, 0},
    };
    const double pt = 72 / 25.4;
    const std::vector<std::string> lines =
        printing::BuildReportLines(GetReportTables(), Store(), frame_->ratioDigit);
    for (const Case& c : cases) {
        const std::string pdf = g_dir + "area_" + std::to_string(&c - cases) + ".pdf";
        setenv("ONDRA_PRINT_PDF", pdf.c_str(), 1);
        platform::SetSimulatedHardwareMargins(c.margins);
        Store().Setting.Flag_Kouseichi = c.kouseichi;
        frame_->layoutDigit = c.layout;
        PrintWholeRecord(c.kind);
        platform::SetSimulatedHardwareMargins({});
        const std::vector<std::vector<Word>> pages = Words(pdf);
        QVERIFY2(!pages.empty(), c.name);
        // pdfinfo's A4: 595 x 842 points.
        const double left = c.margins.left() * pt, right = 595 - c.margins.right() * pt,
                     top = c.margins.top() * pt, bottom = 842 - c.margins.bottom() * pt;
        const double width = std::floor(210 - c.margins.left() - c.margins.right());
        int reportPages = 0;
        QStringList report;
        const QStringList texts = Tool("pdftotext", {"-layout", QString::fromStdString(pdf), "-"})
                                      .split('\f');
        for (size_t p = 0; p < pages.size(); ++p) {
            const std::vector<Word>& words = pages[p];
            QVERIFY2(!words.empty(), c.name);
            for (const Word& w : words)
                // (A word's box is its font's line, a little taller than its letters.)
                QVERIFY2(w.xMin >= left - 1 && w.xMax <= right + 1 && w.yMin >= top - 1 &&
                             w.yMax <= bottom + 1,
                         qPrintable(QStringLiteral("%1, page %2: \"%3\" at %4,%5-%6,%7")
                                        .arg(c.name)
                                        .arg(p + 1)
                                        .arg(w.text)
                                        .arg(w.xMin)
                                        .arg(w.yMin)
                                        .arg(w.xMax)
                                        .arg(w.yMax)));
            // A recorder page's number: "Page No. n/N".
            auto no = words.end();
            for (auto w = words.begin(); w + 2 < words.end() && no == words.end(); ++w)
                if (w->text == "Page" && (w + 1)->text == "No.") no = w + 1;
            if (no != words.end()) {
                // "Page No. n/N" ends 10 mm before the printable area's right edge.
                QVERIFY2(std::abs((no + 1)->xMax - (c.margins.left() + width - 10) * pt) < 1.0,
                         qPrintable(QStringLiteral("%1: %2").arg(c.name).arg((no + 1)->xMax)));
            } else if ((c.kind == printing::kKindAutoWave && !(p == 0 && c.kouseichi == 1)) ||
                       c.kind == printing::kKindNumeric) {
                // (The calibrated layout's page 1 carries no page number.)
                ++reportPages;
                if (reportPages == 1) {
                    // The report starts 1.5 mm right of the printable area's left edge.
                    QVERIFY2(words[0].text == QString(69, '*'),
                             qPrintable(QStringLiteral("%1, page %2: %3")
                                            .arg(c.name)
                                            .arg(p + 1)
                                            .arg(words[0].text)));
                    QVERIFY2(std::abs(words[0].xMin - (c.margins.left() + 1.5) * pt) < 0.5,
                             qPrintable(QString::number(words[0].xMin)));
                }
                if (static_cast<qsizetype>(p) < texts.size())
                    for (const QString& l : texts[static_cast<qsizetype>(p)].split('\n'))
                        if (!l.simplified().isEmpty()) report << l.simplified();
            }
        }
        if (c.kind == printing::kKindAutoWave || c.kind == printing::kKindNumeric) {
            QVERIFY2(reportPages > 0, c.name);
            QStringList expected;
            for (const std::string& l : lines)
                if (!QString::fromStdString(l).simplified().isEmpty())
                    expected << QString::fromStdString(l).simplified();
            QCOMPARE(report, expected);
        }
    }
    Store().Setting.Flag_Kouseichi = 0;
    frame_->layoutDigit = 0;
    unsetenv("ONDRA_PRINT_PDF");
}

void PrintFeaturesTest::failedJobsSayPrnNgAndLeaveNoFile() {
    // A device that fails on a page, at the start or at the end of a job: the job is dropped
    // with "PRN NG!!!" (and why, when it could not start) and leaves no PDF. The last row fails
    // nowhere and prints.
    struct Case {
        const char* name;
        int kind;          // 0: the screen printer
        int failAt;        // the step the device fails on (page; 0 the end); -1 none
        bool folder;       // the PDF's name is taken by a folder
    } cases[] = {
        {"recorder page 2", printing::kKindWave, 2, false},
        {"recorder job start", printing::kKindWave, 1, false},
        {"recorder job end", printing::kKindWave, 0, false},
        {"report page 3", printing::kKindNumeric, 3, false},
        {"hard copy page", printing::kKindHardCopy, 1, false},
        {"screen printer end", 0, 0, false},
        {"PDF name taken by a folder", printing::kKindWave, -1, true},
        {"no failure", printing::kKindWave, -1, false},
    };
    frame_->layoutDigit = 2;
    for (const Case& c : cases) {
        const std::string pdf = g_dir + "fail_" + std::to_string(&c - cases) + ".pdf";
        if (c.folder) std::filesystem::create_directories(pdf);
        setenv("ONDRA_PRINT_PDF", pdf.c_str(), 1);
        const int failAt = c.failAt;
        platform::SetPrintFaultHook([failAt](int page) { return page != failAt; });
        boxes_->Clear();
        if (c.kind == 0) {
            CPrnScreen screen;
            QVERIFY2(!screen.Print(frame_, nullptr, CPrnScreen::kModeSuite, -1), c.name);
        } else {
            PrintWholeRecord(c.kind);
        }
        platform::SetPrintFaultHook({});
        const bool fails = c.failAt >= 0 || c.folder;
        // A job that could not start says why on a line of its own.
        const bool start = c.failAt == 1 || c.folder;
        const std::vector<std::string> texts = boxes_->Texts();
        QVERIFY2(texts.size() == (fails ? 1u : 0u), c.name);
        if (fails) {
            const std::string first = texts[0].substr(0, texts[0].find('\n'));
            QCOMPARE(first, std::string("PRN NG!!!"));
            QVERIFY2((texts[0].find('\n') != std::string::npos) == start, c.name);
        }
        if (c.folder)
            QVERIFY2(std::filesystem::is_directory(pdf), c.name);
        else if (fails)
            QVERIFY2(!std::filesystem::exists(pdf), c.name);
        else
            QCOMPARE(Pages(pdf), 4);
    }
    frame_->layoutDigit = 0;
    unsetenv("ONDRA_PRINT_PDF");
}

// After Landscape in Print Setup every print takes landscape pages. The waveform pages, printed
// and previewed, are fitted into the page's height: every channel's name, every column's time
// label and every word lie on the page. The hard copy (both routes) and the RMS list follow too.
void PrintFeaturesTest::landscapePrintsHoldEveryChannelAndLabel() {
    platform::SuitePrinterSettings() = platform::PrinterSettings{};
    platform::SuitePrinterSettings().orientation = QPageLayout::Landscape;
    Store().Setting.Flag_Kouseichi = 0;
    frame_->layoutDigit = 0;
    boxes_->Clear();
    const std::string printed = g_dir + "landscape.pdf", previewed = g_dir + "landscape_view.pdf";
    setenv("ONDRA_PRINT_PDF", printed.c_str(), 1);
    PrintWholeRecord(printing::kKindWave);
    platform::SetPrintPreviewHook([&](const platform::PrintPreviewPaint& paint) {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdString(previewed));
        platform::ConfigurePrinter(printer);
        paint(&printer);
        return 1;
    });
    frame_->RunCommand(viewer::cmd::PrintPreview);
    platform::SetPrintPreviewHook({});
    for (const std::string& pdf : {printed, previewed}) {
        const QString name = QString::fromStdString(pdf);
        // 20 blocks: 7 columns beside the frame, then 11 and 2.
        QCOMPARE(PageSizes(pdf), QStringList(3, QStringLiteral("842 x 595")));
        const std::vector<std::vector<Word>> pages = Words(pdf);
        QCOMPARE(pages.size(), size_t{3});
        QStringList labels;
        for (size_t p = 0; p < pages.size(); ++p) {
            int pageLabels = 0;
            for (const Word& w : pages[p]) {
                QVERIFY2(w.xMin >= -1 && w.xMax <= 843 && w.yMin >= -1 && w.yMax <= 596,
                         qPrintable(name + ": " + w.text));
                if (w.text.endsWith("sec")) {
                    labels << w.text;
                    ++pageLabels;
                }
            }
            QVERIFY2(pageLabels > 0, qPrintable(name + QString(" page %1").arg(p + 1)));
        }
        for (int t = 0; t <= 20; ++t)
            QVERIFY2(labels.contains(QString::asprintf("%.1fsec", t / 10.0)),
                     qPrintable(name + ": " + labels.join(' ')));
        const QString first = Tool("pdftotext", {"-layout", "-f", "1", "-l", "1", name, "-"});
        for (int c = 0; c < 16; ++c) {
            const QString channel = QStringLiteral("Line%1 %2").arg(c / 8 + 1).arg(
                SyntheticElementName(c));
            QVERIFY2(first.contains(channel), qPrintable(name + ": " + channel));
        }
    }

    // The hard copy through the print engine and through the screen printer, and the RMS list.
    for (const int route : {0, 1, 2}) {
        const std::string pdf = g_dir + "landscape_" + std::to_string(route) + ".pdf";
        setenv("ONDRA_PRINT_PDF", pdf.c_str(), 1);
        if (route < 2) {
            Store().Setting.Flag_UseNewHardCopy = route;
            frame_->RunCommand(viewer::cmd::HardCopy);
            QTRY_COMPARE_WITH_TIMEOUT(Pages(pdf), 1, 5000);
        } else {
            PrintWholeRecord(printing::kKindRmsList);
            const std::vector<std::vector<Word>> pages = Words(pdf);
            QCOMPARE(pages.size(), size_t{1});
            for (const Word& w : pages[0])
                QVERIFY2(w.xMin >= -1 && w.xMax <= 843 && w.yMin >= -1 && w.yMax <= 596,
                         qPrintable(w.text));
        }
        QCOMPARE(PageSizes(pdf), QStringList{QStringLiteral("842 x 595")});
    }
    Store().Setting.Flag_UseNewHardCopy = 0;
    QVERIFY(boxes_->Texts().empty());
    platform::SuitePrinterSettings() = platform::PrinterSettings{};
    unsetenv("ONDRA_PRINT_PDF");
}

QTEST_MAIN(PrintFeaturesTest)
#include "print_features_qtest.moc"
