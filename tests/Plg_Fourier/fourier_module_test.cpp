// The real Plg_Fourier.so loaded with dlopen into a Qt host (offscreen) with a record of known
// harmonics: the waterfall drawn and checked at a few pixels, the range error shown after the
// paint, the settings dialog, the menu commands and the life cycle.
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QMenuBar>
#include <QPainter>
#include <QPointer>
#include <QRadioButton>
#include <QtTest/QtTest>

#include <clocale>
#include <cstring>
#include <vector>

#include "Plg_Fourier/SpectrumModel.h"
#include "platform/DynLib.h"
#include "platform/qt/Dialog.h"
#include "platform/qt/MessageBox.h"
#include "platform/qt/PictureRender.h"
#include "tests/Plg_Fourier/SpectrumRecord.h"
#include "tests/support/PluginProbe.h"
#include "viewer/PluginHost.h"

namespace {

QColor At(const QImage& img, double x, double y) { return img.pixelColor(int(x), int(y)); }

// Whether a colour appears in row y between x0 and x1 (a peak drawn over a grid line).
bool InRow(const QImage& img, const QColor& colour, double y, double x0, double x1) {
    for (int x = int(x0); x <= int(x1); ++x)
        if (img.pixelColor(x, int(y)) == colour) return true;
    return false;
}

constexpr int k16N = 16 * testrec::kN;

}  // namespace

class FourierModuleTest : public QObject {
    Q_OBJECT

    probe::HostFrame host_;
    probe::Module m_;
    QPointer<QDialog> window_;

    QImage Grab() { return window_->grab().toImage().convertToFormat(QImage::Format_RGB32); }

private slots:
    void initTestCase() {
        std::setlocale(LC_NUMERIC, "C");
        testrec::FillSineRecord(Store());
        testrec::AddHarmonicWaves(Store());
        PluginHost::FillHostData();
        m_ = probe::Load("Plg_Fourier.so");
        QVERIFY2(m_.ok(), m_.error.c_str());
        // Nothing but the three entry points is visible.
        QVERIFY(platform::FindSymbol(m_.lib, "CalcHarmonicRmsTable") == nullptr);
        QVERIFY(platform::FindSymbol(m_.lib, "_ZN6plugin5StateEv") == nullptr);
        char name[kPluginNameSize];
        std::memset(name, 0xAA, sizeof name);
        QCOMPARE(m_.init(static_cast<QObject*>(&host_), name,
                         const_cast<DlgHostData*>(PluginHost::HostData())),
                 22);
        QCOMPARE(QByteArray(name), QByteArray("Frequency &Spectrum"));
        QCOMPARE(m_.msg(1107), 1);
    }

    // Cursor 0 at 16 cycles, cursor 1 1500 samples later: steps of trunc(1500 / 15 + 1) = 101
    // samples give fifteen spectra of the channel of Disp.Kijun_ch (8: fundamental, 30 % 3rd,
    // 10 % 5th harmonic).
    void waterfallOfAGeneratedWave() {
        Store().Disp.NewLine[0] = k16N;
        Store().Disp.NewLine[1] = k16N + 1500;
        Store().Disp.Active = 1;
        Store().Disp.Kijun_ch = 8;
        Store().Disp.SpectorFirst = 0;
        QCOMPARE(m_.cmd(4), 0);
        QCOMPARE(m_.cmd(1), 1);
        QCOMPARE(Store().Disp.SpectorFirst, 1);  // a new window asks for its spectra
        window_ = probe::FindWindow(QStringLiteral("Display Frequency Spectrum"));
        QVERIFY(window_);
        QVERIFY(window_->parentWidget() == &host_);  // owned by the viewer's main window
        QVERIFY(window_->isWindow());
        QVERIFY(window_->findChild<QMenuBar*>() != nullptr);
        QVERIFY(probe::MenuAction(window_, QStringLiteral("Setting S&pectrum")));
        QVERIFY(QTest::qWaitForWindowExposed(window_));
        // Twice the drawing's own size: 1536 x 896 below the menu bar.
        const int bar = probe::Canvas(window_).top();
        window_->resize(1536, 896 + bar);
        QTRY_COMPARE(probe::Canvas(window_).size(), QSize(1536, 896));
        QCOMPARE(Store().Disp.SpectorFirst, 0);

        const QImage img = Grab();
        const QString file =
            qEnvironmentVariable("ONDRA_TEST_TMP", QDir::tempPath()) + "/fourier_waterfall.png";
        QDir().mkpath(QFileInfo(file).path());
        QVERIFY(img.save(file));
        const QRect c = probe::Canvas(window_);
        auto px = [&](double x, double y) { return At(img, c.left() + 2 * x, c.top() + 2 * y); };
        // White paper, a black grid line, the newest spectrum's peak at bin 16 filled magenta,
        // the oldest one's at x = 288 - 16 x 14 in its own colour, and the 3rd harmonic's peak
        // reaching 30 %.
        QCOMPARE(px(20, 20), QColor(Qt::white));
        QCOMPARE(px(320, 120), QColor(Qt::black));  // x = 256 + 32 x 2, above the base
        QCOMPARE(px(288, 150), QColor(192, 0, 192));
        QCOMPARE(px(288, 40), QColor(Qt::white));  // above 100 %
        QCOMPARE(px(288 - 224, 150 + 112), QColor(192, 0, 192 - 12 * 14));
        QCOMPARE(px(288 - 240, 150 + 120), QColor(Qt::white));  // no sixteenth spectrum
        const QColor newest(192, 0, 192);
        QVERIFY(InRow(img, newest, c.top() + 2 * 230, c.left() + 2 * 350, c.left() + 2 * 354));
        QVERIFY(!InRow(img, newest, c.top() + 2 * 190, c.left() + 2 * 350, c.left() + 2 * 354));

        // A repaint draws the kept spectra; the drawing follows a resize.
        QCOMPARE(Grab(), img);
        window_->resize(768, 448 + bar);
        QTRY_COMPARE(probe::Canvas(window_).size(), QSize(768, 448));
        const QImage small = Grab();
        const QRect c2 = probe::Canvas(window_);
        QVERIFY(InRow(small, newest, c2.top() + 180, c2.left() + 284, c2.left() + 292));
        QVERIFY(!InRow(small, newest, c2.top() + 40, c2.left() + 286, c2.left() + 290));
        QCOMPARE(Store().Disp.SpectorFirst, 0);
    }

