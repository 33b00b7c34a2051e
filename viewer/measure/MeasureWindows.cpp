#include "viewer/measure/MeasureWindows.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QPointer>
#include <QScrollBar>
#include <QTimer>
#include <QWindow>
#include <QVBoxLayout>

#include <algorithm>
#include <map>
#include <memory>

#include "platform/qt/Dialog.h"
#include "platform/qt/Fonts.h"
#include "platform/qt/MessageBox.h"
#include "platform/qt/PictureRender.h"
#include "platform/qt/Text.h"
#include "platform/qt/WindowMessage.h"
#include "plugin/Skeleton.h"
#include "viewer/CMainFrame.h"
#include "viewer/Panes.h"
#include "viewer/PluginHost.h"
#include "viewer/ViewerMessages.h"
#include "viewer/core/FaultTime.h"
#include "viewer/core/FrameCore.h"
#include "viewer/core/Measure.h"

namespace measure {

namespace {

plugin::HostView ViewerHost() { return PluginHost::View(); }

struct WindowInfo {
    int templateId;
    const char* caption;
    int widthDlu, heightDlu;
};
// In the order of the frame's result-window slots; the slots of the time-axis adjustment (162)
// and the cursor selection (195) belong to the settings dialogs.
constexpr WindowInfo kWindows[CMainFrame::kResultWindows] = {
    {kFrequencyTemplate, "Frequency", 97, 275},
    {kHarmonicsTemplate, "Harmonics(%)", 531, 258},
    {kRmsTemplate, "RMS Value", 131, 275},
    {kPhaseTemplate, "Phase", 95, 275},
    {kInstantTemplate, "Instantaneous Value", 151, 275},
    {kCursorTimeTemplate, "Time between Cursors", 167, 301},
    {0, "", 0, 0},
    {kFaultStartTemplate, "Fault Time and RMS Value", 393, 243},
    {0, "", 0, 0},
    {kDiffVoltTemplate, "Difference Voltage Value", 122, 82},
};

// One measurement window's persistent object: the frame destroys the window when it is closed
// and asks for a new one at the next open; the object stays with the frame.
class MeasureObject : public plugin::ResultObject {
public:
    MeasureObject(CMainFrame* frame, const WindowInfo& info) : ResultObject(frame), info_(info) {}

