// The settings library's windows on the offscreen platform: the relay figures drawn by the one
// picture renderer, the relay page's preview, the element and relay sheet, its exports and the
// library state.
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QtTest>

#include <cstdlib>
#include <memory>

#include "tests/support/PixelChecks.h"
#include "ElemConf/ElemConfApi.h"
#include "ElemConf/YousoSheet.h"
#include "ElemConf/core/RelayGeometry.h"
#include "platform/qt/Fonts.h"
#include "platform/qt/PictureRender.h"
#include "tests/support/ScratchDir.h"

using namespace elemconf;

namespace {

// One directory per test process, holding both the registry files and the PNG images saved for
// inspection.
QString TmpDir() {
    return QString::fromStdString(testsupport::ProcessDir("elemconf_sheet").string());
}

// Points the registry store at a fresh file holding the given feature flags.
void UseRegistry(const QString& name, const QList<QPair<QString, QString>>& values) {
    // One file per name, so each test's flags are kept apart from the files written by earlier
    // tests.
    const QString path = TmpDir() + "/" + name + ".reg";
    QFile f(path);
    // QVERIFY returns from this helper only; on failure the environment variable below is left as
    // it was.
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // A header and one key in .reg text form; an empty value list writes just these lines, meaning
    // no flags are set.
    QByteArray text =
        "Windows Registry Editor Version 5.00\n\n"
        "[HKEY_CURRENT_USER\\Software\\VB and VBA Program Settings\\Flag\\Ondra]\n";
    // Each flag is written as "name"="value" under that key.
    for (const auto& v : values)
        text += "\"" + v.first.toUtf8() + "\"=\"" + v.second.toUtf8() + "\"\n";
    f.write(text);
    f.close();
    // The library reads its flags from this file, so anything that reads them later sees these
    // values, for example a CDcPage being constructed.
    qputenv("ONDRA_REGISTRY", path.toLocal8Bit());
}

// A full relay table with every slot cleared; Put fills only registration 0.
struct Regs {
    RelayElementRecord r[kRelayRegistrations][kRelaysPerRegistration];
    Regs() {
        for (auto& reg : r)
            for (auto& s : reg) ClearRelaySlot(s);
    }
    void Put(int s, int t, int c) {
        // Builds slot s as a new relay of type t from the built-in catalogue, then replaces its
        // colour with c.
        MakeNewRelay(BuiltInCatalogue(), t, r[0][s]);
        r[0][s].color = static_cast<uint8_t>(c);
    }
};

// The white background lets the checks detect drawing as any pixel that is not white.
QImage Render(const pic::Picture& picture, int w = 300, int h = 200) {
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    platform::RenderPicture(p, picture);
    return img;
}

using testsupport::ColourNear;

}  // namespace

class ElemConfWindows : public QObject {
    Q_OBJECT
private slots:
    // Installed once for the whole run, so that text measurements and label ink match across the
    // tests.
    void initTestCase() { platform::InstallFontSubstitutions(); }

    // Runs before each test and resets the page mask, the print mode and the flags, so no test
    // depends on the one before it.
    void init() {
        ElemConfState().pageMask = 0;
        ElemConfState().printMode = 0;
        UseRegistry("elemconf_empty", {});
    }

    void renderMhoCircleInTheRelayColour() {
        Regs regs;
        regs.Put(0, 3, 1);  // SM 30 ∠75°: box 123..197 x 27..101, centre (160, 64), radius 37
        // Draws registration 0 with slot 0 selected into a 300 x 200 rectangle.
        const QImage img = Render(DrawRelayCharacteristic({0, 0, 300, 200}, 0, 0, regs.r));
        const QColor red(191, 0, 0);
        QVERIFY(ColourNear(img, 197, 64, red));
        QVERIFY(ColourNear(img, 160, 27, red));
        QVERIFY(ColourNear(img, 123, 64, red));
        // The circle's centre stays white.
        QCOMPARE(img.pixelColor(160, 64), QColor(Qt::white));  // not filled
        // The axes in the look's pen.
        QCOMPARE(img.pixelColor(10, 100), QColor(Qt::black));
        QCOMPARE(img.pixelColor(150, 190), QColor(Qt::black));
        // The label "Theta1" hangs below its top at (166, 82).
        bool inked = false;
        // Searches a band 16 rows tall and up to x = 200 for any black pixel from the label.
        for (int y = 82; y < 98 && !inked; ++y)
            for (int x = 166; x < 200; ++x)
                if (img.pixelColor(x, y) == QColor(Qt::black)) inked = true;
        QVERIFY(inked);
    }

