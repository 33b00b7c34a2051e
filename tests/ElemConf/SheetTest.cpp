// The settings library's windows on the offscreen platform: the renderer of the relay figures,
// the element and relay sheet, its exports and the library state.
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

#include "ElemConf/ElemConfApi.h"
#include "ElemConf/RelayRender.h"
#include "ElemConf/YousoSheet.h"
#include "ElemConf/core/RelayGeometry.h"
#include "tests/support/ScratchDir.h"

using namespace elemconf;

namespace {

QString TmpDir() { return QString::fromStdString(testsupport::ProcessDir("elemconf_sheet").string()); }

// Points the registry store at a fresh file holding the given feature flags.
void UseRegistry(const QString& name, const QList<QPair<QString, QString>>& values) {
    const QString path = TmpDir() + "/" + name + ".reg";
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QByteArray text = "Windows Registry Editor Version 5.00\n\n"
                      "[HKEY_CURRENT_USER\\Software\\VB and VBA Program Settings\\Flag\\Ondra]\n";
    for (const auto& v : values) text += "\"" + v.first.toUtf8() + "\"=\"" + v.second.toUtf8() + "\"\n";
    f.write(text);
    f.close();
    qputenv("ONDRA_REGISTRY", path.toLocal8Bit());
}

struct Regs {
    RelayElementRecord r[kRelayRegistrations][kRelaysPerRegistration];
    Regs() {
        for (auto& reg : r)
            for (auto& s : reg) ClearRelaySlot(s);
    }
    void Put(int s, int t, int c) {
        MakeNewRelay(BuiltInCatalogue(), t, r[0][s]);
        r[0][s].color = static_cast<uint8_t>(c);
    }
};

QImage Render(const Drawing& d, int w = 300, int h = 200) {
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setPen(Qt::black);
    RenderDrawing(p, d);
    return img;
}

// True when a pixel of colour c lies within r pixels of (x, y).
bool ColourNear(const QImage& img, int x, int y, QColor c, int r = 1) {
    for (int dy = -r; dy <= r; ++dy)
        for (int dx = -r; dx <= r; ++dx) {
            const QPoint p(x + dx, y + dy);
            if (img.rect().contains(p) && img.pixelColor(p) == c) return true;
        }
    return false;
}

}  // namespace

class ElemConfWindows : public QObject {
    Q_OBJECT
private slots:
    void init() {
        ElemConfState().pageMask = 0;
        ElemConfState().printMode = 0;
        UseRegistry("elemconf_empty", {});
    }

    void renderMhoCircleInTheRelayColour() {
        Regs regs;
        regs.Put(0, 3, 1);  // SM 30 ∠75°: box 123..197 x 27..101, centre (160, 64), radius 37
        const QImage img = Render(DrawRelayCharacteristic({0, 0, 300, 200}, 0, 0, regs.r));
        const QColor red(191, 0, 0);
        QVERIFY(ColourNear(img, 197, 64, red));
        QVERIFY(ColourNear(img, 160, 27, red));
        QVERIFY(ColourNear(img, 123, 64, red));
        QCOMPARE(img.pixelColor(160, 64), QColor(Qt::white));  // not filled
        // The axes in the painter's pen.
        QCOMPARE(img.pixelColor(10, 100), QColor(Qt::black));
        QCOMPARE(img.pixelColor(150, 190), QColor(Qt::black));
        // The label "Theta1" hangs below its top at (166, 82).
        bool inked = false;
        for (int y = 82; y < 98 && !inked; ++y)
            for (int x = 166; x < 200; ++x)
                if (img.pixelColor(x, y) == QColor(Qt::black)) inked = true;
        QVERIFY(inked);
    }

    void renderArcsCounterclockwise() {
        Primitive arc;
        arc.kind = PrimKind::Arc;
        arc.colour = 4;
        arc.left = 50;
        arc.top = 50;
        arc.right = 150;
        arc.bottom = 150;
        arc.startDeg = 0;
        arc.spanDeg = 90;  // upper right quarter on the screen
        const QImage img = Render({arc});
        const QColor blue(0, 0, 191);
        QVERIFY(ColourNear(img, 100 + 35, 100 - 35, blue));   // 45°
        QVERIFY(!ColourNear(img, 100 + 35, 100 + 35, blue, 3));  // -45° stays white
        QVERIFY(!ColourNear(img, 100 - 35, 100 - 35, blue, 3));  // 135° stays white
        arc.spanDeg = 0;  // a zero span draws nothing
        const QImage none = Render({arc});
        QVERIFY(!ColourNear(none, 100 + 35, 100 - 35, blue, 5));
    }

    void renderTextByItsTop() {
        Primitive t;
        t.kind = PrimKind::Text;
        t.pts = {{20, 40}};
        t.text = "Theta1";
        const QImage img = Render({t});
        int top = -1;
        for (int y = 0; y < img.height() && top < 0; ++y)
            for (int x = 0; x < img.width(); ++x)
                if (img.pixelColor(x, y) != QColor(Qt::white)) {
                    top = y;
                    break;
                }
        QVERIFY(top >= 40);
        QVERIFY(top < 40 + QFontMetrics(QFont()).height());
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
        for (const Shot& s : shots) {
            Regs regs;
            for (size_t i = 0; i < s.relays.size(); ++i)
                regs.Put(static_cast<int>(i), s.relays[i].first, s.relays[i].second);
            const QImage img = Render(DrawRelayCharacteristic({0, 0, 400, 300}, 0, s.selected, regs.r),
                                      400, 300);
            int coloured = 0;
            for (int y = 0; y < img.height(); ++y)
                for (int x = 0; x < img.width(); ++x) {
                    const QColor c = img.pixelColor(x, y);
                    if (c != QColor(Qt::white) && c != QColor(Qt::black)) ++coloured;
                }
            QVERIFY2(coloured > 50, s.name);
            QVERIFY(img.save(TmpDir() + "/" + s.name + ".png"));
        }
    }