    pic::Picture BuildPicture() override {
        if (info_.templateId == kFaultStartTemplate) return BuildFaultStartPicture(ViewerHost());
        return BuildMeasurePicture(info_.templateId, ViewerHost());
    }
    // Esc and the close box ask the frame, which destroys the window.
    void OnCancel() override {
        platform::PostMessage(Host(), viewer::WM_PLUGIN_CLOSED,
                              static_cast<uintptr_t>(info_.templateId), 0);
    }
    QString Title() const override { return QString::fromLatin1(info_.caption); }
    int WidthDlu() const override { return info_.widthDlu; }
    int HeightDlu() const override { return info_.heightDlu; }

protected:
    void OnWindowCreated(plugin::ResultWindow& w) override {
        QPalette pal = w.palette();
        pal.setColor(QPalette::Window, QColor(0xC0, 0xC0, 0xC0));
        w.setPalette(pal);
    }

private:
    WindowInfo info_;
};

// The objects of one frame, deleted with it.
class MeasureObjects : public QObject {
public:
    static constexpr const char* kName = "MeasureObjects";
    explicit MeasureObjects(CMainFrame* frame) : QObject(frame), frame_(frame) {
        setObjectName(kName);
    }
    MeasureObject& Of(int index) {
        auto& o = objects_[index];
        if (!o) o = std::make_unique<MeasureObject>(frame_, kWindows[index]);
        return *o;
    }

private:
    CMainFrame* frame_;
    std::map<int, std::unique_ptr<MeasureObject>> objects_;
};

MeasureObjects& ObjectsOf(CMainFrame* frame) {
    // Found by name: the holder has no meta-object of its own to be found by type.
    QObject* found = frame->findChild<QObject*>(MeasureObjects::kName, Qt::FindDirectChildrenOnly);
    if (found == nullptr) return *new MeasureObjects(frame);
    return *static_cast<MeasureObjects*>(found);
}

QWidget* CreateMeasureWindow(int index, CMainFrame* frame) {
    if (frame == nullptr || index < 0 || index >= CMainFrame::kResultWindows) return nullptr;
    if (kWindows[index].templateId == 0) return nullptr;
    MeasureObject& o = ObjectsOf(frame).Of(index);
    o.Open();
    return o.Window();
}

// The automatic search after a record is shown: cursors, origin and scroll on a find; the
// fault-start window opens either way, with no message.
// Moves a window beside the fault (cursor 0 to cursor 2 on the waveform pane), so that the fault
// stays in sight, inside the main window's free area (below its tool bar, clear of its scroll
// bars, on the screen), so that it hides no bar and lies on what the hard copy of the main
// window takes; where the window fits beside the fault only with the view moved, the view moves
// by whole cycles.
void PlaceBesideTheFault(CMainFrame& frame, QWidget* window) {
    CWaveView* wave = frame.WaveView();
    QScreen* screen = window != nullptr ? window->screen() : nullptr;
    QWidget* central = frame.centralWidget();
    if (wave == nullptr || screen == nullptr || central == nullptr) return;
    QWidget* port = wave->viewport();
    RecordStore& st = Store();
    ViewerState& d = st.Disp;
    const double X = viewer::EffectiveX(d);
    auto paneX = [&](int32_t sample) {
        const double x = sample * X - wave->HScroll();
        return static_cast<int>(std::clamp(x, -1e6, 1e6));
    };
    const QPoint portAt = port->mapToGlobal(QPoint(0, 0));
    QRect area(central->mapToGlobal(QPoint(0, 0)), central->size());
    if (QScrollBar* v = frame.SharedVScrollBar(); v != nullptr && v->isVisible())
        area.setRight(v->mapToGlobal(QPoint(0, 0)).x() - 1);
    if (QScrollBar* h = wave->horizontalScrollBar(); h != nullptr && h->isVisible())
        area.setBottom(h->mapToGlobal(QPoint(0, 0)).y() - 1);
    area = area.intersected(screen->availableGeometry());
    // The window's frame, before the window manager has put one around it, as wide as the main
    // window's.
    QSize size = window->frameGeometry().size();
    if (size == window->size()) size += frame.frameGeometry().size() - frame.size();
    const int n = std::max(st.SamplesPerCycle, 1);
    viewer::BesideRequest r;
    r.areaX = area.x();
    r.areaY = area.y();
    r.areaW = area.width();
    r.areaH = area.height();
    r.left = portAt.x() + paneX(d.NewLine[0]);
    r.right = portAt.x() + paneX(d.NewLine[2]);
    r.paneLeft = portAt.x();
    r.paneRight = portAt.x() + port->width();
    r.w = size.width();
    r.h = size.height();
    // How far the view can move: from what it shows (the origin as scrolled) to either end.
    r.cycle = n * X;
    const int scroll = wave->HScroll();
    r.earlier = static_cast<int>(scroll / r.cycle);
    r.later = static_cast<int>((wave->horizontalScrollBar()->maximum() - scroll) / r.cycle);
    const viewer::WindowSpot spot = viewer::PlaceBeside(r);
    if (spot.cycles != 0) {
        d.Time = std::max(0, viewer::SampleAtPixel(scroll, X) + spot.cycles * n);
        wave->SetHScroll(viewer::ScrollPositionOf(d.Time, X));
        frame.OnStateChanged(CMainFrame::kStateScale);
    }
    window->move(spot.x, spot.y);
}

// The same once the main window and the window are on the screen where the window manager put
// them (their places and frames are known only then); at once where they are already.
void PlaceBesideTheFaultWhenShown(CMainFrame& frame, QWidget* window) {
    if (window == nullptr) return;
    auto shown = [](QWidget* w) { return w->windowHandle() && w->windowHandle()->isExposed(); };
    if (shown(&frame) && shown(window)) {
        PlaceBesideTheFault(frame, window);
        return;
    }
    auto* wait = new QTimer(window);
    wait->setInterval(20);
    QPointer<CMainFrame> f(&frame);
    QObject::connect(wait, &QTimer::timeout, window, [wait, f, window, shown, tries = 0]() mutable {
        if (f.isNull() || !window->isVisible() || ++tries > 250) {
            wait->deleteLater();
            return;
        }
        if (!shown(f.data()) || !shown(window)) return;
        wait->deleteLater();
        PlaceBesideTheFault(*f, window);
    });
    wait->start();
}

void AutomaticFaultSearch(CMainFrame& frame) {
    RecordStore& st = Store();
    const int32_t cursor1 = st.Disp.NewLine[1];
    const bool found = FaultSearchOnOpen(st) == 1;
    if (!found && st.Disp.NewLine[1] != cursor1) frame.OnStateChanged(CMainFrame::kStateCursor);
    if (found) {
        // Cursor 0 about half a cycle from the left edge, on a whole cycle (no small-scroll
        // rounding on this path, unlike the menu command's).
        const int n = std::max(st.SamplesPerCycle, 1);
        st.Disp.Time = ((st.Disp.NewLine[0] - n / 2) / n) * n;
        if (frame.WaveView() != nullptr)
            frame.WaveView()->SetHScroll(
                static_cast<int>(st.Disp.Time * viewer::EffectiveX(st.Disp)));
        frame.OnStateChanged(CMainFrame::kStateCursor | CMainFrame::kStateScale);
    }
    for (int i = 0; i < CMainFrame::kResultWindows; ++i)
        if (kWindows[i].templateId == kFaultStartTemplate) {
            frame.OpenResultWindow(i);
            if (found) PlaceBesideTheFaultWhenShown(frame, frame.ResultWindow(i));
        }
}

// The RMS list's page on screen: DrawRmsList at scale 1 with a font of height 12.
class RmsListView : public QWidget {
public:
    explicit RmsListView(QWidget* parent) : QWidget(parent) { setMinimumSize(680, 420); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const plugin::HostView host = ViewerHost();
        const OscFileHeader* h = host.Header();
        if (h == nullptr) return;
        const pic::Font font = MeasureFont(host.Language(), 12);
        platform::RenderPicture(p, DrawRmsList(host, *h, 1.0, 0, font));
    }
};

}  // namespace

int TemplateOfSlot(int index) {
    return (index >= 0 && index < CMainFrame::kResultWindows) ? kWindows[index].templateId : 0;
}

int RunRmsListDialog(CMainFrame& frame) {
    QDialog dlg(&frame);
    dlg.setObjectName("163");
    dlg.setWindowTitle(QStringLiteral("List RMS Value"));
    auto* layout = new QVBoxLayout(&dlg);
    auto* view = new RmsListView(&dlg);
    view->setObjectName("RmsList");
    layout->addWidget(view);
    auto* print = new QPushButton(QStringLiteral("&Print"), &dlg);
    print->setObjectName("32876");
    print->setDefault(true);
    layout->addWidget(print, 0, Qt::AlignRight);
    dlg.resize(platform::DialogUnitsToPixels(454, 256));  // its template's size
    // The list is printed as a report page while the dialog stays open.
    QObject::connect(print, &QPushButton::clicked, &dlg,
                     [&frame] { frame.RunCommand(viewer::cmd::PrintRmsList); });
    return platform::ExecDialog(dlg);
}

bool RunDiffVoltSettingDialog(CMainFrame& frame) {
    QDialog dlg(&frame);
    dlg.setObjectName("2120");
    dlg.setWindowTitle(QStringLiteral("Difference Voltage Setting"));
    auto* grid = new QGridLayout(&dlg);
    grid->addWidget(new QLabel(QStringLiteral("Reference Voltage"), &dlg), 0, 0, 1, 4);
    static const char* const kLabels[2][4] = {{"Van1", "Vbn1", "Vcn1", "Vo1"},
                                              {"Van2", "Vbn2", "Vcn2", "Vo2"}};
    QComboBox* lists[2][4];
    ViewerSettings& s = Store().Setting;
    for (int set = 0; set < 2; ++set)
        for (int i = 0; i < 4; ++i) {
            auto* box = new QComboBox(&dlg);
            box->setObjectName(QString::number(2130 + 4 * set + i));
            for (int c = 1; c <= 16; ++c) box->addItem(QString::number(c));
            // A stored byte outside the channels is shown clamped.
            box->setCurrentIndex(std::clamp<int>(s.Vn_ch[set][i], 0, 15));
            lists[set][i] = box;
            grid->addWidget(new QLabel(QString::fromLatin1(kLabels[set][i]), &dlg), 1 + i, 2 * set);
            grid->addWidget(box, 1 + i, 2 * set + 1);
        }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dlg);
    buttons->button(QDialogButtonBox::Ok)->setObjectName("1");
    buttons->button(QDialogButtonBox::Cancel)->setObjectName("2");
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dlg, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
    grid->addWidget(buttons, 5, 0, 1, 4);
    if (platform::ExecDialog(dlg) != QDialog::Accepted) return false;
    for (int set = 0; set < 2; ++set)
        for (int i = 0; i < 4; ++i)
            s.Vn_ch[set][i] = static_cast<int8_t>(lists[set][i]->currentIndex());
    frame.OnStateChanged(CMainFrame::kStateCursor);
    return true;
}

