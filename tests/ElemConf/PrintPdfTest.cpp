// The parameter-list print end to end on the offscreen platform: a page's Print button sends the
// request, the print window runs a job and calls PrintSetting; the PDF is read back.
#include <QProcess>
#include <QPushButton>
#include <QtTest>

#include <memory>

#include "ElemConf/ElemConfApi.h"
#include "ElemConf/YousoSheet.h"
#include "ElemConf/core/RelayPage.h"
#include "platform/FixedStr.h"
#include "platform/qt/PictureRender.h"
#include "platform/qt/Printing.h"
#include "platform/qt/WindowMessage.h"
#include "tests/support/ScratchDir.h"

namespace {

// The viewer's side of the request: a lazily started job of one page in 0.1 mm.
class PrintWindow : public QObject {
public:
    // Counts the print messages this filter consumed; each click of a Print button should add
    // exactly one.
    int requests = 0;
    bool pageAsked = false;
    bool printedElsewhere = false;
    // Takes only window messages carrying kWmPrintParameters and returns false for every other
    // event, so the frame still handles its own events.
    bool eventFilter(QObject*, QEvent* e) override {
        auto* m = platform::AsWindowMessage(e);
        if (!m || m->msg != elemconf::kWmPrintParameters) return false;
        ++requests;
        // The job and its page are declared outside the callback and captured by reference, so
        // they outlive it and can be finished after PrintSetting returns; until PrintSetting calls
        // dc.page, no job exists.
        std::unique_ptr<platform::PrintJob> job;
        std::unique_ptr<platform::MappedPainter> page;
        elemconf::PrintDc dc;
        dc.page = [&]() -> platform::MappedPainter* {
            pageAsked = true;
            job = std::make_unique<platform::PrintJob>();
            // When the job cannot begin, the callback hands PrintSetting a null page instead of a
            // painter.
            if (!job->Begin()) return nullptr;
            page = std::make_unique<platform::MappedPainter>(job->Painter(), job->DpiX(),
                                                             job->DpiY(), 0.1);
            return page.get();
        };
        // Step -(28 + 4) / 20 = -1.6, the same negative line step the list-page tests pass to
        // BuildListPage.
        PrintSetting(&dc, -(28 + 4) / 20.0);
        printedElsewhere = dc.printedElsewhere;
        // The mapped painter wraps the job's painter, so it is released before End closes the job.
        page.reset();
        if (job) job->End();
        // Marks the message as processed for the sender, which is how the click that sent it sees
        // a handled request.
        m->result = 1;
        m->handled = true;
        return true;
    }
};

// Runs the tool with the PDF and "-" as arguments, waits up to 20 s and returns its standard
// output; a missing tool or a timeout leaves whatever was read, often nothing, so the text checks
// fail.
QString Run(const QString& program, const QString& pdf) {
    QProcess p;
    p.start(program, {pdf, "-"});
    p.waitForFinished(20000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Reads the page count from pdfinfo's "Pages:" line; mid(6) skips that six-character label, and -1
// means no such line was found.
int Pages(const QString& pdf) {
    QProcess p;
    p.start("pdfinfo", {pdf});
    p.waitForFinished(20000);
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    for (const QString& line : out.split('\n'))
        if (line.startsWith("Pages:")) return line.mid(6).trimmed().toInt();
    return -1;
}

}  // namespace

class ElemConfPrintPdf : public QObject {
    Q_OBJECT
private slots:
    void listsAndRelaySettings() {
        const QString dir = QString::fromStdString(testsupport::FreshDir("elemconf_pdf").string());
        QWidget frame;
        PrintWindow receiver;
        // The filter sees the frame's events first, and PrintInit makes this frame the print
        // window, so the request sent by the page reaches the receiver.
        frame.installEventFilter(&receiver);
        PrintInit(&frame);

        GetYousoInst();
        CYousoSheet sheet("Set Element");
        platform::FixedStrCopy(sheet.m_acPage.data.channels[0].Name, "Feeder One");
        sheet.m_acPage.data.title = "Substation A";
        for (auto& reg : sheet.m_ryPage.data.relays)
            for (auto& s : reg) elemconf::ClearRelaySlot(s);
        for (int r = 0; r < kRelayRegistrations; ++r)
            platform::FixedStrCopy(sheet.m_ryPage.data.names[r],
                                   elemconf::DefaultRegistrationName(r));
        elemconf::InitialiseRelayPageData(sheet.m_ryPage.data);
        // Eight type-5 relays in the current registration; the relay print checked below spans two
        // pages.
        for (int i = 0; i < 8; ++i) elemconf::AddRelay(sheet.m_ryPage.data, 5);

        const QString ac = dir + "/ac.pdf";
        // Each print writes to the file named by this variable, so it is set again before every
        // click.
        qputenv("ONDRA_PRINT_PDF", ac.toLocal8Bit());
        auto* acPrint = sheet.m_acPage.findChild<QPushButton*>("1002");
        QVERIFY(acPrint);
        acPrint->click();
        QCOMPARE(receiver.requests, 1);
        QVERIFY(receiver.pageAsked);
        QCOMPARE(Pages(ac), 1);
        const QString acText = Run("pdftotext", ac);
        QVERIFY(acText.contains("Parameter List"));
        QVERIFY(acText.contains("Substation A"));
        QVERIFY(acText.contains("AC element"));
        QVERIFY(acText.contains("Feeder One"));

        // The relay settings are their own job; the caller's job never starts.
        const QString ry = dir + "/ry.pdf";
        qputenv("ONDRA_PRINT_PDF", ry.toLocal8Bit());
        // Cleared so the next check reflects only the relay request.
        receiver.pageAsked = false;
        auto* ryPrint = sheet.m_ryPage.findChild<QPushButton*>("1039");
        QVERIFY(ryPrint);
        ryPrint->click();
        QCOMPARE(receiver.requests, 2);
        QVERIFY(!receiver.pageAsked);
        QVERIFY(receiver.printedElsewhere);
        QCOMPARE(Pages(ry), 2);
        const QString ryText = Run("pdftotext", ry);
        QVERIFY(ryText.contains("Setting Relay"));
        QVERIFY(ryText.contains("Property"));
        QVERIFY(ryText.contains("44G-1"));
        qunsetenv("ONDRA_PRINT_PDF");
        // Clears the stored print window along with the variable.
        PrintInit(nullptr);
    }
};

QTEST_MAIN(ElemConfPrintPdf)
#include "PrintPdfTest.moc"
