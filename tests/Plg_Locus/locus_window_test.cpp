// The locus window on the offscreen platform, driven through the skeleton's entry points as the
// viewer drives the module: a generated phase-to-earth fault with a mho element registered, the
// locus and the zone drawn, pan and zoom with the mouse, the relay request to the viewer, the
// settings dialog's range messages and the vector dialog stepping through the points.
#include <QAction>
#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QtTest/QtTest>

#include <clocale>
#include <cmath>
#include <cstring>
#include <vector>

#include "ElemConf/core/RelayCatalog.h"
#include "Plg_Locus/CKisekiDlg.h"
#include "Plg_Locus/VectDlg.h"
#include "platform/qt/Dialog.h"
#include "platform/qt/MessageBox.h"
#include "platform/qt/PictureRender.h"
#include "platform/qt/WindowMessage.h"
#include "plugin/HostDataFill.h"
#include "record/RecordStore.h"
#include "tools/recordgen/RecordGen.h"

namespace {

// Stands in for the viewer's main window: records the messages and answers the relay request.
class HostFrame : public QWidget {
public:
    // Message ids the frame received, oldest first; the tests read got.back() for the latest one.
    std::vector<uint32_t> got;
    // The wParam of each recorded message, kept index for index with got.
    std::vector<uintptr_t> params;
    // Result handed back for kMsgEditRelayElements. In the tests below, 0 leaves the registration
    // and bModified unchanged, 0x10001 selects registration 1, 0x10002 selects registration 2 and
    // 0x10000 selects registration 0.
    intptr_t relayAnswer = 0;

protected:
    // Every window message is recorded and consumed by returning true, so QWidget never sees it;
    // all other events fall through to the base class.
    bool event(QEvent* e) override {
        if (platform::WindowMessageEvent* m = platform::AsWindowMessage(e)) {
            got.push_back(m->msg);
            params.push_back(m->wParam);
            // Only the relay request gets a reply; every other message keeps whatever result it
            // arrived with.
            if (m->msg == kMsgEditRelayElements) m->result = relayAnswer;
            return true;
        }
        return QWidget::event(e);
    }
};

// Compares RGB only: masking with 0xFFFFFF drops alpha, so an opaque red pixel and a translucent
// one both count for qRgb(255, 0, 0).
int CountColour(const QImage& img, QRgb c) {
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if ((img.pixel(x, y) & 0xFFFFFF) == (c & 0xFFFFFF)) ++n;
    return n;
}

void SetParam(RelayElementRecord& r, const char* name, double v) {
    const int i = elemconf::ParameterIndex(*elemconf::FindRelayType(r.type), name);
    double vals[elemconf::kRelayParamCount];
    std::memcpy(vals, r.value, sizeof vals);
    vals[i] = v;
    std::memcpy(r.value, vals, sizeof vals);
}

}  // namespace

// Test slots run in declaration order and share one store, one plugin instance and one window, so
// each slot starts from the scale, pan, registration and times the slots before it left.
class LocusWindowTest : public QObject {
    Q_OBJECT

    HostFrame host_;
    DlgHostData data_{};
    uint8_t* lineConst_ = nullptr;
    // Taken from the plugin state after Initialize; the test never deletes it.
    CKisekiDlg* dlg_ = nullptr;