bool RunFaultTimeBox(CMainFrame& frame) {
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    const bool found = FindFaultTime(Store()) == 1;
    QGuiApplication::restoreOverrideCursor();
    if (!found) {
        platform::ShowMessageBox(&frame, "Voltage drop was not found out", platform::AppCaption(),
                                 platform::MB_OK);
        // An open fault-start window says now that nothing was found.
        frame.OnStateChanged(CMainFrame::kStateCursor);
        return false;
    }
    QDialog dlg(&frame);
    dlg.setObjectName("166");
    dlg.setWindowTitle(QStringLiteral("Fault-time Calculation"));
    auto* layout = new QVBoxLayout(&dlg);
    auto* text = new QLabel(
        platform::FromCp932(FaultTimeBoxText(LastFaultTime(), Store().Setting.SecondCycle)), &dlg);
    text->setObjectName("1084");
    text->setAlignment(Qt::AlignCenter);
    layout->addWidget(text);
    auto* ok = new QPushButton(QStringLiteral("OK"), &dlg);
    ok->setObjectName("1");
    ok->setDefault(true);
    QObject::connect(ok, &QPushButton::clicked, &dlg, &QDialog::accept);
    layout->addWidget(ok, 0, Qt::AlignHCenter);
    platform::ExecDialog(dlg);
    return true;
}

void InstallMeasureWindows() {
    CMainFrame::SetResultFactory(&CreateMeasureWindow);
    CMainFrame::SetFaultSearch([](CMainFrame& frame, bool automatic) {
        if (automatic) {
            AutomaticFaultSearch(frame);
            return true;
        }
        return RunFaultTimeBox(frame);
    });
    CMainFrame::SetMessageHandler(viewer::WM_FIND_FAULT_TIME, [](CMainFrame& frame, uintptr_t) {
        AutomaticFaultSearch(frame);
    });
    CMainFrame::SetCommandHandler(viewer::cmd::RmsList, [](CMainFrame& f) { RunRmsListDialog(f); });
    CMainFrame::SetCommandHandler(viewer::cmd::DiffVoltSetting,
                                  [](CMainFrame& f) { RunDiffVoltSettingDialog(f); });
}

}  // namespace measure