    void relaySheetHasOnlyTheRelayPage() {
        GetYousoInstRy();
        CYousoSheet sheet("Relay");
        QCOMPARE(sheet.pageCount(), 1);
        QCOMPARE(sheet.tabs()->widget(0), static_cast<QWidget*>(&sheet.m_ryPage));
        QCOMPARE(sheet.tabs()->tabText(0), QString("RY Element"));
        QVERIFY(sheet.m_acPage.parent() == nullptr);  // pages not added stay parentless
        QVERIFY(sheet.m_dcPage.isHidden());
    }

    void elementSheetHasAcThenDc() {
        GetYousoInstAcDc();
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
        QCOMPARE(ElemConfState().pageMask, 7u);
        CYousoSheet all("All", nullptr, 9);  // a start page past the end shows the last one
        QCOMPARE(all.pageCount(), 3);
        QCOMPARE(all.tabs()->currentIndex(), 2);
        ElemConfState().pageMask = 0;
        CYousoSheet none("None");
        QCOMPARE(none.pageCount(), 0);
        CYousoSheet byId(200u);  // the caption-id form adds no page
        QCOMPARE(byId.pageCount(), 0);
    }

    void pagesInitialiseOnFirstShow() {
        UseRegistry("elemconf_variant", {{"Flag_Denryoku", "2"}});
        ElemConfState().utilityVariant = 0;
        GetYousoInst();
        CYousoSheet sheet("All");
        sheet.m_acPage.data.title = "Title \x93\xfa\x96\x7b";  // CP932 text
        sheet.m_ryPage.data.registration = 4;
        sheet.m_ryPage.data.title = "Relays";
        QVERIFY(!sheet.m_acPage.initialised());
        QVERIFY(!sheet.m_ryPage.initialised());
        sheet.show();
        QVERIFY(sheet.m_acPage.initialised());
        QVERIFY(!sheet.m_ryPage.initialised());  // not shown yet
        auto* header = sheet.m_acPage.findChild<QLabel*>("1003");
        QVERIFY(header);
        QCOMPARE(header->text(), QString::fromUtf8("Title 日本"));
        QCOMPARE(sheet.m_ryPage.data.registration, 4);
        sheet.tabs()->setCurrentIndex(2);
        QVERIFY(sheet.m_ryPage.initialised());
        QCOMPARE(sheet.m_ryPage.data.registration, 0);  // 4 is out of range
        QCOMPARE(ElemConfState().utilityVariant, 2);
        QCOMPARE(sheet.m_ryPage.findChild<QLabel*>("1011")->text(), QString("Relays"));
        QVERIFY(sheet.m_dcPage.findChild<QLabel*>("1010"));
        QCOMPARE(RelayTypeName(sheet.m_ryPage.data.catalogue, 23).substr(0, 5), std::string("44S-1"));
    }

    void dcChannelCountFromTheRegistry() {
        UseRegistry("elemconf_dc31", {{"Flag_DCDispCH", "31"}});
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
        ElemConfState().printMode = 4;
        GetYousoInstRy();
        auto sheet = std::make_unique<CYousoSheet>("Relay");
        QCOMPARE(ElemConfState().printMode, 0);
        const SheetRefs& refs = ElemConfState().last;
        QCOMPARE(refs.relays, &sheet->m_ryPage.data.relays[0][0]);
        QCOMPARE(refs.ac, static_cast<const OscChannelRecord*>(sheet->m_acPage.data.channels));
        QCOMPARE(refs.dc, static_cast<const OscChannelRecord*>(sheet->m_dcPage.data.channels));
        QCOMPARE(refs.catalogue, &sheet->m_ryPage.data.catalogue);
        // Destroying an older sheet leaves the newer one's references; destroying the newest
        // drops them.
        auto older = std::make_unique<CYousoSheet>("Older");
        auto newest = std::make_unique<CYousoSheet>("Newest");
        older.reset();
        QCOMPARE(ElemConfState().last.relays, &newest->m_ryPage.data.relays[0][0]);
        newest.reset();
        QVERIFY(ElemConfState().last.relays == nullptr);
        QVERIFY(ElemConfState().last.ac == nullptr);
        QVERIFY(ElemConfState().last.catalogue == nullptr);
    }

    void exportsAndModuleHandle() {
        ElemConfModule* a = GetYousoInstAcDc();
        QCOMPARE(ElemConfState().pageMask, 3u);
        ElemConfModule* b = GetYousoInstRy();
        QCOMPARE(ElemConfState().pageMask, 4u);
        QCOMPARE(a, b);
        QCOMPARE(a, ElemConfModuleHandle());
        {
            auto frame = std::make_unique<QWidget>();
            QCOMPARE(PrintInit(frame.get()), frame.get());
            QCOMPARE(PrintWindow(), frame.get());
        }
        QVERIFY(PrintWindow() == nullptr);  // the stored window went away
        QVERIFY(CurrentResourceModule() == nullptr);
        {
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
