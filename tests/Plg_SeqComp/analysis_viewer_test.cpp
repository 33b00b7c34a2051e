// The symmetrical-component, power and impedance windows inside the running viewer (offscreen):
// found beside the program, listed in the "&Analyze" menu in kind order after the RMS window,
// opened from it, repainted when the cursor moves, closed through the frame.
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QtTest/QtTest>

#include <functional>

#include "Plg_Ohm/OhmLines.h"
#include "Plg_SeqComp/SeqCompLines.h"
#include "Plg_Watt/WattLines.h"
#include "record/OscFile.h"
#include "tests/support/PluginProbe.h"
#include "tests/Plg_SeqComp/PictureRows.h"
#include "tests/support/StartedViewer.h"
#include "tools/recordgen/RecordGen.h"
#include "viewer/CMainFrame.h"
#include "viewer/COndraApp.h"
#include "viewer/PluginHost.h"
#include "viewer/core/FrameCore.h"

namespace {

struct Window {
    const char* menuText;
    int kind;
    const char* title;
    // The window's picture for its width, and the text of its first value row.
    std::function<pic::Picture(const plugin::HostView&, int width)> picture;
    const char* valueMark;
    int valueY;
};

const Window kWindows[] = {
    {"Symme&trical Component", 12, "Symmetrical component",
     [](const plugin::HostView& h, int) { return seqcomp::BuildPicture(h); }, "deg.", 24},
    {"Power", 13, "Power", [](const plugin::HostView& h, int) { return watt::BuildPicture(h); },
     "W  ", 24},
    {"&Impedance", 14, "Impedance",
     [](const plugin::HostView& h, int w) { return ohm::BuildPicture(h, {}, w); }, "ohm", 44},
};

// What a window shows above its controls (the impedance window's button), drawn and expected.
QRect TableArea(QWidget& w) {
    int bottom = w.height();
    if (auto* b = w.findChild<QPushButton*>("1000")) bottom = b->y();
    return QRect(0, 0, w.width(), bottom);
}

}  // namespace

class AnalysisInViewerTest : public QObject {
    Q_OBJECT
    std::string dir_;

private slots:
    void initTestCase() { dir_ = testsupport::PrepareViewerArea("plg_analysis_viewer"); }

    void menuOpenRepaintClose() {
        SyntheticRecordOptions o;
        o.frequency = 4800;
        o.length = 9600;
        o.trigger = 4800;
        const std::vector<uint8_t> bytes = MakeSyntheticOscFile(o);
        const std::string path = dir_ + "analysis.osc";
        QVERIFY(WriteFileAtomically(path, bytes.data(), bytes.size()));

        testsupport::StartedViewer v({path});
        QVERIFY(v.ok);
        CMainFrame* frame = v.frame();
        QVERIFY(frame);

        QMenu* analyze = nullptr;
        for (QAction* a : frame->menuBar()->actions())
            if (a->text() == QStringLiteral("&Analyze")) analyze = a->menu();
        QVERIFY(analyze);
        // Kind order: RMS (11), then these three (12, 13, 14) in one group without separators.
        const QList<QAction*> items = analyze->actions();
        int rms = -1;
        for (int i = 0; i < items.size(); ++i)
            if (items[i]->text() == QStringLiteral("RMS Value")) rms = i;
        QVERIFY(rms >= 0);
        QVERIFY(rms + 3 < items.size());
        for (int k = 0; k < 3; ++k) {
            QAction* item = items[rms + 1 + k];
            QCOMPARE(item->text(), QString::fromLatin1(kWindows[k].menuText));
            const int id = item->data().toInt();
            QVERIFY(id >= 1104 && id <= 1123);
            QCOMPARE(PluginHost::Kind(id - 1104), kWindows[k].kind);
        }
        frame->UpdateCommandUI();

        for (int k = 0; k < 3; ++k) QVERIFY(frame->RunCommand(viewer::cmd::ForwardCycle));
        for (int k = 0; k < 3; ++k) {
            const Window& win = kWindows[k];
            QAction* item = items[rms + 1 + k];
            QVERIFY(item->isEnabled());
            item->trigger();
            QCoreApplication::processEvents();
            QPointer<QDialog> w = probe::FindWindow(QString::fromLatin1(win.title));
            QVERIFY2(w, win.title);
            QVERIFY(QTest::qWaitForWindowExposed(w));
            const QRect area = TableArea(*w);
            auto expected = [&] {
                const plugin::HostView host(PluginHost::HostData());
                return probe::Expected(*w, win.picture(host, w->width())).copy(area);
            };
            const pic::Picture now =
                win.picture(plugin::HostView(PluginHost::HostData()), w->width());
            const std::string row = rows::TextAt(now, 8, win.valueY);
            QVERIFY2(row.find(win.valueMark) != std::string::npos, row.c_str());
            const QImage before = expected();
            QCOMPARE(probe::Drawn(*w).copy(area), before);

            // The cursor moves: the frame's refresh reaches the plug-in, which repaints.
            probe::PaintCounter counter;
            w->installEventFilter(&counter);
            for (int s = 0; s < 5; ++s) QVERIFY(frame->RunCommand(viewer::cmd::ForwardSample));
            QTRY_VERIFY(counter.paints > 0);
            w->removeEventFilter(&counter);
            const QImage after = expected();
            QVERIFY2(after != before, win.title);
            QCOMPARE(probe::Drawn(*w).copy(area), after);

            // Esc asks the frame, which closes the window through the plug-in.
            QTest::keyClick(w, Qt::Key_Escape);
            QTRY_VERIFY(probe::FindWindow(QString::fromLatin1(win.title)) == nullptr);
            QTRY_VERIFY(w.isNull());
        }

        // Left open at the end: the frame's end shuts the plug-ins down with their windows.
        items[rms + 3]->trigger();
        QTRY_VERIFY(probe::FindWindow(QStringLiteral("Impedance")) != nullptr);
        v.End();
        QVERIFY(probe::FindWindow(QStringLiteral("Impedance")) == nullptr);
    }
};

QTEST_MAIN(AnalysisInViewerTest)
#include "analysis_viewer_test.moc"
