// The one picture renderer: the same picture (text and every primitive kind, dashed and dotted
// pens, a clip) laid out once and drawn into a window image in pixels and into a PDF page in
// 0.01 mm through the print job; the page is read back with pdftotext and rasterised with pdftoppm.
#include "common/Picture.h"
#include "platform/Encoding.h"
#include "platform/Paths.h"
#include "platform/qt/CharGlyphs.h"
#include "platform/qt/Fonts.h"
#include "platform/qt/PictureRender.h"
#include "platform/qt/Printing.h"
#include "platform/qt/Text.h"

#include <QFile>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QtTest>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <vector>
#include <string>

using namespace platform;

namespace {

std::string TmpDir() {
    const char* base = std::getenv("ONDRA_TEST_TMP");
    std::string d = std::string(base && *base ? base : "/tmp") + "/platform_qt_picture";
    EnsureDirectory(d);
    return d + "/";
}

constexpr uint32_t kRed = pic::Rgb(255, 0, 0);
constexpr uint32_t kGreen = pic::Rgb(0, 210, 0);
constexpr uint32_t kBlue = pic::Rgb(0, 0, 255);
constexpr uint32_t kYellow = pic::Rgb(255, 255, 0);
constexpr uint32_t kMagenta = pic::Rgb(255, 0, 255);
constexpr uint32_t kCyan = pic::Rgb(0, 200, 200);
constexpr uint32_t kDarkGreen = pic::Rgb(0, 128, 0);
constexpr uint32_t kGrey = pic::Rgb(150, 150, 150);

// Where the layout (100 x 75 units, y down) lands in one picture space and in the image that is
// probed: the window picture at 2 pixels a unit, the page 20 mm in from the top-left corner at
// 1.5 mm a unit (y up), its raster at 50 dpi.
struct Frame {
    pic::Space space;
    double x0, y0, scale, ySign;
    double penWidth;      // in the picture's units
    double imagePerUnit;  // image pixels per layout unit
    double imageX0, imageY0;