    // A reference into the store's live settings, so writes through K() change what the window
    // reads on its next computation.
    LocusSettings& K() { return Store().k_para; }
    // Pending events are processed first, so queued repaints, and any recompute a paint performs,
    // finish before the canvas is captured.
    QImage Grab() {
        QCoreApplication::processEvents();
        return dlg_->Canvas()->grab().toImage();
    }

private slots:
    void initTestCase() {
        std::setlocale(LC_NUMERIC, "C");
        SyntheticRecordOptions o;
        o.cursorsAtTrigger = true;
        FillSyntheticRecord(o);
        RecordStore& s = Store();
        s.Setting.Flag_Language = 1;
        s.Setting.IsouMode = 1;
        s.Setting.Flag_KisekiPlus = 1;
        s.Setting.Flag_Relay = 1;
        s.Setting.bModified = 0;
        s.Disp.Kijun_ch = 0;
        // A type of -1 empties every registration slot, so the mho set below is the only element.
        for (RelayElementRecord& r : s.Relay) r.type = -1;
        // Settings carried by a file: the range covers the fault and a little after it.
        std::memset(&s.k_para, 0, sizeof s.k_para);
        s.k_para.KdispValid = 1;
        s.k_para.Kdisp = 1;
        s.k_para.EndTime = 300.0;
        s.k_para.ScaleO = s.k_para.ScaleV = s.k_para.ScaleI = s.k_para.ScaleT = 10.0;
        s.k_para.Keisan = 1;
        s.k_para.TStep = 20.0;
        // Must run after all store edits above, because the host data is built from the store as
        // it stands at this point.
        plugin::FillHostDataFrom(s, data_, &lineConst_);

        // The fault loop impedance two cycles after inception lies well inside 1 ohm.
        plugin::HostView host(&data_);
        const locus::LocusInputs in = locus::GatherLocusInputs(host);
        LocusSettings k = s.k_para;
        const locus::LocusEnv env = locus::MakeLocusEnv(host, 0, k);
        CalcRequest q;
        // The request and the point are computed for the sample two cycles after the trigger: 2 *
        // 64 = 128 samples, at 64 samples per cycle.
        locus::FillLocusRequest(q, in, k, o.trigger + 2 * 64, env);
        locus::ComputeLocusPoint(q, in, k, o.trigger + 2 * 64, env);
        // A and B are taken as the point's two coordinates, and z is their distance from the
        // origin. Requiring z below 0.5 puts the fault inside the 1 ohm mho registered below.
        const double z = std::hypot(q.A, q.B);
        QVERIFY(z > 0.01 && z < 0.5);
        s.k_para.ScaleO = 0.2;  // 100 pixels per ohm
        // Registration 0: a blue mho of 1 ohm reach at 75 degrees.
        RelayElementRecord& mho = s.Relay[0];
        mho.type = 13;
        mho.color = 4;
        std::memset(mho.value, 0, sizeof mho.value);
        SetParam(mho, "ZF", 1.0);
        SetParam(mho, "Theta1", 75.0);

        char name[kPluginNameSize];
        // host_ is passed as the parent, so every message the module sends to the viewer lands in
        // HostFrame::event.
        QCOMPARE(plugin::Initialize(LocusDefinition(), &host_, name, &data_), kKindLocus);
        QCOMPARE(QByteArray(name), QByteArray("Locus"));
        // The cast assumes LocusDefinition's object is a CKisekiDlg; the Vector() check relies on
        // it.
        dlg_ = static_cast<CKisekiDlg*>(plugin::State().object);
        QVERIFY(dlg_->Vector() != nullptr);  // "Flag_KisekiPlus" set
    }

    void codesBeforeTheWindow() {
        // These run before kCmdOpen, so every code answers 0.
        QCOMPARE(plugin::Command(kCmdPhaseCheck), 0);  // no window
        QCOMPARE(plugin::Command(kCmdWantsRecompute), 0);
        QCOMPARE(plugin::Message(kMsgDataChanged), 0);
    }