    void renderArcsCounterclockwise() {
        // Through the figure conversion: a quarter arc about the centre of a 200 x 200 box,
        // radius 50 pixels (plot range 75, k = 1), from 0° to 90°.
        PlaneFigure fig;
        fig.Arc({0, 0}, 50, 0, 90);  // upper right quarter on the screen
        // Box centre (100, 100); with k = 1, radius 50 stays 50 pixels.
        const PixelTransform t = TransformOf(MakePlotContext({0, 0, 200, 200}, 75));
        pic::Picture arc;
        QVERIFY(AppendFigure(fig, t, CreateRelayPen(4), PreviewLook{}, arc));
        const QImage img = Render(arc);
        const QColor blue(0, 0, 191);
        // At 45°, 50·cos 45° ≈ 35, so the arc passes near (135, 65); screen y grows downward.
        QVERIFY(ColourNear(img, 100 + 35, 100 - 35, blue));      // 45°
        QVERIFY(!ColourNear(img, 100 + 35, 100 + 35, blue, 3));  // -45° stays white
        QVERIFY(!ColourNear(img, 100 - 35, 100 - 35, blue, 3));  // 135° stays white
        // Start 0° and end 360° give the same point on the circle.
        fig.prims[0].endDeg = 360;  // start and end coincide: a zero span draws nothing
        pic::Picture none;
        QVERIFY(AppendFigure(fig, t, CreateRelayPen(4), PreviewLook{}, none));
        // The primitive is still added, with a span of 0.
        QCOMPARE(none.items().at(0).spanDeg, 0.0);
        QVERIFY(!ColourNear(Render(none), 100 + 35, 100 - 35, blue, 5));
    }

    void renderTextByItsTop() {
        PlaneFigure fig;
        fig.Text(20, 40, "Theta1");
        const PreviewLook look;
        pic::Picture t;
        QVERIFY(AppendFigure(fig, TransformOf(MakePlotContext({0, 0, 300, 200}, 1)),
                             CreateRelayPen(1), look, t));
        const QImage img = Render(t);
        int top = -1;
        // Finds the first row holding any ink.
        for (int y = 0; y < img.height() && top < 0; ++y)
            for (int x = 0; x < img.width(); ++x)
                if (img.pixelColor(x, y) != QColor(Qt::white)) {
                    top = y;
                    break;
                }
        // The text is placed by its top at y = 40, so its first inked row falls within one line
        // height of the font below that point.
        QVERIFY(top >= 40);
        QVERIFY(top < 40 + QFontMetrics(platform::ToQFont(look.font, look.font.height)).height());
    }

    void renderSeveralRegistrations() {
        // Renders kept for a look: a mixed registration, a double quadrilateral with a capsule,
        // and the separate blinder.
        struct Shot {
            const char* name;
            std::vector<std::pair<int, int>> relays;  // type, colour
            int selected;
        };
        const Shot shots[] = {
            {"elemconf_reg_distance", {{0, 1}, {3, 2}, {11, 4}, {14, 5}}, 0},
            {"elemconf_reg_quad", {{23, 1}, {28, 2}, {30, 4}, {43, 6}}, 0},
            {"elemconf_reg_capsule", {{21, 2}, {32, 4}, {37, 1}}, 0},
            {"elemconf_reg_curves", {{45, 1}, {48, 4}}, 0},
            {"elemconf_reg_blinder", {{67, 1}}, 0},
            {"elemconf_reg_mho_s1", {{2, 4}}, 0},
        };
        // Each shot starts from a cleared table; its relays go into slots 0, 1, 2… in order.
        for (const Shot& s : shots) {
            Regs regs;
            for (size_t i = 0; i < s.relays.size(); ++i)
                regs.Put(static_cast<int>(i), s.relays[i].first, s.relays[i].second);
            const QImage img =
                Render(DrawRelayCharacteristic({0, 0, 400, 300}, 0, s.selected, regs.r), 400, 300);
            int coloured = 0;
            for (int y = 0; y < img.height(); ++y)
                for (int x = 0; x < img.width(); ++x) {
                    const QColor c = img.pixelColor(x, y);
                    // Counts pixels that are neither the white background nor the black axes and
                    // labels, which leaves only relay colours.
                    if (c != QColor(Qt::white) && c != QColor(Qt::black)) ++coloured;
                }
            // More than 50 such pixels shows that a relay figure was drawn; the shot's name labels
            // any failure.
            QVERIFY2(coloured > 50, s.name);
            QVERIFY(img.save(TmpDir() + "/" + s.name + ".png"));
        }
    }