    pic::Point At(double x, double y) const { return {x0 + scale * x, ySign * (y0 + scale * y)}; }
    QPoint Pixel(double x, double y) const {
        return QPoint(static_cast<int>(std::lround(imageX0 + imagePerUnit * x)),
                      static_cast<int>(std::lround(imageY0 + imagePerUnit * y)));
    }
};

const Frame kWindow{pic::Space::Pixels, 0, 0, 2, 1, 0, 2, 0, 0};
const Frame kPage{pic::Space::Page001mm, 2000,           2000,          150, -1, 100,
                  1.5 * 50 / 25.4,       20 * 50 / 25.4, 20 * 50 / 25.4};

pic::Picture BuildPicture(const Frame& f) {
    pic::Picture p(f.space);
    auto pen = [&](uint32_t colour, pic::PenStyle style = pic::PenStyle::Solid) {
        p.SetPen(colour, f.penWidth, style);
    };
    auto two = [&](auto add, double x1, double y1, double x2, double y2) -> pic::Primitive& {
        const pic::Point a = f.At(x1, y1), b = f.At(x2, y2);
        return (p.*add)(a.x, a.y, b.x, b.y);
    };
    auto pts = [&](std::initializer_list<std::pair<double, double>> list) {
        std::vector<pic::Point> v;
        for (auto [x, y] : list) v.push_back(f.At(x, y));
        return v;
    };
    pic::Font font;
    font.face = "Courier New";
    font.height = 10 * f.scale;
    p.SetFont(font);
    pen(pic::kBlack);
    const pic::Point t = f.At(5, 3);
    p.Text(t.x, t.y, "Hello");
    const pic::Point o = f.At(80, 3);
    p.OpaqueText(o.x, o.y, "X", kGrey);

    pen(kRed);
    two(&pic::Picture::Line, 5, 20, 45, 20);
    // A clip that cuts the green line at x = 75; drawing is free again afterwards.
    const pic::Point c1 = f.At(55, 15), c2 = f.At(75, 25);
    p.Clip(c1.x, c1.y, c2.x, c2.y);
    pen(kGreen);
    two(&pic::Picture::Line, 55, 20, 95, 20);
    p.NoClip();

    pen(kBlue);
    p.Polyline(pts({{5, 30}, {25, 30}, {25, 45}}));
    pen(pic::kBlack);
    p.SetFill(kYellow);
    p.Polygon(pts({{35, 30}, {50, 30}, {50, 45}, {35, 45}}));
    p.NoFill();
    pen(kMagenta);
    p.Polygon(pts({{60, 30}, {75, 30}, {75, 45}, {60, 45}}));
    pen(kCyan);
    two(&pic::Picture::Rect, 80, 30, 95, 45);
    pen(pic::kBlack);
    p.SetFill(kDarkGreen);
    two(&pic::Picture::Rect, 5, 52, 20, 67);
    p.NoFill();
    pen(kRed);
    two(&pic::Picture::Ellipse, 28, 52, 43, 67);
    // A quarter arc from 0° counterclockwise to 90° as seen on the output, and one of span 0.
    const pic::Point a1 = f.At(50, 52), a2 = f.At(66, 68);
    pen(kBlue);
    p.Arc(a1.x, a1.y, a2.x, a2.y, 0, 90);
    pen(kGreen);
    p.Arc(a1.x, a1.y, a2.x, a2.y, 200, 0);
    pen(pic::kBlack, pic::PenStyle::Dash);
    two(&pic::Picture::Line, 72, 55, 97, 55);
    pen(pic::kBlack, pic::PenStyle::Dot);
    two(&pic::Picture::Line, 72, 63, 97, 63);
    return p;
}

// Colour classes, so that the antialiased raster of the page can be probed as the window image.
bool Looks(QColor c, uint32_t want) {
    const QColor w = ToQColor(want);
    auto close = [](int a, int b) { return std::abs(a - b) < 45; };
    return close(c.red(), w.red()) && close(c.green(), w.green()) && close(c.blue(), w.blue());
}

bool Near(const QImage& img, QPoint at, uint32_t colour, int r) {
    for (int dy = -r; dy <= r; ++dy)
        for (int dx = -r; dx <= r; ++dx) {
            const QPoint q = at + QPoint(dx, dy);
            if (img.rect().contains(q) && Looks(img.pixelColor(q), colour)) return true;
        }
    return false;
}

bool Dark(QColor c) { return qGray(c.rgb()) < 128; }

// The share of dark pixels along the row y between x0 and x1 (the darkest of the rows y-1..y+1).
double DarkShare(const QImage& img, int y, int x0, int x1) {
    double best = 0;
    for (int yy = y - 1; yy <= y + 1; ++yy) {
        int n = 0;
        for (int x = x0; x <= x1; ++x) n += Dark(img.pixelColor(x, yy));
        best = std::max(best, static_cast<double>(n) / (x1 - x0 + 1));
    }
    return best;
}

// Probes of one rendering. r is the search radius for lines (0 for the window, whose lines are
// exactly one pixel; more for the rasterised page).
void CheckImage(const QImage& img, const Frame& f, int r) {
    auto at = [&](double x, double y) { return f.Pixel(x, y); };
    auto on = [&](double x, double y, uint32_t c) {
        QVERIFY2(Near(img, at(x, y), c, r),
                 qPrintable(QString("colour %1 at %2,%3").arg(c, 6, 16, QChar('0')).arg(x).arg(y)));
    };
    auto off = [&](double x, double y, uint32_t c) {
        QVERIFY2(
            !Near(img, at(x, y), c, r),
            qPrintable(QString("no colour %1 at %2,%3").arg(c, 6, 16, QChar('0')).arg(x).arg(y)));
    };
    auto white = [&](double x, double y) {
        QVERIFY2(Looks(img.pixelColor(at(x, y)), pic::kWhite),
                 qPrintable(QString("white at %1,%2").arg(x).arg(y)));
    };

    // Text: ink inside its cell (5 characters of a 10-unit face from (5, 3)), none above its top.
    int ink = 0;
    const QPoint c0 = at(5, 3), c1 = at(45, 13);
    for (int y = c0.y(); y <= c1.y(); ++y)
        for (int x = c0.x(); x <= c1.x(); ++x) ink += Dark(img.pixelColor(x, y));
    QVERIFY2(ink > 10, qPrintable(QString("ink %1").arg(ink)));
    const QPoint above = at(0, 0);
    for (int y = above.y(); y < c0.y() - 1; ++y)
        for (int x = c0.x(); x <= c1.x(); ++x)
            QVERIFY2(!Dark(img.pixelColor(x, y)),
                     qPrintable(QString("ink above at %1,%2").arg(x).arg(y)));
    // The opaque text's cell is filled with its background.
    on(80.5, 3.5, kGrey);

    on(25, 20, kRed);
    on(65, 20, kGreen);   // inside the clip
    off(85, 20, kGreen);  // cut by it
    on(15, 30, kBlue);
    on(25, 38, kBlue);
    white(15, 38);  // a polyline is not closed
    on(42.5, 37.5, kYellow);
    on(42.5, 30, pic::kBlack);
    on(67.5, 30, kMagenta);
    on(60, 37.5, kMagenta);  // closed back to its first point
    white(67.5, 37.5);
    on(87.5, 30, kCyan);
    on(95, 37.5, kCyan);
    white(87.5, 37.5);
    on(12.5, 59.5, kDarkGreen);
    on(5, 59.5, pic::kBlack);
    on(28, 59.5, kRed);
    on(35.5, 52, kRed);
    white(35.5, 59.5);
    // The arc about (58, 60), radius 8: at 45° (upper right on the output), not at -45° or 135°.
    const double d = 8 / std::sqrt(2.0);
    on(58 + d, 60 - d, kBlue);
    off(58 + d, 60 + d, kBlue);
    off(58 - d, 60 - d, kBlue);
    off(58 - 8 * std::cos(20 * M_PI / 180), 60 + 8 * std::sin(20 * M_PI / 180), kGreen);
    for (double a = 0; a < 360; a += 15)
        off(58 + 8 * std::cos(a * M_PI / 180), 60 - 8 * std::sin(a * M_PI / 180), kGreen);

    // Dashes leave short gaps, dots leave long ones.
    const QPoint l0 = at(73, 55), l1 = at(96, 55);
    const double dash = DarkShare(img, l0.y(), l0.x(), l1.x());
    const QPoint m0 = at(73, 63), m1 = at(96, 63);
    const double dot = DarkShare(img, m0.y(), m0.x(), m1.x());
    QVERIFY2(dash > 0.5 && dash < 0.85, qPrintable(QString("dash %1").arg(dash)));
    QVERIFY2(dot > 0.15 && dot < 0.5, qPrintable(QString("dot %1").arg(dot)));
}

QString Tool(const char* name) {
    const QString path = QStandardPaths::findExecutable(QString::fromLatin1(name));
    if (path.isEmpty()) qWarning("%s (poppler-utils) is not installed", name);
    return path;
}

// Runs a program with its argument vector; its standard output, or a null array on failure.
QByteArray Run(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return QByteArray();
    QByteArray out = p.readAllStandardOutput();
    return out.isNull() ? QByteArray("") : out;
}

}  // namespace

class PictureRenderTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { InstallFontSubstitutions(); }

    void windowImage() {
        const pic::Picture picture = BuildPicture(kWindow);
        QImage img(200, 150, QImage::Format_RGB32);
        img.fill(Qt::white);
        {
            QPainter p(&img);
            RenderPicture(p, picture);
            // The renderer leaves the painter as it found it.
            QCOMPARE(p.hasClipping(), false);
            QCOMPARE(p.brush().style(), Qt::NoBrush);
        }
        QVERIFY(img.save(QString::fromStdString(TmpDir() + "window.png")));
        CheckImage(img, kWindow, 0);
        // Window lines are exactly one pixel wide and not antialiased.
        QCOMPARE(img.pixelColor(50, 40), ToQColor(kRed));
        QCOMPARE(img.pixelColor(50, 39), QColor(Qt::white));
        QCOMPARE(img.pixelColor(50, 41), QColor(Qt::white));
    }

    void picturesStayInsideTheCallersClip() {
        // The caller limits drawing to x < 100; the picture's own clips narrow that further
        // and its NoClip gives back the caller's limit, never the whole image.
        pic::Picture p;
        p.SetPen(kRed);
        p.Clip(20, 0, 150, 50);
        p.Line(0, 10, 200, 10);
        p.NoClip();
        p.Line(0, 30, 200, 30);
        QImage img(200, 50, QImage::Format_RGB32);
        img.fill(Qt::white);
        QPainter painter(&img);
        painter.setClipRect(QRect(0, 0, 100, 50));
        RenderPicture(painter, p);
        QVERIFY(painter.hasClipping());
        QCOMPARE(painter.clipBoundingRect(), QRectF(0, 0, 100, 50));
        painter.end();
        QCOMPARE(img.pixelColor(10, 10), QColor(Qt::white));  // the picture's clip
        QCOMPARE(img.pixelColor(50, 10), ToQColor(kRed));
        QCOMPARE(img.pixelColor(120, 10), QColor(Qt::white));  // the caller's clip
        QCOMPARE(img.pixelColor(10, 30), ToQColor(kRed));
        QCOMPARE(img.pixelColor(99, 30), ToQColor(kRed));
        QCOMPARE(img.pixelColor(120, 30), QColor(Qt::white));
    }

    // Texts drawn from a window's kept layouts light the same pixels as texts laid out afresh,
    // paint after paint, whatever changed between the paints; a layout no paint used goes.
    void keptTextLayoutsDrawTheSamePixels() {
        struct Paint {
            const char* rows[3];
            uint32_t colour;
            double height;
        };
        const Paint paints[] = {
            {{" 1 :    123.45 V", " 2 : ---", "Cursor1 from Cursor0 :   12.5msec"},
             pic::kBlack,
             13},
            {{" 1 :    123.46 V", " 2 : ---", "Cursor1 from Cursor0 :   12.5msec"},
             pic::kBlack,
             13},
            {{" 1 :    123.46 V", " 2 :   1.00 kA", "  *  "}, kRed, 13},         // another colour
            {{" 1 :    123.46 V", " 2 :   1.00 kA", "  *  "}, pic::kBlack, 16},  // another height
            {{"\x83\x65\x83\x58\x83\x67", " 2 : ---", ""}, pic::kBlack, 13},     // CP932 text
        };
        TextLayouts layouts;
        for (const Paint& paint : paints) {
            pic::Picture picture;
            pic::Font font;
            font.height = paint.height;
            font.fixedPitch = true;
            picture.SetFont(font);
            picture.SetPen(paint.colour);
            for (int i = 0; i < 3; ++i) picture.Text(8, 4.0 + 20 * i, paint.rows[i]);
            // Texts the layouts leave to the plain path, and a clip that cuts a kept one.
            picture.Text(190, 64, "right", pic::Align::Right);
            picture.OpaqueText(8, 84, "opaque", pic::kWhite);
            picture.RotatedText(150, 100, "up", 90);
            picture.Clip(0, 0, 60, 150);
            picture.Text(30, 104, "clipped text");
            picture.NoClip();
            QImage fresh(200, 150, QImage::Format_RGB32), kept(200, 150, QImage::Format_RGB32);
            fresh.fill(QColor(0xC0, 0xC0, 0xC0));
            kept.fill(QColor(0xC0, 0xC0, 0xC0));
            {
                QPainter p(&fresh);
                RenderPicture(p, picture);
            }
            {
                QPainter p(&kept);
                RenderPicture(p, picture, layouts);
            }
            QCOMPARE(kept, fresh);
            // The left-aligned plain texts are kept (an empty one too); no other.
            QCOMPARE(layouts.Size(), size_t{4});
        }
    }

    // A UTF-8 text draws as the same characters in code page 932 do, kept layouts or not; the
    // same bytes in the two encodings are two texts.
    void utf8TextsDrawAsTheirCharacters() {
        const auto draw = [](bool utf8, const std::string& bytes, TextLayouts* layouts) {
            pic::Picture picture;
            pic::Font font;
            font.height = 16;
            picture.SetFont(font);
            if (utf8)
                picture.Utf8Text(4, 4, bytes);
            else
                picture.Text(4, 4, bytes);
            QImage img(160, 30, QImage::Format_RGB32);
            img.fill(Qt::white);
            QPainter p(&img);
            if (layouts)
                RenderPicture(p, picture, *layouts);
            else
                RenderPicture(p, picture);
            return img;
        };
        const std::string jp = "日本語 ｱ";
        QCOMPARE(draw(true, jp, nullptr), draw(false, Utf8ToCp932(jp), nullptr));
        TextLayouts layouts, others;
        QCOMPARE(draw(true, jp, &layouts), draw(false, Utf8ToCp932(jp), &others));
        // "\x93\xfa" is 日 in code page 932 and no character in UTF-8.
        QVERIFY(draw(true, "\x93\xfa", &layouts) != draw(false, "\x93\xfa", &layouts));
        QVERIFY(draw(true, "220kV线路", nullptr) != draw(true, "220kV", nullptr));
    }

    // A kept picture repaints the changed items only: the region it answers covers every pixel
    // that differs between the two pictures, painting the new picture within that region over
    // the old pixels gives the whole repaint's pixels, and an unchanged picture asks for nothing.
    // Items that no longer pair up, or a changed clip, repaint the whole window.
    void keptPictureRepaintsWhatChanged() {
        using Edit = std::function<void(pic::Picture&)>;
        const auto base = [](pic::Picture& p) {
            pic::Font font;
            font.fixedPitch = true;
            p.SetFont(font);
            p.SetPen(pic::kBlack);
            p.Text(8, 4, " 1 :    123.45 V");
            p.Text(8, 24, " 2 : ---");
            p.Text(100, 44, "centre", pic::Align::Center);
            p.Rect(10, 70, 60, 90);
            p.Clip(0, 100, 200, 150);
            p.Text(8, 104, "clipped");
            p.NoClip();
        };
        struct Case {
            const char* name;
            Edit edit;      // on the second picture, after the base
            bool whole;     // the whole window is asked for
            bool nothing;   // no region at all
            QPoint outside = QPoint(-1, -1);  // a pixel the region leaves out
        };
        const Case cases[] = {
            {"unchanged", [](pic::Picture&) {}, false, true},
            // The characters that changed, not the text's start.
            {"last digit", [](pic::Picture& p) { p.items()[0].text = " 1 :    123.47 V"; }, false,
             false, QPoint(12, 10)},
            {"text shorter", [](pic::Picture& p) { p.items()[0].text = " 1 : --"; }, false, false},
            {"text longer",
             [](pic::Picture& p) { p.items()[1].text = " 2 :   1234.00 kA"; }, false, false},
            {"colour", [](pic::Picture& p) { p.items()[0].pen.colour = kRed; }, false, false},
            {"centred text", [](pic::Picture& p) { p.items()[2].text = "c"; }, false, false},
            {"rect moved", [](pic::Picture& p) { p.items()[3].pts[1] = {90, 95}; }, false, false},
            {"text in a clip", [](pic::Picture& p) { p.items()[5].text = "x"; }, false, false},
            {"clip changed", [](pic::Picture& p) { p.items()[4].pts[0] = {0, 110}; }, true, false},
            {"item added", [](pic::Picture& p) { p.Text(8, 60, "more"); }, true, false},
        };
        const QColor background(0xC0, 0xC0, 0xC0);
        const QRect whole(0, 0, 200, 150);
        for (const Case& c : cases) {
            pic::Picture first, second;
            base(first);
            base(second);
            c.edit(second);
            QImage shown(whole.size(), QImage::Format_RGB32), expected = shown;
            shown.fill(background);
            expected.fill(background);
            KeptPicture kept;
            QCOMPARE(kept.Take(first, whole), QRegion(whole));
            {
                QPainter p(&shown);
                kept.Paint(p, whole);
            }
            const QRegion region = kept.Take(second, whole);
            QVERIFY2(region.isEmpty() == c.nothing, c.name);
            QVERIFY2((region == QRegion(whole)) == c.whole, c.name);
            QVERIFY2(!region.contains(c.outside), c.name);
            {
                QPainter p(&shown);
                for (const QRect& r : region) p.fillRect(r, background);
                kept.Paint(p, region);
            }
            {
                QPainter p(&expected);
                RenderPicture(p, second);
            }
            QVERIFY2(shown == expected, c.name);
        }
    }

    // A window stepped through values repaints only what changed at each step, and its pixels
    // are a whole repaint's at every step: rows of the measurement windows in their face, texts
    // that grow, shrink and move their characters, and a face that kerns.
    void keptPictureStepsThroughValues() {
        const char* const kGothic = "\x82\x6c\x82\x72 \x83\x53\x83\x56\x83\x62\x83\x4e";
        struct Row {
            const char* face;
            const char* steps[4];
        };
        const Row rows[] = {
            {kGothic, {"  5 :    78.86A       5.7%    3.8%", "  5 :    78.91A       5.6%    3.8%",
                       "  5 : ----------", "  5 :   108.01A     105.7%   13.8%"}},
            {kGothic, {"  5 : 286.07\x81\x8b", "  5 : 286.11\x81\x8b", "  5 :  86.11\x81\x8b",
                       "  5 : 286.11\x81\x8b"}},
            {kGothic, {"\x93\x64  :  6900.8ms ,  345.0\xbb\xb2\xb8\xd9",
                       "\x93\x64  :  6901.0ms ,  345.1\xbb\xb2\xb8\xd9",
                       "\x93\x64  :  6901.0ms", "\x93\x64  :  6901.2ms ,  345.1\xbb\xb2\xb8\xd9"}},
            // Full-width letters move the characters after them.
            {kGothic, {"Wide: iii 12", "Wide: \x82\x76\x82\x76 12", "Wide: i\x82\x76i 13",
                       "Wide: 12"}},
            {"Liberation Sans", {"AVAVA 1", "AVAVA 2", "VAT 2", "office 2"}},
        };
        const QColor background(0xC0, 0xC0, 0xC0);
        const QRect whole(0, 0, 320, 130);
        KeptPicture kept;
        QImage shown(whole.size(), QImage::Format_RGB32);
        shown.fill(background);
        for (int step = 0; step < 4; ++step) {
            pic::Picture picture;
            picture.SetPen(pic::kBlack);
            for (size_t r = 0; r < std::size(rows); ++r) {
                pic::Font font;
                font.face = rows[r].face;
                font.fixedPitch = true;
                picture.SetFont(font);
                picture.Text(8, 4 + 20 * static_cast<double>(r), rows[r].steps[step]);
            }
            const QRegion region = kept.Take(picture, whole);
            {
                QPainter p(&shown);
                for (const QRect& rect : region) p.fillRect(rect, background);
                kept.Paint(p, region);
            }
            QImage expected(whole.size(), QImage::Format_RGB32);
            expected.fill(background);
            {
                QPainter p(&expected);
                RenderPicture(p, picture);
            }
            QVERIFY2(shown == expected, QByteArray::number(step).constData());
        }
    }

    // A text drawn from its characters' glyphs lights drawText's very pixels and measures its
    // advance; a text whose face kerns its letters, or with a control character, is left to be
    // shaped whole.
    void charGlyphsDrawAsDrawTextDoes() {
        struct Case {
            const char* face;
            const char* cp932;
            double x, y;  // the left end of the baseline
            bool drawn;
        };
        const char* const kGothic = "\x82\x6c\x82\x72 \x83\x53\x83\x56\x83\x62\x83\x4e";
        const Case cases[] = {
            {"Courier New", " 1 :    123.45 V", 8, 20, true},
            {"Courier New", "Cursor1 from Cursor0 :   12.5msec", 8.5, 20.25, true},
            {kGothic, "  5 :    78.86A       5.7%    3.8%  398.1%", 8, 20, true},
            {kGothic, "  5 : 286.07\x81\x8b", 8, 20, true},                   // degree sign
            {kGothic, "\x93\x64\x88\xb3  :  6900.8ms ,  345.0\xbb\xb2\xb8\xd9", 3, 17, true},
            {kGothic, "\x90\xe6\x93\xaa\x81\x60\xb6\xb0\xbf\xd9\x31:", 8, 20, true},
            {"Liberation Sans", "AVAVA Ta office", 8, 20, false},  // a face that kerns
            {"Courier New", "tab\there", 8, 20, false},
            {"Courier New", "", 8, 20, true},
        };
        for (const Case& c : cases) {
            pic::Font f;
            f.face = c.face;
            f.fixedPitch = true;
            const QString text = FromCp932(c.cp932);
            QImage shaped(420, 30, QImage::Format_RGB32), glyphs = shaped;
            shaped.fill(QColor(0xC0, 0xC0, 0xC0));
            glyphs.fill(QColor(0xC0, 0xC0, 0xC0));
            double advance = 0;
            {
                QPainter p(&shaped);
                p.setFont(ToQFont(f, 13));
                p.drawText(QPointF(c.x, c.y), text);
                advance = QFontMetricsF(p.font(), p.device()).horizontalAdvance(text);
            }
            bool drawn = false, measured = false;
            double width = -1;
            {
                QPainter p(&glyphs);
                p.setFont(ToQFont(f, 13));
                CharGlyphs chars(p.font());
                drawn = chars.Draw(p, QPointF(c.x, c.y), text);
                measured = chars.Width(text, width);
            }
            QVERIFY2(drawn == c.drawn, c.cp932);
            QVERIFY2(measured == c.drawn, c.cp932);
            if (!drawn) continue;
            QVERIFY2(glyphs == shaped, c.cp932);
            QVERIFY2(width == advance, c.cp932);
        }
    }

    // The glyphs that may start a lookup are those of the features shaping applies (a ligature
    // here), not of the features it leaves off (vertical forms); a table cut short or with a
    // lookup of no known type is refused.
    void lookupStartsOfAFaceTable() {
        // A GSUB table: the features "liga" (lookup 0, ligatures starting at glyphs 5 and 7) and
        // a second one (lookup 1, single substitutions of glyphs 10-12).
        const auto table = [](const char* secondTag, int firstType) {
            const std::vector<int> words = {
                1, 0, 10, 12, 38,           // header: version 1.0, script, feature, lookup lists
                0,                          // script list: none
                2,                          // feature list at 12: two features
                0x6C69, 0x6761, 14,         // "liga" at 26
                -1, 20,                     // the second tag (four bytes), at 32
                0, 1, 0,                    // liga: lookup 0
                0, 1, 1,                    // second: lookup 1
                2, 6, 28,                   // lookup list at 38: lookups at 44 and 66
                firstType, 0, 1, 8,         // lookup 0, its subtable at 52
                1, 6, 0,                    // ligature substitution, coverage at 58
                1, 2, 5, 7,                 // coverage: glyphs 5 and 7
                1, 0, 1, 8,                 // lookup 1, its subtable at 74
                1, 6, 0,                    // single substitution, coverage at 80
                2, 1, 10, 12, 0,            // coverage: glyphs 10-12
            };
            QByteArray t;
            for (size_t i = 0; i < words.size(); ++i) {
                if (words[i] < 0) {
                    t.append(secondTag, 4);
                    continue;
                }
                t.append(static_cast<char>(words[i] >> 8)).append(static_cast<char>(words[i]));
            }
            return t;
        };
        struct Case {
            const char* name;
            QByteArray table;
            bool read;
            std::vector<int> starts;
        };
        const Case cases[] = {
            {"vertical forms left off", table("vert", 4), true, {5, 7}},
            {"composition applied", table("ccmp", 4), true, {5, 7, 10, 11, 12}},
            {"cut short", table("vert", 4).left(62), false, {}},
            {"unknown lookup type", table("vert", 12), false, {}},
        };
        for (const Case& c : cases) {
            std::vector<bool> starts;
            QVERIFY2(detail::LookupStarts(c.table, false, starts) == c.read, c.name);
            if (!c.read) continue;
            std::vector<int> set;
            for (size_t g = 0; g < starts.size(); ++g)
                if (starts[g]) set.push_back(static_cast<int>(g));
            QVERIFY2(set == c.starts, c.name);
        }
    }

    void pdfPage() {
        const QString pdftotext = Tool("pdftotext"), pdftoppm = Tool("pdftoppm");
        QVERIFY2(!pdftotext.isEmpty() && !pdftoppm.isEmpty(), "poppler-utils is needed");
        const std::string pdf = TmpDir() + "page.pdf";
        std::remove(pdf.c_str());
        setenv("ONDRA_PRINT_PDF", pdf.c_str(), 1);
        {
            PrintJob job(QStringLiteral("picture"));
            QVERIFY(job.Begin());
            MappedPainter page(job.Painter(), job.DpiX(), job.DpiY(), 0.01);
            RenderPicture(page, BuildPicture(kPage));
            QVERIFY(job.End());
        }
        unsetenv("ONDRA_PRINT_PDF");
        const QString file = QString::fromStdString(pdf);
        const QByteArray text = Run(pdftotext, {file, QStringLiteral("-")});
        QVERIFY2(text.contains("Hello"), text.constData());
        const QString prefix = QString::fromStdString(TmpDir() + "page");
        QFile::remove(prefix + "-1.png");
        QVERIFY(!Run(pdftoppm, {QStringLiteral("-r"), QStringLiteral("50"), QStringLiteral("-png"),
                                file, prefix})
                     .isNull());
        QImage img(prefix + "-1.png");
        QVERIFY(!img.isNull());
        // A4 at 50 dpi.
        QVERIFY(std::abs(img.width() - 413) <= 1);
        QVERIFY(std::abs(img.height() - 585) <= 1);
        CheckImage(img.convertToFormat(QImage::Format_RGB32), kPage, 1);
    }
};

QTEST_MAIN(PictureRenderTest)
#include "picture_test.moc"