    void cursorMovesDoNotRecompute() {
        const QImage before = Grab();
        Store().Disp.NewLine[1] += 17;
        QCOMPARE(m_.msg(1), 1);
        QCOMPARE(Grab(), before);
        QCOMPARE(m_.cmd(1), 1);  // brought forward, not recreated
        QCOMPARE(probe::FindWindow(QStringLiteral("Display Frequency Spectrum")), window_.data());
        QCOMPARE(Store().Disp.SpectorFirst, 0);
    }

    // A range error is found in the paint and shown in a box once the paint is over; while the
    // box is open the window draws nothing and takes no repaint requests.
    void rangeErrorShownAfterThePaint() {
        QCOMPARE(m_.cmd(2), 1);
        QVERIFY(probe::FindWindow(QStringLiteral("Display Frequency Spectrum")) == nullptr);
        Store().Disp.NewLine[0] = k16N - 1;  // one sample short of sixteen cycles

        std::vector<std::string> texts;
        std::vector<int> answersWhileOpen;
        bool blankWhileOpen = false;
        platform::SetMessageBoxHook([&](const std::string& text, const std::string& caption, int) {
            texts.push_back(caption + "|" + text);
            answersWhileOpen = {m_.msg(1), m_.msg(77), m_.msg(1107), m_.cmd(4)};
            const QImage shown = Grab();
            const QRect c = probe::Canvas(window_);
            blankWhileOpen = At(shown, c.left() + 20, c.top() + 20) != QColor(Qt::white);
            return platform::IDOK;
        });
        QCOMPARE(m_.cmd(1), 1);
        window_ = probe::FindWindow(QStringLiteral("Display Frequency Spectrum"));
        QVERIFY(window_);
        window_->repaint();
        QVERIFY(texts.empty());  // not inside the paint
        QTRY_COMPARE(texts.size(), size_t(1));
        QCOMPARE(QString::fromStdString(texts[0]),
                 QStringLiteral("PLG_FOURIER|For the reason the start time is set less than "
                                "16cycles from the top of data\nSpectrum diagram cannot be "
                                "displayed.\r\nChange parameter at the menu\"Setting spectrum\"."));
        QCOMPARE(answersWhileOpen, (std::vector<int>{1, 1, 1, 1}));
        QVERIFY(blankWhileOpen);
        // Closed: repaints ask nothing again until the next recompute request.
        QCOMPARE(m_.msg(77), 0);
        QCOMPARE(m_.msg(1), 1);
        window_->repaint();
        QCoreApplication::processEvents();
        QCOMPARE(texts.size(), size_t(1));
        platform::SetMessageBoxHook({});
    }

