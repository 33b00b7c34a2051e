// The renderer's turned texts and the print target without a printer, on the offscreen platform:
// a text turned by 90 degrees reads upwards from its anchor on a window image and on a PDF page;
// a job with no printer and no PDF named starts nothing.
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QPrinterInfo>
#include <QProcess>
#include <QtTest/QtTest>

#include <cstdlib>
#include <vector>
#include <string>

#include "common/Picture.h"
#include "platform/qt/FileDialog.h"
#include "platform/qt/PictureRender.h"
#include "platform/qt/Printing.h"
#include "tests/support/ScratchDir.h"

namespace {

// The bounding box of the dark pixels of an image.
QRect Ink(const QImage& img) {
    int l = img.width(), t = img.height(), r = -1, b = -1;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (qGray(img.pixel(x, y)) < 128) {
                l = std::min(l, x);
                r = std::max(r, x);
                t = std::min(t, y);
                b = std::max(b, y);
            }
    return r < 0 ? QRect() : QRect(QPoint(l, t), QPoint(r, b));
}

QImage White(int w, int h) {
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(Qt::white);
    return img;
}

pic::Font Mono(double height) {
    pic::Font f;
    f.face = "Courier New";
    f.height = height;
    f.fixedPitch = true;
    return f;
}

QString Run(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(30000)) return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

}  // namespace

class PrintRenderTest : public QObject {
    Q_OBJECT
private slots:
    void turnedTextReadsUpwardsFromItsAnchor();
    void turnedTextOnAPdfPage();
    void noPrinterMeansAPdfFileAskedFor();
};

void PrintRenderTest::turnedTextReadsUpwardsFromItsAnchor() {
    const std::string text = "Page No. 1/6";
    pic::Picture level(pic::Space::Pixels);
    level.SetFont(Mono(20));
    level.Text(40, 200, text);
    pic::Picture turned(pic::Space::Pixels);
    turned.SetFont(Mono(20));
    turned.RotatedText(40, 200, text, 90);

    QImage a = White(300, 300), b = White(300, 300);
    {
        QPainter p(&a);
        platform::RenderPicture(p, level);
    }
    {
        QPainter p(&b);
        platform::RenderPicture(p, turned);
    }
    const QRect l = Ink(a), t = Ink(b);
    QVERIFY(!l.isNull() && !t.isNull());
    // The level text runs right of x below its top; the turned one runs up from y, right of x.
    QVERIFY(l.width() > 3 * l.height());
    QVERIFY(t.height() > 3 * t.width());
    QVERIFY2(std::abs(t.height() - l.width()) <= 2,
             qPrintable(QString("%1 %2").arg(t.height()).arg(l.width())));
    QVERIFY(t.left() >= 40 && t.right() <= 40 + 24);
    QVERIFY(t.bottom() <= 200 && t.bottom() >= 200 - 4);
    QVERIFY(t.top() >= 200 - l.width() - 6);

    // An angle of 0 draws exactly what a plain text draws.
    pic::Picture zero(pic::Space::Pixels);
    zero.SetFont(Mono(20));
    zero.RotatedText(40, 200, text, 0);
    QImage c = White(300, 300);
    {
        QPainter p(&c);
        platform::RenderPicture(p, zero);
    }
    QCOMPARE(c, a);
}

void PrintRenderTest::turnedTextOnAPdfPage() {
    const std::string dir = testsupport::FreshDir("print_render").string() + "/";
    const std::string pdf = dir + "turned.pdf";
    setenv("ONDRA_PRINT_PDF", pdf.c_str(), 1);
    {
        platform::PrintJob job(QStringLiteral("turned"));
        QVERIFY(job.Begin());
        platform::MappedPainter page(job.Painter(), job.DpiX(), job.DpiY(), 0.01);
        pic::Picture p(pic::Space::Page001mm);
        p.SetFont(Mono(280));
        // A page number 5 mm from the left, ending 2 mm below the top.
        p.RotatedText(610, -(200 + 3000), "Page No. 2/6", 90);
        platform::RenderPicture(page, p);
        QVERIFY(job.End());
    }
    unsetenv("ONDRA_PRINT_PDF");
    const QString prefix = QString::fromStdString(dir + "turned");
    QFile::remove(prefix + ".png");
    Run("pdftoppm", {"-r", "100", "-png", "-singlefile", QString::fromStdString(pdf), prefix});
    QImage img(prefix + ".png");
    QVERIFY(!img.isNull());
    const QRect ink = Ink(img.convertToFormat(QImage::Format_RGB32));
    QVERIFY(!ink.isNull());
    // At 100 dpi a millimetre is 3.94 pixels: the text lies in x 6.1..9 mm, y 2..32 mm.
    const double mm = 100 / 25.4;
    QVERIFY2(ink.height() > 3 * ink.width(),
             qPrintable(QString("%1x%2").arg(ink.width()).arg(ink.height())));
    QVERIFY(ink.left() >= 6 * mm && ink.right() <= 9.2 * mm);
    QVERIFY(ink.top() >= 1.5 * mm && ink.bottom() <= 32.5 * mm);
    // pdftotext reads the turned text back.
    const QString text = Run("pdftotext", {QString::fromStdString(pdf), "-"});
    QVERIFY2(text.contains("Page No. 2/6"), qPrintable(text));
}

void PrintRenderTest::noPrinterMeansAPdfFileAskedFor() {
    unsetenv("ONDRA_PRINT_PDF");
    platform::SuitePrinterSettings().printerName = QStringLiteral("A printer that is gone");
    const platform::PrintTarget t = platform::ResolvePrintTarget();
    // A chosen printer that no longer exists gives way to the system's default.
    QVERIFY(t.printerName != "A printer that is gone");
    platform::SuitePrinterSettings().printerName.clear();
    if (!QPrinterInfo::defaultPrinter().isNull()) QSKIP("this machine has a printer");
    QVERIFY(t.AsksForPdf());
    QVERIFY(t.Available());
    // The job asks when it starts, proposing what it is told (else its name in the home folder);
    // the pages go to the file chosen.
    const std::string pdf = testsupport::FreshDir("print_render_ask").string() + "/asked.pdf";
    std::vector<platform::FileDialogRequest> asked;
    std::string answer = pdf;
    platform::FileDialogHookScope hook([&](const platform::FileDialogRequest& r) {
        asked.push_back(r);
        return answer;
    });
    {
        platform::PrintJob job(QStringLiteral("nothing"));
        QVERIFY(job.Begin());
        QVERIFY(job.End());
    }
    QCOMPARE(asked.size(), size_t{1});
    QCOMPARE(asked[0].start, (QDir::homePath() + "/nothing.pdf").toStdString());
    QVERIFY(QFileInfo(QString::fromStdString(pdf)).size() > 0);
    platform::SetPdfProposal([] { return std::string("/records/fault.pdf"); });
    answer.clear();  // cancelled
    {
        platform::PrintJob job(QStringLiteral("nothing"));
        QVERIFY(!job.Begin());
        QVERIFY(job.Cancelled());
        QVERIFY(job.Failure().empty());
        QVERIFY(!job.Started());
    }
    platform::SetPdfProposal({});
    QCOMPARE(asked.size(), size_t{2});
    QCOMPARE(asked[1].start, std::string("/records/fault.pdf"));
}

QTEST_MAIN(PrintRenderTest)
#include "print_render_qtest.moc"