    void opensAndDrawsTheLocusAndTheZone() {
        QCOMPARE(plugin::Command(kCmdOpen), 1);
        QVERIFY(dlg_->Window() != nullptr);
        QVERIFY(QTest::qWaitForWindowExposed(dlg_->Window()));
        QCOMPARE(dlg_->Window()->windowTitle(), QStringLiteral("Locus (R-X plane)"));
        QCOMPARE(K().StartTime, 250.0);  // cursor 0 at the trigger
        QVERIFY(dlg_->Action(kIdPlaneRX)->isChecked());
        QVERIFY(dlg_->Action(kIdShowScale)->isChecked());
        QVERIFY(dlg_->Action(kIdRelay)->isEnabled());
        // The same code that answered 0 before the window existed now answers 1.
        QCOMPARE(plugin::Command(kCmdPhaseCheck), 1);
        QCOMPARE(plugin::Command(kCmdWantsRecompute), 0);
        const QImage img = Grab();
        QCOMPARE(Store().Disp.KisekiFirst, 0);  // the paint recomputed
        // The picture is saved under ONDRA_TEST_TMP, or the temp directory if that variable is
        // unset, so a failed run can be inspected.
        const QString dir = qEnvironmentVariable("ONDRA_TEST_TMP", QDir::tempPath());
        QDir().mkpath(dir);
        QVERIFY(img.save(dir + "/locus_rx.png"));
        QVERIFY(CountColour(img, qRgb(255, 0, 0)) > 20);  // the locus
        const pic::Pen relay = elemconf::CreateRelayPen(4);
        QVERIFY(CountColour(img, platform::ToQColor(relay.colour).rgb()) > 50);  // the mho
        QVERIFY(CountColour(img, qRgb(0xBF, 0, 0xBF)) > 100);                    // the axes
        // The canvas shows exactly the window's picture.
        QImage expected(img.size(), img.format());
        expected.fill(Qt::black);
        {
            QPainter p(&expected);
            platform::RenderPicture(p, dlg_->BuildPicture());
        }
        QCOMPARE(img, expected);
    }

    // The window publishes the texts it painted as the other result windows do, so that a run
    // without anyone at the screen sees it shown and reads what it says.
    void publishesWhatItPainted() {
        QVERIFY(dlg_->Window() != nullptr);
        // A synchronous repaint makes the stored property reflect the current picture before it is
        // read.
        dlg_->Canvas()->repaint();
        const QVariant kept = dlg_->Window()->property(plugin::kPictureTextsProperty);
        QVERIFY(kept.isValid());
        QByteArray texts;
        const pic::Picture picture = dlg_->BuildPicture();
        for (const pic::Primitive& item : picture.items())
            if (item.kind == pic::Kind::Text)
                texts.append(item.text.data(), static_cast<qsizetype>(item.text.size())).append('\n');
        QVERIFY(!texts.isEmpty());
        QCOMPARE(kept.toByteArray(), texts);
    }

