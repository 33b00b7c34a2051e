// Page mapping, text placed by its top, font faces, and print jobs into a PDF file.
#include "platform/Paths.h"
#include "platform/qt/Draw.h"
#include "platform/qt/Fonts.h"
#include "platform/qt/Printing.h"
#include "platform/qt/WindowRect.h"
#include "tests/support/ScratchDir.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QImage>
#include <QPainter>
#include <QPrinter>
#include <cmath>
#include <QtTest>
#include <QWidget>

#include <cstdlib>
#include <fstream>

using namespace platform;

namespace {

// The bounding box of every pixel that differs from white.
QRect InkBox(const QImage& img) {
    int x0 = img.width(), y0 = img.height(), x1 = -1, y1 = -1;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (img.pixel(x, y) != qRgb(255, 255, 255)) {
                x0 = std::min(x0, x);
                y0 = std::min(y0, y);
                x1 = std::max(x1, x);
                y1 = std::max(y1, y);
            }
    return x1 < 0 ? QRect() : QRect(QPoint(x0, y0), QPoint(x1, y1));
}

int InkInRow(const QImage& img, int y, int x0, int x1) {
    int n = 0;
    for (int x = x0; x <= x1; ++x)
        if (qGray(img.pixel(x, y)) < 128) ++n;
    return n;
}

std::string TmpDir() { return testsupport::ProcessDir("platform_qt_drawing").string() + "/"; }

}  // namespace

class DrawingTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { InstallFontSubstitutions(); }

    void hundredthsOfAMillimetreAt1200Dpi() {
        // A 1200 dpi image of the page's top-left 30 x 30 mm.
        const double dpi = 1200;
        QImage img(1418, 1418, QImage::Format_RGB32);
        img.setDotsPerMeterX(qRound(dpi / 0.0254));
        img.setDotsPerMeterY(qRound(dpi / 0.0254));
        img.fill(Qt::white);
        QPainter p(&img);
        MappedPainter m(p, dpi, dpi, 0.01);
        // 10 mm = 1000 units = 472.44 px; y up, so "20 mm below the top" is y = -2000.
        QCOMPARE(m.Map(1000, -2000), QPointF(1000 * 1200 / 2540.0, 2000 * 1200 / 2540.0));
        QCOMPARE(m.Unmap(m.Map(123, -456)).x(), 123.0);
        m.FillRect(1000, -2000, 2000, -2500, Qt::red);  // x 10-20 mm, 20-25 mm from the top
        p.end();
        QCOMPARE(img.pixel(700, 1063), qRgb(255, 0, 0));      // inside
        QCOMPARE(img.pixel(470, 1063), qRgb(255, 255, 255));  // left of 10 mm
        QCOMPARE(img.pixel(700, 940), qRgb(255, 255, 255));   // above 20 mm
        QRect ink = InkBox(img);
        QVERIFY(std::abs(ink.left() - 472) <= 1);
        QVERIFY(std::abs(ink.right() - 944) <= 1);
        QVERIFY(std::abs(ink.top() - 945) <= 1);
        QVERIFY(std::abs(ink.bottom() - 1181) <= 1);

        // Tenths of a millimetre map ten times coarser.
        MappedPainter tenth(p, dpi, dpi, 0.1);
        QCOMPARE(tenth.Map(100, -200), m.Map(1000, -2000));
        QCOMPARE(tenth.MapRect(0, 0, 100, -100),
                 QRectF(0, 0, 1000 * 1200 / 2540.0, 1000 * 1200 / 2540.0));
    }

    void textIsPlacedByItsTopAndNeverMirrored() {
        QImage img(600, 300, QImage::Format_RGB32);
        img.fill(Qt::white);
        QPainter p(&img);
        p.setPen(Qt::black);
        // 1 unit = 1 px here (unitMm = 25.4 / 96 at 96 dpi), y up.
        MappedPainter m(p, 96, 96, 25.4 / 96);
        m.SetFont(QStringLiteral("Courier New"), 80);
        QCOMPARE(p.font().pixelSize(), 80);
        m.DrawText(50, -100, QStringLiteral("L"));
        p.end();
        QRect ink = InkBox(img);
        QVERIFY(!ink.isNull());
        // The cell's top is at 100 px; the glyph starts just below it and not above.
        QVERIFY2(ink.top() >= 100 && ink.top() < 100 + 40, qPrintable(QString::number(ink.top())));
        QVERIFY(ink.bottom() < 100 + 80);
        // An "L" has its foot at the bottom: the bottom row carries more ink than the top row.
        int top = InkInRow(img, ink.top() + 1, ink.left(), ink.right());
        int bottom = InkInRow(img, ink.bottom() - 1, ink.left(), ink.right());
        QVERIFY2(bottom > 2 * top, qPrintable(QString("top %1 bottom %2").arg(top).arg(bottom)));
    }

    void drawTextTopAlignsAboutX() {
        QImage img(400, 100, QImage::Format_RGB32);
        img.fill(Qt::white);
        QPainter p(&img);
        p.setPen(Qt::black);
        p.setFont(MakeFont(std::string("Courier New"), 20));
        QRectF left = DrawTextTop(p, 200, 10, QStringLiteral("MMMM"), Qt::AlignLeft);
        QRectF right = TextTopRect(p, 200, 10, QStringLiteral("MMMM"), Qt::AlignRight);
        QRectF centre = TextTopRect(p, 200, 10, QStringLiteral("MMMM"), Qt::AlignHCenter);
        p.end();
        QCOMPARE(left.left(), 200.0);
        QCOMPARE(left.top(), 10.0);
        QCOMPARE(right.right(), 200.0);
        QCOMPARE(centre.center().x(), 200.0);
        QRect ink = InkBox(img);
        QVERIFY(ink.top() >= 10);
        QVERIFY(ink.left() >= 200);
        QCOMPARE(ColorFromRgbRef(0x00FF0000), QColor(0, 0, 255));  // 0x00BBGGRR
    }

    void systemFacesResolveToInstalledOnes() {
        QVERIFY(QFont::substitutes(QStringLiteral("Courier New"))
                    .contains(QStringLiteral("Liberation Mono"), Qt::CaseInsensitive));
        QVERIFY(QFont::substitutes(QString::fromUtf8("ＭＳ ゴシック"))
                    .contains(QStringLiteral("IPAGothic"), Qt::CaseInsensitive));
        QVERIFY(QFont::substitutes(QString::fromUtf8("ＭＳ 明朝"))
                    .contains(QStringLiteral("IPAGothic"), Qt::CaseInsensitive));
        QVERIFY(QFont::substitutes(QStringLiteral("MS Gothic"))
                    .contains(QStringLiteral("IPAGothic"), Qt::CaseInsensitive));
        const QStringList families = QFontDatabase::families();
        if (families.contains(QStringLiteral("Liberation Mono"), Qt::CaseInsensitive)) {
            QCOMPARE(QFontInfo(MakeFont(QStringLiteral("Courier New"), 13)).family(),
                     QStringLiteral("Liberation Mono"));
        }
        if (families.contains(QStringLiteral("IPAGothic"), Qt::CaseInsensitive)) {
            QCOMPARE(QFontInfo(MakeFont(QString::fromUtf8("ＭＳ ゴシック"), 13)).family(),
                     QStringLiteral("IPAGothic"));
        }
    }

    // Template sizes follow the real metrics of the template's own font: four horizontal units
    // are one average character, eight vertical units one cell height.
    void dialogUnitsFollowTheTemplateFont_data() {
        QTest::addColumn<QString>("face");
        QTest::addColumn<int>("points");
        QTest::newRow("Courier New 8") << QStringLiteral("Courier New") << 8;
        QTest::newRow("Fixedsys 10") << QStringLiteral("Fixedsys") << 10;
        QTest::newRow("Courier New 9") << QStringLiteral("Courier New") << 9;
    }
    void dialogUnitsFollowTheTemplateFont() {
        QFETCH(QString, face);
        QFETCH(int, points);
        const QFont font = TemplateFont(face, points);
        QCOMPARE(font.pixelSize(), (points * 96 + 36) / 72);
        const QFontMetricsF fm(font);
        // A fixed-pitch face: every letter has the average advance, taken up to a whole pixel.
        const int average = int(std::ceil(fm.horizontalAdvance(QLatin1Char('x')) - 1e-6));
        const int height = int(std::ceil(fm.height() - 1e-6));
        QCOMPARE(DialogUnitsToPixels(4, 8, font), QSize(average, height));
        QCOMPARE(DialogUnitsToPixels(400, 800, font), QSize(100 * average, 100 * height));
        // A line of 60 characters of the template font fits 60 x 4 units.
        QVERIFY(DialogUnitsToPixels(240, 0, font).width() >=
                fm.horizontalAdvance(QString(60, QLatin1Char('W'))));
    }

    void printJobWritesAnA4PdfWhereTheVariableSays() {
        std::string pdf = TmpDir() + "sub/job.pdf";
        std::remove(pdf.c_str());
        setenv("ONDRA_PRINT_PDF", pdf.c_str(), 1);
        PrintTarget target = ResolvePrintTarget();
        QVERIFY(target.toPdf);
        QCOMPARE(target.pdfPath, pdf);
        {
            PrintJob job(QStringLiteral("test job"));
            QVERIFY(job.Begin());
            QCOMPARE(job.DpiX(), 1200.0);
            QCOMPARE(job.Printer().pageLayout().pageSize().id(), QPageSize::A4);
            // Pages are drawn on the printable area; a PDF has no hardware margin, so that is the
            // whole sheet (no margin shifts the origin).
            QRectF paper = job.Printer().paperRect(QPrinter::DevicePixel);
            QRectF page = job.Printer().pageRect(QPrinter::DevicePixel);
            QCOMPARE(page, paper);
            // Qt rounds A4 to whole points (595 x 842), a fraction of a millimetre.
            QVERIFY(std::abs(paper.width() - 210 / 25.4 * 1200) < 10);
            QVERIFY(std::abs(paper.height() - 297 / 25.4 * 1200) < 10);
            MappedPainter m(job.Painter(), job.DpiX(), job.DpiY(), 0.01);
            m.FillRect(2000, -3000, 7000, -5000, Qt::red);
            m.SetPen(Qt::black);
            m.SetFont(QStringLiteral("Courier New"), 423);
            m.DrawText(2000, -6000, QStringLiteral("page1"));
            QVERIFY(job.NewPage());
            m.DrawText(2000, -6000, QStringLiteral("page2"));
            QVERIFY(job.End());
        }
        std::ifstream in(pdf, std::ios::binary);
        QVERIFY(in.good());
        std::string head(5, '\0');
        in.read(head.data(), 5);
        QCOMPARE(head, std::string("%PDF-"));
        std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        QVERIFY(all.find("/Count 2") != std::string::npos);

        // A device with hardware margins: the origin moves to the printable area's corner and
        // the page size is what is left, in whole millimetres.
        SetSimulatedHardwareMargins(QMarginsF(5, 4, 4, 4.5));
        {
            PrintJob job;
            const double px = 1200 / 25.4;
            const QRectF paper = job.Printer().paperRect(QPrinter::DevicePixel);
            const QRectF page = job.Printer().pageRect(QPrinter::DevicePixel);
            // (Qt keeps margins in whole points: within 0.2 mm.)
            QVERIFY(std::abs(page.left() - paper.left() - 5 * px) < 10);
            QVERIFY(std::abs(page.top() - paper.top() - 4 * px) < 10);
            QCOMPARE(PrintableSize(job.Printer().pageLayout(), QPageLayout::Portrait),
                     QSizeF(20100, 28800));
            QCOMPARE(PrintableSize(job.Printer().pageLayout(), QPageLayout::Landscape),
                     QSizeF(28800, 20100));
            QVERIFY(job.Begin());
            QVERIFY(std::abs(job.Printer().width() - page.width()) < 10);
            QVERIFY(job.End());
        }
        SetSimulatedHardwareMargins(QMarginsF());
        unsetenv("ONDRA_PRINT_PDF");
    }

    void previewHookGetsThePagePainter() {
        int pages = 0;
        setenv("ONDRA_PRINT_PDF", (TmpDir() + "preview.pdf").c_str(), 1);
        SetPrintPreviewHook([&](const PrintPreviewPaint& paint) {
            PrintJob job;
            if (!job.Begin()) return -1;
            paint(&job.Printer());
            ++pages;
            return 1;
        });
        bool painted = false;
        QCOMPARE(ShowPrintPreview(nullptr, [&](QPrinter* p) { painted = p != nullptr; }), 1);
        QVERIFY(painted);
        QCOMPARE(pages, 1);
        SetPrintPreviewHook(nullptr);
        unsetenv("ONDRA_PRINT_PDF");
    }
    void windowRectangleIsTheFrameWithUnitScale() {
        QWidget w;
        w.setGeometry(40, 30, 300, 200);
        w.show();
        double sx = 0, sy = 0;
        const QRect r = GetWindowRectDwm(&w, &sx, &sy);
        QCOMPARE(r, w.frameGeometry());
        QCOMPARE(sx, 1.0);
        QCOMPARE(sy, 1.0);
        sx = sy = 0;
        QCOMPARE(GetWindowRectDwm(nullptr, &sx, &sy), QRect());
        QCOMPARE(sx, 1.0);
        QCOMPARE(sy, 1.0);
    }
};

QTEST_MAIN(DrawingTest)
#include "drawing_test.moc"
