// Plg_Phasor and Plg_Fourier inside the running viewer (offscreen): listed in the "&Analyze"
// menu, opened from it, closed through the frame's answer to the close request, and shut down
// with the frame. The vector map follows the active cursor of the viewer; the spectrum window's
// range error reaches the user after the paint.
#include <QDialog>
#include <QMenuBar>
#include <QPointer>
#include <QtTest/QtTest>

#include "platform/qt/MessageBox.h"
#include "record/OscFile.h"
#include "tests/support/StartedViewer.h"
#include "tools/recordgen/RecordGen.h"
#include "viewer/CMainFrame.h"
#include "viewer/COndraApp.h"
#include "viewer/PluginHost.h"
#include "viewer/core/FrameCore.h"

namespace {

QDialog* TopDialog(const QString& title) {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<QDialog*>(w))
            if (d->windowTitle() == title && d->isVisible()) return d;
    return nullptr;
}

QAction* AnalyzeItem(CMainFrame* frame, const QString& text) {
    for (QAction* bar : frame->menuBar()->actions())
        if (bar->text() == QStringLiteral("&Analyze") && bar->menu())
            for (QAction* a : bar->menu()->actions())
                if (a->text() == text) return a;
    return nullptr;
}

}  // namespace

class VectorAndSpectrumInViewerTest : public QObject {
    Q_OBJECT
    std::string dir_;

private slots:
    void initTestCase() { dir_ = testsupport::PrepareViewerArea("plg_phasor_viewer"); }

    void openFromTheMenuAndClose() {
        SyntheticRecordOptions o;
        o.frequency = 3200;
        o.length = 6400;
        o.trigger = 3200;
        const std::vector<uint8_t> bytes = MakeSyntheticOscFile(o);
        const std::string path = dir_ + "fault.osc";
        QVERIFY(WriteFileAtomically(path, bytes.data(), bytes.size()));

        testsupport::StartedViewer v({path});
        QVERIFY(v.ok);
        CMainFrame* frame = v.frame();
        QVERIFY(frame);

        QAction* vector = AnalyzeItem(frame, QStringLiteral("&Vector map"));
        QAction* spectrum = AnalyzeItem(frame, QStringLiteral("Frequency &Spectrum"));
        QVERIFY(vector && spectrum);
        QCOMPARE(PluginHost::Kind(vector->data().toInt() - 1104), 21);
        QCOMPARE(PluginHost::Kind(spectrum->data().toInt() - 1104), 22);
        frame->UpdateCommandUI();
        QVERIFY(vector->isEnabled());

        // The vector map of the active cursor, and a second one for another cursor.
        for (int k = 0; k < 3; ++k) QVERIFY(frame->RunCommand(viewer::cmd::ForwardCycle));
        Store().Disp.Active = 2;
        vector->trigger();
        QTRY_VERIFY(TopDialog(QStringLiteral("Vector - Cursor2")));
        Store().Disp.Active = 4;
        vector->trigger();
        QTRY_VERIFY(TopDialog(QStringLiteral("Vector - Cursor4")));
        QPointer<QDialog> two = TopDialog(QStringLiteral("Vector - Cursor2"));
        QVERIFY(QTest::qWaitForWindowExposed(two));
        // Esc asks the frame, which closes exactly that window.
        QTest::keyClick(two, Qt::Key_Escape);
        QTRY_VERIFY(TopDialog(QStringLiteral("Vector - Cursor2")) == nullptr);
        QVERIFY(TopDialog(QStringLiteral("Vector - Cursor4")));

        // The spectrum: cursor 0 within the first sixteen cycles gives the first range error,
        // shown after the paint.
        platform::MessageBoxRecorder boxes;
        Store().Disp.NewLine[0] = 100;
        spectrum->trigger();
        QTRY_VERIFY(TopDialog(QStringLiteral("Display Frequency Spectrum")));
        QTRY_COMPARE(boxes.Count(), size_t(1));
        QCOMPARE(QByteArray(boxes.Last().caption.c_str()), QByteArray("PLG_FOURIER"));
        QVERIFY(boxes.Last().text.find("less than 16cycles") != std::string::npos);
        // Closed through the frame and opened again with a usable range: no box.
        QTest::keyClick(TopDialog(QStringLiteral("Display Frequency Spectrum")), Qt::Key_Escape);
        QTRY_VERIFY(TopDialog(QStringLiteral("Display Frequency Spectrum")) == nullptr);
        Store().Disp.NewLine[0] = 16 * 64;
        Store().Disp.NewLine[4] = 16 * 64 + 1500;
        spectrum->trigger();
        QTRY_VERIFY(TopDialog(QStringLiteral("Display Frequency Spectrum")));
        QTest::qWait(100);
        QCOMPARE(boxes.Count(), size_t(1));

        v.End();
        QVERIFY(TopDialog(QStringLiteral("Vector - Cursor4")) == nullptr);
        QVERIFY(TopDialog(QStringLiteral("Display Frequency Spectrum")) == nullptr);
    }
};

QTEST_MAIN(VectorAndSpectrumInViewerTest)
#include "phasor_viewer_test.moc"