    // The vertical axis's number labels, measured with the canvas's font: each cell lies inside
    // the window and clear of the axis line, wherever a pan puts the axis.
    void verticalAxisLabelsShowWhole() {
        LocusCanvas* c = dlg_->Canvas();
        const QPoint mid(c->width() / 2, c->height() / 2);
        // No pan, the axis pushed to within 12 px of the right and left edges, and the origin
        // pushed to within 30 px of the top and bottom edges.
        const QPoint pans[] = {{0, 0},
                               {c->width() / 2 - 12, 0},
                               {-c->width() / 2 + 12, 0},
                               {0, -c->height() / 2 + 30},
                               {0, c->height() / 2 - 30}};
        for (const QPoint& pan : pans) {
            dlg_->Command(kIdStartingPoint);
            QTest::mousePress(c, Qt::LeftButton, {}, mid);
            QMouseEvent move(QEvent::MouseMove, QPointF(mid + pan), QPointF(c->mapToGlobal(mid + pan)),
                             Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(c, &move);
            QTest::mouseRelease(c, Qt::LeftButton, {}, mid + pan);
            QCOMPARE(dlg_->View().panX, pan.x());
            const int ox = locus::OriginX(c->width(), dlg_->View());
            const int oy = locus::OriginY(c->height(), dlg_->View());
            const QRectF window(0, 0, c->width(), c->height());
            int labels = 0, negative = 0;
            const pic::Picture picture = dlg_->BuildPicture();
            for (const pic::Primitive& item : picture.items()) {
                // Keeps only non-opaque texts that have a position and use the axis colour, which
                // are the candidates for axis labels.
                if (item.kind != pic::Kind::Text || item.opaque || item.pts.empty() ||
                    item.pen.colour != locus::kAxisColour)
                    continue;
                const QString text = QString::fromLatin1(item.text.data(), qsizetype(item.text.size()));
                bool number = false;
                text.toDouble(&number);
                // Horizontal-axis labels are told apart by sitting exactly 10 px below the
                // origin's y.
                if (!number || item.pts[0].y == oy + 10) continue;  // the horizontal axis's
                const QFontMetricsF fm(platform::ToQFont(item.font, item.font.height));
                const double w = fm.horizontalAdvance(text);
                double left = item.pts[0].x;
                // The text's left edge depends on its alignment. For example, a right-aligned
                // label anchored at x = 100 with width 24 spans 76 to 100.
                if (item.align == pic::Align::Center) left -= w / 2;
                if (item.align == pic::Align::Right) left -= w;
                const QRectF cell(left, item.pts[0].y, w, fm.height());
                const QString where = QStringLiteral("%1 at %2,%3 %4x%5, axis x %6, pan %7,%8")
                                          .arg(text).arg(cell.x()).arg(cell.y()).arg(w)
                                          .arg(cell.height()).arg(ox).arg(pan.x()).arg(pan.y());
                QVERIFY2(window.contains(cell), qPrintable(where));
                // The label must stay clear of the band from 3 px left to 4 px right of the axis
                // line.
                QVERIFY2(cell.right() < ox - 3 || cell.left() > ox + 4, qPrintable(where));
                ++labels;
                if (text.startsWith('-')) ++negative;
            }
            QVERIFY(labels >= 1);
            // Negative labels are required only when at least 100 px of canvas lies below the
            // origin.
            if (oy + 100 < c->height()) QVERIFY(negative >= 1);
        }
        // Leaves the view unpanned for the next slot.
        dlg_->Command(kIdStartingPoint);
    }

    void panDoesNotRecomputeAndZoomDoes() {
        LocusCanvas* c = dlg_->Canvas();
        const QPoint mid(c->width() / 2, c->height() / 2);
        QTest::mousePress(c, Qt::LeftButton, {}, mid);
        QMouseEvent move(QEvent::MouseMove, QPointF(mid + QPoint(30, -20)),
                         QPointF(c->mapToGlobal(mid + QPoint(30, -20))), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(c, &move);
        QTest::mouseRelease(c, Qt::LeftButton, {}, mid + QPoint(30, -20));
        QCOMPARE(dlg_->View().panX, 30);
        QCOMPARE(dlg_->View().panY, -20);
        Grab();
        // After the pan and a repaint, the recompute flag is still clear.
        QCOMPARE(Store().Disp.KisekiFirst, 0);
        dlg_->Command(kIdStartingPoint);
        QCOMPARE(dlg_->View().panX, 0);

        const double before = K().ScaleO;
        // In expand mode a drag selects a rectangle instead of panning. The rectangle spans half
        // the width and half the height, so the scale halves, subject to TruncScale.
        dlg_->Command(kIdExpandArea);
        const QPoint a(mid.x() - c->width() / 4, mid.y() - c->height() / 4);
        const QPoint b(mid.x() + c->width() / 4, mid.y() + c->height() / 4);
        QTest::mousePress(c, Qt::LeftButton, {}, a);
        QMouseEvent drag(QEvent::MouseMove, QPointF(b), QPointF(c->mapToGlobal(b)), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(c, &drag);
        QTest::mouseRelease(c, Qt::LeftButton, {}, b);
        QCOMPARE(K().ScaleO, locus::TruncScale(before * 0.5));
        // Zooming raises the recompute flag, and the next paint clears it.
        QCOMPARE(Store().Disp.KisekiFirst, 1);
        Grab();
        QCOMPARE(Store().Disp.KisekiFirst, 0);
        dlg_->Command(kIdShorten);
        // Shortening doubles the truncated halved value, so the result need not equal the original
        // scale exactly.
        QCOMPARE(K().ScaleO, locus::TruncScale(locus::TruncScale(before * 0.5) * 2));
    }

    void relayRequestGoesToTheViewer() {
        // Slot 8 belongs to registration 1, per this comment and Relay[0] being registration 0.
        Store().Relay[8].type = 53;  // registration 1 forces the T-I plane
        host_.relayAnswer = 0;
        // With a reply of 0, the request is sent with wParam 0 and nothing else changes.
        dlg_->Command(kIdRelay);
        QCOMPARE(host_.got.back(), kMsgEditRelayElements);
        QCOMPARE(host_.params.back(), uintptr_t{0});
        QCOMPARE(dlg_->Registration(), 0);
        QCOMPARE(Store().Setting.bModified, 0);
        host_.relayAnswer = 0x10001;
        // Choosing registration 1 marks the store modified and switches to plane code 7 with
        // Kiseki_YouSou 3, which the title confirms as T-I.
        dlg_->Command(kIdRelay);
        QCOMPARE(dlg_->Registration(), 1);
        QCOMPARE(Store().Setting.bModified, 1);
        QCOMPARE(K().Kdisp, 7);
        QCOMPARE(K().Kiseki_YouSou, 3);
        QCOMPARE(dlg_->Window()->windowTitle(), QStringLiteral("Locus (T-I plane)"));
        host_.relayAnswer = 0x10000;
        dlg_->Command(kIdRelay);
        QCOMPARE(dlg_->Registration(), 0);
        K().Kiseki_YouSou = 0;
        dlg_->Command(kIdPlaneRX);
        QCOMPARE(K().Kdisp, 1);
        // Printing is forwarded to the viewer as a WM_COMMAND that carries kIdHardCopy.
        dlg_->Command(kIdPrint);
        QCOMPARE(host_.got.back(), platform::WM_COMMAND);
        QCOMPARE(host_.params.back(), uintptr_t(kIdHardCopy));
    }

    void missingChannelShowsItsTextOnce() {
        // Captures every message box shown while this slot runs, instead of opening one.
        platform::MessageBoxRecorder boxes;
        host_.relayAnswer = 0x10002;  // an empty registration: the plane's own check
        dlg_->Command(kIdRelay);
        QCOMPARE(dlg_->Registration(), 2);
        const int32_t ia = Store().Disp.SouDat[Store().Disp.SouIndex[1]][kSouIa];
        // Setting the current-channel index of the active line to -1 makes the plane's own check
        // fail.
        Store().Disp.SouDat[Store().Disp.SouIndex[1]][kSouIa] = -1;
        QCOMPARE(plugin::Message(kMsgDataChanged), 1);
        // Two paints, each followed by event processing, still produce exactly one box, so the
        // text is not repeated on every repaint.
        Grab();
        QCoreApplication::processEvents();
        Grab();
        QCoreApplication::processEvents();
        QCOMPARE(boxes.Count(), size_t{1});
        QCOMPARE(QByteArray::fromStdString(boxes.Last().text),
                 QByteArray("Cannot display. Some parameters might be lacked, such as phase "
                            "voltage or current."));
        QCOMPARE(Store().Disp.KisekiFirst, 0);
        // Puts the saved index back and forces a recompute so the locus returns.
        Store().Disp.SouDat[Store().Disp.SouIndex[1]][kSouIa] = ia;
        dlg_->RequestRecompute();
        QVERIFY(CountColour(Grab(), qRgb(255, 0, 0)) > 20);  // drawn again
        host_.relayAnswer = 0x10000;
        dlg_->Command(kIdRelay);
        QCOMPARE(dlg_->Registration(), 0);
    }

    void settingsDialogKeepsItselfOpenUntilInRange() {
        platform::MessageBoxRecorder boxes;
        std::vector<std::string> seen;
        bool stayedOpen = false;
        {
            // The hook runs while the modal dialog is open, and its return value becomes the
            // dialog's result. Edits and buttons are found by object names equal to their control
            // ids; button 1 is OK.
            platform::DialogHookScope hook([&](QDialog& d) {
                auto edit = [&](int id) { return d.findChild<QLineEdit*>(QString::number(id)); };
                auto ok = d.findChild<QPushButton*>(QStringLiteral("1"));
                // Each OK press below fails one rule, producing one box in the order of want:
                // start 5, end 5000, end 100 before start 260, voltage 0.05, voltage "abc", then
                // time 1000000.
                edit(1000)->setText("5");
                ok->click();
                edit(1000)->setText("260");
                edit(1003)->setText("5000");
                ok->click();
                edit(1003)->setText("100");
                ok->click();
                edit(1003)->setText("280");
                edit(1004)->setText("0.05");
                ok->click();
                edit(1004)->setText("abc");
                ok->click();
                edit(1004)->setText("10");
                edit(1012)->setText("1000000");
                ok->click();
                // A rejected OK leaves the result at 0 and does not hide the dialog.
                stayedOpen = d.result() == 0 && d.isVisible() == false;
                edit(1012)->setText("10");
                // Button 4 fills the limits of the whole range, which seen records as "20.0" and
                // "1000.0".
                d.findChild<QPushButton*>(QStringLiteral("4"))->click();  // all range
                seen.push_back(edit(1000)->text().toStdString());
                seen.push_back(edit(1003)->text().toStdString());
                edit(1000)->setText("260");
                edit(1003)->setText("280");
                ok->click();
                return d.result();
            });
            // The hook's scope ends after this call, so later dialogs open normally.
            dlg_->Command(kIdSettingLocus);
        }
        const std::vector<std::string> want = {
            "Enter time from 20.0 msec for start time",
            "Enter time by 1000.0 msec for end time",
            "Enter a later number of time for end time \nthan start time for calculation range",
            "Enter a number of 0.100000 - 999999.000000 for voltage",
            "Please enter a number.",
            "Enter a number of 0.100000 - 999999.000000 for time",
        };
        QVERIFY(stayedOpen);
        QCOMPARE(boxes.Texts(), want);
        QCOMPARE(seen, (std::vector<std::string>{"20.0", "1000.0"}));
        QCOMPARE(K().StartTime, 260.0);
        QCOMPARE(K().EndTime, 280.0);
        // Accepting the dialog recomputes and repaints at once, leaving the flag clear.
        QCOMPARE(Store().Disp.KisekiFirst, 0);  // redrawn at once
    }

    void vectorDialogStepsThroughThePoints() {
        VectDlg* v = dlg_->Vector();
        QVERIFY(v->Window() != nullptr && v->Window()->isVisible());
        auto* spin = v->Window()->findChild<QSpinBox*>(QStringLiteral("1014"));
        auto text = [&](int id) {
            return v->Window()->findChild<QLineEdit*>(QString::number(id))->text();
        };
        K().Step = 2;  // half a cycle: 32 samples per point
        dlg_->RequestRecompute();
        Grab();
        QCOMPARE(spin->value(), 0);
        // At 64 samples per 20 ms, 3.2 samples fall in each ms, so 260 ms maps to 832 and the 280
        // ms end maps to 896. That gives a maximum of (896 - 832) / 32 = 2 steps.
        QCOMPARE(K().VectSample, 832);  // 260 msec
        QCOMPARE(spin->maximum(), (896 - 832) / 32);
        QCOMPARE(text(1011), QStringLiteral("  260.0"));
        spin->setValue(1);
        QCOMPARE(K().VectPos, 1);
        // Step 1 moves 32 samples to 864, which is 270 ms.
        QCOMPARE(K().VectSample, 864);
        QCOMPARE(text(1011), QStringLiteral("  270.0"));
        QVERIFY(text(1016) != QStringLiteral("-------------"));  // the impedance kind's voltage
        // In the I-I plane, field 1016 and field 1017 show dashes instead of values.
        dlg_->Command(kIdPlaneII);
        Grab();
        spin->setValue(1);
        QCOMPARE(text(1016), QStringLiteral("-------------"));
        QCOMPARE(text(1017), QStringLiteral("-------------"));
        // Closing it by itself only hides it.
        v->Window()->reject();
        QVERIFY(v->Window() != nullptr && !v->Window()->isVisible());
    }

    void exitAsksTheViewerAndReopeningResets() {
        // The module answers 1 to its own command id.
        QCOMPARE(plugin::Message(1107), 1);  // the own command id
        host_.got.clear();
        // The closed notice reaches the host only after event processing, hence the two
        // processEvents calls below.
        dlg_->Command(kIdExit);
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        QVERIFY(!host_.got.empty());
        QCOMPARE(host_.got.back(), kMsgPluginClosed);
        QCOMPARE(host_.params.back(), uintptr_t{1107});
        // The window still exists until the viewer closes it.
        QCOMPARE(plugin::Command(kCmdQueryWindow), 1);  // the viewer closes it with code 2

        dlg_->Command(kIdShowScale);  // grid off, pan moved: the pan stays, the grid comes back
        QVERIFY(!dlg_->Action(kIdShowScale)->isChecked());
        LocusCanvas* c = dlg_->Canvas();
        QTest::mousePress(c, Qt::LeftButton, {}, QPoint(10, 10));
        QMouseEvent move(QEvent::MouseMove, QPointF(30, 10),
                         QPointF(c->mapToGlobal(QPoint(30, 10))), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(c, &move);
        QTest::mouseRelease(c, Qt::LeftButton, {}, QPoint(30, 10));
        const int panX = dlg_->View().panX;
        QCOMPARE(plugin::Command(kCmdClose), 1);
        QCoreApplication::processEvents();
        // The reopen must disable the relay action, restore the grid, keep the pan and take its
        // start time from NewLine[0]: 960 / 3.2 = 300 ms.
        Store().Setting.Flag_Relay = 0;
        Store().Disp.NewLine[0] = 960;
        K().StartTime = 0;
        QCOMPARE(plugin::Command(kCmdOpen), 1);
        QVERIFY(QTest::qWaitForWindowExposed(dlg_->Window()));
        QVERIFY(!dlg_->Action(kIdRelay)->isEnabled());
        QVERIFY(dlg_->Action(kIdShowScale)->isChecked());
        QCOMPARE(K().StartTime, 300.0);
        QCOMPARE(K().EndTime, 280.0);  // kept: the settings are valid
        QCOMPARE(dlg_->Registration(), 0);
        QCOMPARE(dlg_->View().panX, panX);
        QVERIFY(dlg_->Vector()->Window() != nullptr);
    }

    void unregisteredPhaseMessage() {
        platform::MessageBoxRecorder boxes;
        // The message is delivered synchronously, so its result and the single box can be checked
        // at once.
        QCOMPARE(platform::SendMessage(dlg_->Window(), platform::WM_USER + 0x09, 0, 0),
                 intptr_t{1});
        QCOMPARE(boxes.Count(), size_t{1});
        QCOMPARE(QByteArray::fromStdString(boxes.Last().text),
                 QByteArray("Un-regisited item is included in phases measured or phase-turns\n"
                            "Change a phase or phase-turn"));
    }

    void closeAndShutdown() {
        // After closing, kCmdQueryWindow answers 0 and the vector window no longer exists.
        QCOMPARE(plugin::Command(kCmdClose), 1);
        QCOMPARE(plugin::Command(kCmdQueryWindow), 0);
        QVERIFY(dlg_->Vector()->Window() == nullptr);
        QCOMPARE(plugin::Command(kCmdShutdown), 1);
        QCoreApplication::processEvents();
    }
};

// Runs the slots in declaration order inside a QApplication, which the offscreen windows need.
QTEST_MAIN(LocusWindowTest)
#include "locus_window_test.moc"