    void relayPagePreviewDrawsTheRegistration() {
        // A type 3 relay in red, selected: its mho circle in the frame, drawn by the page.
        GetYousoInstRy();
        CYousoSheet sheet("Relay");
        CRyPage& page = sheet.m_ryPage;
        for (auto& reg : page.data.relays)
            for (auto& slot : reg) ClearRelaySlot(slot);
        // The relay goes into registration 1, slot 0, and that registration is made the shown one.
        MakeNewRelay(BuiltInCatalogue(), 3, page.data.relays[1][0]);
        page.data.relays[1][0].color = 1;
        page.data.registration = 1;
        sheet.show();
        // The preview rectangle has its real size only after the window is exposed.
        QVERIFY(QTest::qWaitForWindowExposed(&sheet));
        const QRect r = page.previewRect();
        QVERIFY(r.width() >= 300 && r.height() >= 200);
        // The circle's box as the figure gives it for this rectangle.
        const Rect rect{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
        // The same figure built independently for this rectangle gives the circle's box in page
        // coordinates, to compare with the page's own drawing.
        const pic::Picture fig = DrawRelayCharacteristic(rect, 1, 0, page.data.relays);
        QCOMPARE(fig.size(), 12u);  // clip, axes, circle, diameter, angle arc, label, clip's end
        // Item 7 is checked to be an ellipse before its corners are used.
        const pic::Primitive& circle = fig.items()[7];
        QCOMPARE(circle.kind, pic::Kind::Ellipse);
        // pts[0] and pts[1] are opposite corners of the ellipse's bounding box.
        const int left = int(circle.pts[0].x), top = int(circle.pts[0].y);
        const int right = int(circle.pts[1].x), bottom = int(circle.pts[1].y);
        const int midX = (left + right) / 2, midY = (top + bottom) / 2;
        QImage img = page.grab().toImage().convertToFormat(QImage::Format_RGB32);
        QVERIFY(img.save(TmpDir() + "/elemconf_relay_page.png"));  // kept for a look
        const QColor red(191, 0, 0), blue(0, 0, 191);
        QVERIFY(ColourNear(img, left, midY, red));
        QVERIFY(ColourNear(img, right, midY, red));
        QVERIFY(ColourNear(img, midX, top, red));
        // Halfway between the centre and the right edge lies inside the circle.
        QCOMPARE(img.pixelColor(midX + (right - midX) / 2, midY),
                 QColor(Qt::white));  // filled white
        // The horizontal axis across the frame in the look's black pen.
        const int cy = (rect.top + rect.bottom) / 2;
        QCOMPARE(img.pixelColor(r.left() + 5, cy), QColor(Qt::black));
        // A new colour changes only the pen: the same pixels turn blue.
        page.data.relays[1][0].color = 4;
        img = page.grab().toImage().convertToFormat(QImage::Format_RGB32);
        QVERIFY(ColourNear(img, left, midY, blue));
        QVERIFY(ColourNear(img, midX, top, blue));
        QVERIFY(!ColourNear(img, left, midY, red, 2));
        // Another registration shown: nothing but the white frame.
        page.data.registration = 2;
        img = page.grab().toImage().convertToFormat(QImage::Format_RGB32);
        QCOMPARE(img.pixelColor(r.left() + 5, cy), QColor(Qt::white));
        QVERIFY(!ColourNear(img, left, midY, blue, 2));
    }

    void relaySheetHasOnlyTheRelayPage() {
        GetYousoInstRy();
        CYousoSheet sheet("Relay");
        // GetYousoInstRy set the page mask to 4, which gives this sheet its single page.
        QCOMPARE(sheet.pageCount(), 1);
        QCOMPARE(sheet.tabs()->widget(0), static_cast<QWidget*>(&sheet.m_ryPage));
        QCOMPARE(sheet.tabs()->tabText(0), QString("RY Element"));
        QVERIFY(sheet.m_acPage.parent() == nullptr);  // pages not added stay parentless
        QVERIFY(sheet.m_dcPage.isHidden());
    }

    void elementSheetHasAcThenDc() {
        GetYousoInstAcDc();
        // The third argument is the start page; 1 selects the DC tab.
        CYousoSheet sheet("Element", nullptr, 1);
        QCOMPARE(sheet.pageCount(), 2);
        QCOMPARE(sheet.tabs()->widget(0), static_cast<QWidget*>(&sheet.m_acPage));
        QCOMPARE(sheet.tabs()->widget(1), static_cast<QWidget*>(&sheet.m_dcPage));
        QCOMPARE(sheet.tabs()->tabText(0), QString("AC Element"));
        QCOMPARE(sheet.tabs()->tabText(1), QString("DC Element"));
        QCOMPARE(sheet.tabs()->currentIndex(), 1);
    }

    void pagesPerMask() {
        GetYousoInst();
        // 7 is the AC/DC mask 3 combined with the relay mask 4 seen in exportsAndModuleHandle.
        QCOMPARE(ElemConfState().pageMask, 7u);
        CYousoSheet all("All", nullptr, 9);  // a start page past the end shows the last one
        QCOMPARE(all.pageCount(), 3);
        QCOMPARE(all.tabs()->currentIndex(), 2);
        ElemConfState().pageMask = 0;
        // With mask 0 the name form adds no page.
        CYousoSheet none("None");
        QCOMPARE(none.pageCount(), 0);
        CYousoSheet byId(200u);  // the caption-id form adds no page
        QCOMPARE(byId.pageCount(), 0);
    }

    void pagesInitialiseOnFirstShow() {
        // The variant is set to 0 first, so reading 2 later shows it came from this flag.
        UseRegistry("elemconf_variant", {{"Flag_Denryoku", "2"}});
        ElemConfState().utilityVariant = 0;
        GetYousoInst();
        CYousoSheet sheet("All");
        sheet.m_acPage.data.title = "Title \x93\xfa\x96\x7b";  // CP932 text
        sheet.m_ryPage.data.registration = 4;
        sheet.m_ryPage.data.title = "Relays";
        // Construction alone initialises no page.
        QVERIFY(!sheet.m_acPage.initialised());
        QVERIFY(!sheet.m_ryPage.initialised());
        sheet.show();
        QVERIFY(sheet.m_acPage.initialised());
        // The relay page is tab 2 and not yet current.
        QVERIFY(!sheet.m_ryPage.initialised());  // not shown yet
        auto* header = sheet.m_acPage.findChild<QLabel*>("1003");
        QVERIFY(header);
        QCOMPARE(header->text(), QString::fromUtf8("Title 日本"));
        // Registration 4 survives until the relay page initialises.
        QCOMPARE(sheet.m_ryPage.data.registration, 4);
        sheet.tabs()->setCurrentIndex(2);
        QVERIFY(sheet.m_ryPage.initialised());
        QCOMPARE(sheet.m_ryPage.data.registration, 0);  // 4 is out of range
        QCOMPARE(ElemConfState().utilityVariant, 2);
        QCOMPARE(sheet.m_ryPage.findChild<QLabel*>("1011")->text(), QString("Relays"));
        QVERIFY(sheet.m_dcPage.findChild<QLabel*>("1010"));
        QCOMPARE(RelayTypeName(sheet.m_ryPage.data.catalogue, 23).substr(0, 5),
                 std::string("44S-1"));
    }

    void dcChannelCountFromTheRegistry() {
        UseRegistry("elemconf_dc31", {{"Flag_DCDispCH", "31"}});
        // 31 falls back to 30, 32 is taken, and no flag gives 30; in the parser cases below,
        // leading spaces and trailing text are accepted, but a leading letter or 320 give 30.
        QCOMPARE(CDcPage().data.dcCount, 30);
        UseRegistry("elemconf_dc32", {{"Flag_DCDispCH", "32"}});
        QCOMPARE(CDcPage().data.dcCount, 32);
        UseRegistry("elemconf_dcnone", {});
        QCOMPARE(CDcPage().data.dcCount, 30);
        QCOMPARE(ParseDcChannelCount(" 32x"), 32);
        QCOMPARE(ParseDcChannelCount("x32"), 30);
        QCOMPARE(ParseDcChannelCount("320"), 30);
    }

    void okAndCancel() {
        // Buttons "1" and "2" are found by object name; the zero-delay timer clicks once exec's
        // event loop is running.
        for (const char* id : {"1", "2"}) {
            GetYousoInstRy();
            CYousoSheet sheet("Relay");
            auto* button = sheet.findChild<QPushButton*>(id);
            QVERIFY(button);
            QTimer::singleShot(0, button, [button] { QTest::mouseClick(button, Qt::LeftButton); });
            const int result = sheet.exec();
            QCOMPARE(result, QString(id) == "1" ? int(QDialog::Accepted) : int(QDialog::Rejected));
        }
    }

    void newSheetResetsPrintModeAndTakesReferences() {
        // A print mode left from before, which creating a sheet must reset.
        ElemConfState().printMode = 4;
        GetYousoInstRy();
        auto sheet = std::make_unique<CYousoSheet>("Relay");
        QCOMPARE(ElemConfState().printMode, 0);
        // The state keeps pointers into the newest sheet's page data, not copies of it.
        const SheetRefs& refs = ElemConfState().last;
        QCOMPARE(refs.relays, &sheet->m_ryPage.data.relays[0][0]);
        QCOMPARE(refs.ac, static_cast<const OscChannelRecord*>(sheet->m_acPage.data.channels));
        QCOMPARE(refs.dc, static_cast<const OscChannelRecord*>(sheet->m_dcPage.data.channels));
        QCOMPARE(refs.catalogue, &sheet->m_ryPage.data.catalogue);
        // Destroying an older sheet leaves the newer one's references; destroying the newest
        // drops them.
        auto older = std::make_unique<CYousoSheet>("Older");
        auto newest = std::make_unique<CYousoSheet>("Newest");
        // Destroying the older sheet leaves the state untouched.
        older.reset();
        QCOMPARE(ElemConfState().last.relays, &newest->m_ryPage.data.relays[0][0]);
        newest.reset();
        QVERIFY(ElemConfState().last.relays == nullptr);
        QVERIFY(ElemConfState().last.ac == nullptr);
        QVERIFY(ElemConfState().last.catalogue == nullptr);
    }

    void exportsAndModuleHandle() {
        ElemConfModule* a = GetYousoInstAcDc();
        // Each entry point replaces the mask instead of adding to it: AC/DC gives 3, relay gives
        // 4.
        QCOMPARE(ElemConfState().pageMask, 3u);
        ElemConfModule* b = GetYousoInstRy();
        QCOMPARE(ElemConfState().pageMask, 4u);
        QCOMPARE(a, b);
        QCOMPARE(a, ElemConfModuleHandle());
        {
            auto frame = std::make_unique<QWidget>();
            // PrintInit returns the window it stores.
            QCOMPARE(PrintInit(frame.get()), frame.get());
            QCOMPARE(PrintWindow(), frame.get());
        }
        // The frame was destroyed at the end of the block, and the stored window follows it to
        // null.
        QVERIFY(PrintWindow() == nullptr);  // the stored window went away
        QVERIFY(CurrentResourceModule() == nullptr);
        {
            // Scopes nest: each one sets the current module and restores the one before it when
            // destroyed.
            ResourceScope outer(a);
            QCOMPARE(CurrentResourceModule(), a);
            {
                ResourceScope inner(nullptr);
                QVERIFY(CurrentResourceModule() == nullptr);
            }
            QCOMPARE(CurrentResourceModule(), a);
        }
        QVERIFY(CurrentResourceModule() == nullptr);
    }
};

QTEST_MAIN(ElemConfWindows)
#include "SheetTest.moc"