    // The settings dialog refuses channel 17 and keeps open; given times then draw channel 10.
    void settingsDialog() {
        const int bar = probe::Canvas(window_).top();
        window_->resize(1536, 896 + bar);
        QTRY_COMPARE(probe::Canvas(window_).size(), QSize(1536, 896));
        platform::MessageBoxRecorder boxes;
        bool stayedOpen = false;
        bool modes = false;
        {
            platform::DialogHookScope hook([&](QDialog& d) -> int {
                QList<QLineEdit*> edits = d.findChildren<QLineEdit*>();
                QRadioButton* given = nullptr;
                for (QRadioButton* r : d.findChildren<QRadioButton*>())
                    if (r->text() == QStringLiteral("Given &time")) given = r;
                if (given == nullptr || edits.size() != 4) return QDialog::Rejected;
                const bool offBetweenCursors = !edits[0]->isEnabled();
                given->click();
                modes = offBetweenCursors && edits[0]->isEnabled();
                edits[0]->setText(QString::number(k16N * 1000.0 / testrec::kFs));
                edits[1]->setText(QString::number((k16N + 200) * 1000.0 / testrec::kFs));
                edits[2]->setText(QString::number(100 * 1000.0 / testrec::kFs));
                edits[3]->setText(QStringLiteral("17"));
                d.accept();
                stayedOpen = d.result() != QDialog::Accepted;
                edits[3]->setText(QStringLiteral("10"));
                d.accept();
                return d.result();
            });
            probe::MenuAction(window_, QStringLiteral("Setting S&pectrum"))->trigger();
        }
        QVERIFY(modes);
        QVERIFY(stayedOpen);
        QCOMPARE(QByteArray(boxes.Texts().at(0).c_str()),
                 QByteArray("Set values from 1 to 16 for display channels"));
        QCOMPARE(boxes.Count(), size_t(1));
        QCOMPARE(Store().Disp.SpectorFirst, 1);
        // Channel 10 (index 9) is the pure sine: three spectra, one peak each.
        const QImage img = Grab();
        QCOMPARE(Store().Disp.SpectorFirst, 0);
        const QRect c = probe::Canvas(window_);
        QCOMPARE(boxes.Count(), size_t(1));
        const double sx = c.width() / 768.0;
        const double sy = c.height() / 448.0;
        QCOMPARE(At(img, c.left() + 288 * sx, c.top() + 150 * sy), QColor(192, 0, 192));
        // No 3rd harmonic.
        QVERIFY(!InRow(img, QColor(192, 0, 192), c.top() + 240 * sy, c.left() + 350 * sx,
                       c.left() + 354 * sx));
    }

    // At 4800 Hz a time shown with six digits reads back one sample early: the dialog shows its
    // times so that an unchanged OK keeps them, and the next opening shows the same texts.
    void unchangedSettingsKeepTheirPositions() {
        struct Restore {
            ~Restore() { Store().SamplingFrequency = testrec::kFs; }
        } restore;
        Store().SamplingFrequency = 4800.0;
        auto open = [this](const QStringList& give) {
            QStringList shown;
            platform::DialogHookScope hook([&](QDialog& d) -> int {
                QList<QLineEdit*> edits = d.findChildren<QLineEdit*>();
                if (edits.size() != 4) return QDialog::Rejected;
                for (QRadioButton* r : d.findChildren<QRadioButton*>())
                    if (r->text() == QStringLiteral("Given &time")) r->click();
                for (int i = 0; i < 3; ++i) shown << edits[i]->text();
                for (int i = 0; i < give.size(); ++i) edits[i]->setText(give[i]);
                d.accept();
                return d.result();
            });
            probe::MenuAction(window_, QStringLiteral("Setting S&pectrum"))->trigger();
            return shown;
        };
        platform::MessageBoxRecorder boxes;
        // Samples 1024 (16 cycles in, 213.333... ms: every rounding to the nearest falls short of
        // it, the tenth above lands in it), 1248 and 48.
        open({"213.34", "260", "10"});
        const QStringList first = open({});
        QCOMPARE(first, QStringList({"213.4", "260", "10"}));
        QCOMPARE(open({}), first);
        QCOMPARE(open({}), first);
        QCOMPARE(boxes.Count(), size_t(0));
    }

    void menuCommandsReachTheHost() {
        host_.got.clear();
        probe::MenuAction(window_, QStringLiteral("&Print"))->trigger();
        QCOMPARE(host_.got.size(), size_t(1));  // sent, not posted
        QCOMPARE(host_.got[0].msg, platform::WM_COMMAND);
        QCOMPARE(host_.got[0].wParam, uintptr_t(32839));
        probe::MenuAction(window_, QStringLiteral("E&xit"))->trigger();
        QTRY_COMPARE(host_.got.size(), size_t(2));
        QCOMPARE(host_.got[1].msg, uint32_t(0x405));
        QCOMPARE(host_.got[1].wParam, uintptr_t(1107));
        QVERIFY(window_ && window_->isVisible());  // until the host answers
        QCOMPARE(m_.cmd(2), 1);
        QCOMPARE(m_.cmd(4), 0);
    }

    void shutdown() {
        QCOMPARE(m_.cmd(1), 1);
        QVERIFY(probe::FindWindow(QStringLiteral("Display Frequency Spectrum")));
        QCOMPARE(m_.cmd(3), 1);
        QVERIFY(probe::FindWindow(QStringLiteral("Display Frequency Spectrum")) == nullptr);
        QCOMPARE(m_.cmd(4), 0);
        QCOMPARE(m_.msg(1), 0);
    }
};

QTEST_MAIN(FourierModuleTest)
#include "fourier_module_test.moc"
