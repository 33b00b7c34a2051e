/*
 * The locus result window in Qt: it builds a menu bar and a canvas, routes the canvas's paint,
 * mouse and context-menu events back to CKisekiDlg, and runs menu commands against the viewer's
 * locus settings (LocusParams, or a private fallback when the host has none). A recompute is
 * requested by setting Disp.KisekiFirst to 1. The next PaintCanvas checks the inputs, recomputes
 * the points only while that flag is 1, clears it, then builds the relay figures and the picture.
 * A failed check during a requested recompute posts one message box after the paint, and closing
 * that box clears the request. Left-button drags pan the view or, after Expand the Area, mark a
 * zoom rectangle.
 */
#include "Plg_Locus/CKisekiDlg.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

#include "Plg_Locus/CKisekiPropertyDlg.h"
#include "Plg_Locus/VectDlg.h"
#include "common/LangText.h"
#include "platform/Encoding.h"
#include "platform/qt/Dialog.h"
#include "platform/qt/MessageBox.h"
#include "platform/qt/PictureRender.h"
#include "platform/qt/WindowMessage.h"

namespace {

// Host strings arrive in CP932 and are converted to QString by way of UTF-8.
QString Text(const std::string& cp932) {
    return QString::fromStdString(platform::Cp932ToUtf8(cp932));
}

constexpr uint32_t kMsgUnregisteredPhase = platform::WM_USER + 0x09;

// Any id that is not a plane command gives 0, which Command uses to tell plane commands apart from
// the rest.
int PlaneOfCommand(int id) {
    switch (id) {
        case kIdPlaneRX: return locus::kPlaneRX;
        case kIdPlaneVI: return locus::kPlaneVI;
        case kIdPlaneDGR: return locus::kPlaneDGR;
        case kIdPlaneXR: return locus::kPlaneXR;
        case kIdPlaneII: return locus::kPlaneII;
        case kIdPlaneVV: return locus::kPlaneVV;
        case kIdPlaneTI: return locus::kPlaneTI;
        default: return 0;
    }
}

// Channels the phase check of code 5 needs (voltage set, main-feeder current set).
bool PhaseAssigned(const plugin::HostView& host, int phase) {
    // Each phase code picks two element offsets. Codes 0-3 repeat a single offset; codes 4-6 pair
    // adjacent ones and wrap round, so code 6 checks offsets 2 and 0. Each offset is added to
    // kSouVa and to kSouIa.
    static constexpr int kPair[7][2] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {0, 1}, {1, 2}, {2, 0}};
    // Codes outside 0-6 count as unassigned.
    if (phase < 0 || phase > 6) return false;
    // For every element, both the voltage channel (set 0) and the current channel (set 1) are
    // needed; one negative SetChannel result fails the whole check.
    for (int e : {kPair[phase][0], kPair[phase][1]})
        if (host.SetChannel(0, kSouVa + e) < 0 || host.SetChannel(1, kSouIa + e) < 0) return false;
    return true;
}

// Message 0x409 to the locus window: the unregistered-phase text in a box, answer 1.
class LocusMessages : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        platform::WindowMessageEvent* m = platform::AsWindowMessage(e);
        // Every other event, including other window messages, goes to the default filter
        // unchanged.
        if (m == nullptr || m->msg != kMsgUnregisteredPhase)
            return QObject::eventFilter(watched, e);
        platform::ShowMessageBox(qobject_cast<QWidget*>(watched),
                                 GetLangText(plugin::Host().Language(), 171),
                                 platform::AppCaption(), platform::MB_OK);
        // Answer 1 and handled mark the message as answered, and returning true stops it here.
        m->result = 1;
        m->handled = true;
        return true;
    }
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// Canvas

LocusCanvas::LocusCanvas(CKisekiDlg* owner, QWidget* parent) : QWidget(parent), owner_(owner) {
    setMouseTracking(false);
    // No background erase before a paint, because PaintCanvas draws the whole area each time.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setObjectName(QStringLiteral("LocusCanvas"));
}

void LocusCanvas::paintEvent(QPaintEvent*) {
    QPainter p(this);
    owner_->PaintCanvas(p);
}

void LocusCanvas::mousePressEvent(QMouseEvent* e) {
    // Only the left button starts a press; moves below count only while it is held.
    if (e->button() == Qt::LeftButton) owner_->MousePress(e->position().toPoint());
}

void LocusCanvas::mouseMoveEvent(QMouseEvent* e) {
    if (e->buttons() & Qt::LeftButton) owner_->MouseMove(e->position().toPoint());
}

void LocusCanvas::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton) owner_->MouseRelease(e->position().toPoint());
}

void LocusCanvas::contextMenuEvent(QContextMenuEvent* e) {
    // A menu opened from the keyboard has no mouse position, so it appears 5 pixels in from the
    // canvas's top-left corner.
    const QPoint at =
        e->reason() == QContextMenuEvent::Keyboard ? mapToGlobal(QPoint(5, 5)) : e->globalPos();
    owner_->ContextMenu(at);
}

// ---------------------------------------------------------------------------------------------
// Window object

CKisekiDlg::CKisekiDlg(QObject* host)
    : ResultObject(host), points_(std::make_unique<locus::LocusPoints>()) {
    // Constructed inside DlgInitialize: the copied host table is there, the module is not yet
    // marked initialised.
    const ViewerSettings* s = plugin::HostView(&plugin::State().data).Setting();
    // The vector dialog exists only when Flag_KisekiPlus is nonzero at construction; every later
    // use first checks that vector_ is set.
    if (s != nullptr && s->Flag_KisekiPlus != 0) vector_ = std::make_unique<VectDlg>(this);
}

CKisekiDlg::~CKisekiDlg() = default;

LocusSettings& CKisekiDlg::Settings() {
    LocusSettings* k = plugin::Host().LocusParams();
    // Callers always get a reference. Changes made to fallback_ stay inside this object and never
    // reach the host.
    return k != nullptr ? *k : fallback_;
}

QString CKisekiDlg::Title() const {
    const plugin::HostView host = plugin::Host();
    const LocusSettings* k = host.LocusParams();
    // Without locus parameters the caption is built for plane 0.
    return Text(locus::LocusCaption(host.Language(), k ? k->Kdisp : 0));
}

void CKisekiDlg::Open() {
    ResultObject::Open();
    // The vector dialog's window is created after this one opens and, in Close, destroyed before
    // it closes.
    if (vector_) vector_->Create();
}

void CKisekiDlg::Close() {
    if (vector_) vector_->Destroy();
    ResultObject::Close();
}

bool CKisekiDlg::Invalidate() {
    // With no window, the call does nothing and returns false.
    if (!HasWindow()) return false;
    RequestRecompute();
    Repaint();
    return true;
}

int CKisekiDlg::OnCommand(int code) {
    if (code == kCmdPhaseCheck) {
        if (!HasWindow()) return 0;
        // Kiseki_YouSou is the phase code checked; a closed window answers 0.
        return PhaseAssigned(plugin::Host(), Settings().Kiseki_YouSou) ? 1 : 0;
    }
    return 0;
}

void CKisekiDlg::RequestRecompute() {
    // Does nothing when the viewer's display state cannot be written.
    if (ViewerState* d = plugin::Host().DispForWrite()) d->KisekiFirst = 1;
}

void CKisekiDlg::Repaint() {
    if (canvas_) canvas_->update();
}

QAction* CKisekiDlg::Action(int id) const {
    auto it = actions_.find(id);
    return it == actions_.end() ? nullptr : it->second;
}

void CKisekiDlg::OnWindowCreated(plugin::ResultWindow& w) {
    auto* layout = new QVBoxLayout(&w);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* bar = new QMenuBar(&w);
    menuBar_ = bar;
    // The map is rebuilt on each window creation, so ids always resolve to the current window's
    // actions.
    actions_.clear();
    auto add = [&](QMenu* m, int id, const char* text, bool checkable = false) {
        QAction* a = m->addAction(QString::fromLatin1(text));
        a->setObjectName(QString::number(id));
        a->setCheckable(checkable);
        // The window is the connection's context, so the connection ends with the window.
        QObject::connect(a, &QAction::triggered, &w, [this, id] { Command(id); });
        actions_[id] = a;
        return a;
    };
    QMenu* file = bar->addMenu(QStringLiteral("&File"));
    add(file, kIdPrint, "&Print");
    add(file, kIdExit, "E&xit");
    QMenu* view = bar->addMenu(QStringLiteral("&View"));
    add(view, kIdPlaneRX, "&R_X plane", true);
    add(view, kIdPlaneVI, "&V_I plane", true);
    add(view, kIdPlaneDGR, "&DGR plane", true);
    add(view, kIdPlaneXR, "&X_R plane", true);
    add(view, kIdPlaneII, "&I-I plane", true);
    add(view, kIdPlaneVV, "V-V plane", true);
    add(view, kIdPlaneTI, "&T-I plane", true);
    view->addSeparator();
    add(view, kIdShowScale, "Show Scale", true);
    add(view, kIdExpandArea, "Expand the &Area");
    add(view, kIdExpand, "Expand");
    add(view, kIdShorten, "&Shorten");
    add(view, kIdStartingPoint, "Going back to the starting point");
    add(view, kIdDefault, "&Default");
    QMenu* setting = bar->addMenu(QStringLiteral("&Setting"));
    add(setting, kIdSettingLocus, "Setting Locus");
    add(setting, kIdSettingPhaseSequence, "Setting Phase &Sequence");
    // Relay is an action placed directly on the bar, with no menu, but it is registered the same
    // way as the others.
    QAction* relay = bar->addAction(QStringLiteral("&Relay"));
    relay->setObjectName(QString::number(kIdRelay));
    QObject::connect(relay, &QAction::triggered, &w, [this] { Command(kIdRelay); });
    actions_[kIdRelay] = relay;
    layout->setMenuBar(bar);
    auto* canvas = new LocusCanvas(this, &w);
    layout->addWidget(canvas, 1);
    canvas_ = canvas;
    w.installEventFilter(new LocusMessages(&w));
    // Runs last because it disables Relay and checks plane actions, so actions_ must already be
    // filled.
    OnInitDialog();
}

void CKisekiDlg::OnInitDialog() {
    const plugin::HostView host = plugin::Host();
    LocusSettings& k = Settings();
    int32_t c0 = 0, c2 = 0;
    host.CursorPos(0, c0);
    host.CursorPos(2, c2);
    // The range opens on cursors 0 and 2; CursorPos results are ignored, so a failed read leaves
    // that position at 0.
    locus::OpenLocusSettings(k, host.Fs(), host.N(), host.CommonLength(), c0, c2);
    view_.grid = true;
    view_.zoomMode = false;
    view_.rubber = false;
    // The first paint computes the points.
    RequestRecompute();
    registration_ = 0;
    const ViewerSettings* s = host.Setting();
    // Relay is disabled only when settings exist and Flag_Relay is 0.
    if (s != nullptr && s->Flag_Relay == 0)
        if (QAction* a = Action(kIdRelay)) a->setEnabled(false);
    // The plane is forced to suit the first relay type of registration 0 before KdispValid is set.
    locus::ForceLocusPlane(locus::FirstRelayType(host, registration_), k);
    SetLocusCaption();
    k.KdispValid = 1;
}

void CKisekiDlg::SetLocusCaption() {
    if (Window() != nullptr) Window()->setWindowTitle(Title());
    const int plane = Settings().Kdisp;
    // The action whose plane equals Kdisp is checked and every other plane action unchecked.
    for (int id :
         {kIdPlaneRX, kIdPlaneVI, kIdPlaneDGR, kIdPlaneXR, kIdPlaneII, kIdPlaneVV, kIdPlaneTI})
        if (QAction* a = Action(id)) a->setChecked(PlaneOfCommand(id) == plane);
    if (QAction* a = Action(kIdShowScale)) a->setChecked(view_.grid);
}

locus::LocusRange CKisekiDlg::Range() {
    const plugin::HostView host = plugin::Host();
    return locus::MakeLocusRange(Settings(), host.Fs(), host.N(), host.CommonLength());
}

void CKisekiDlg::Command(int id) {
    const plugin::HostView host = plugin::Host();
    LocusSettings& k = Settings();
    const DlgHostData* d = host.Data();
    // A plane command switches Kdisp, updates caption and checks, and recomputes.
    if (const int plane = PlaneOfCommand(id)) {
        k.Kdisp = plane;
        SetLocusCaption();
        RequestRecompute();
        Repaint();
        return;
    }
    switch (id) {
        case kIdPrint:
            // Print and Phase Sequence are forwarded to the host as WM_COMMAND, using command ids
            // from the host data; nothing is sent without that data.
            if (d) platform::SendMessage(Host(), platform::WM_COMMAND, d->cmdHardCopy, 0);
            break;
        // Deferred with a zero timer, so OnCancel runs after the triggered handler has returned.
        case kIdExit: QTimer::singleShot(0, Window(), [this] { OnCancel(); }); break;
        case kIdShowScale:
            view_.grid = !view_.grid;
            SetLocusCaption();
            Repaint();
            break;
        case kIdSettingLocus: RunSettings(); break;
        case kIdSettingPhaseSequence:
            if (d) platform::SendMessage(Host(), platform::WM_COMMAND, d->cmdPhaseSequence, 0);
            break;
        case kIdRelay: EditRelay(); break;
        case kIdExpandArea:
            // Only arms zoom mode; the next left press starts the rectangle.
            view_.zoomMode = true;
            Repaint();
            break;
        case kIdExpand:
            // Scale changes need new points, while Starting Point and Show Scale only repaint.
            locus::ExpandScales(k, view_);
            RequestRecompute();
            Repaint();
            break;
        case kIdShorten:
            locus::ShortenScales(k, view_);
            RequestRecompute();
            Repaint();
            break;
        case kIdStartingPoint:
            view_.panX = view_.panY = 0;
            Repaint();
            break;
        case kIdDefault:
            locus::DefaultScales(k, view_);
            RequestRecompute();
            Repaint();
            break;
        default: break;
    }
}

void CKisekiDlg::RunSettings() {
    const plugin::HostView host = plugin::Host();
    LocusSettings& k = Settings();
    int32_t c0 = 0, c2 = 0;
    host.CursorPos(0, c0);
    host.CursorPos(2, c2);
    CKisekiPropertyDlg dlg(k, host.Language(), host.LabelScheme(), host.Fs(), host.N(),
                           host.CommonLength(), c0, c2, Window());
    // A cancelled dialog leaves the settings untouched.
    if (platform::ExecDialog(dlg) != QDialog::Accepted) return;
    const LocusSettings& v = dlg.Values();
    // Only these fields are taken from the dialog; Kdisp and every other field keep their values.
    k.StartTime = v.StartTime;
    k.EndTime = v.EndTime;
    k.Kiseki_YouSou = v.Kiseki_YouSou;
    k.Step = v.Step;
    k.ScaleV = v.ScaleV;
    k.ScaleI = v.ScaleI;
    k.ScaleO = v.ScaleO;
    k.ScaleT = v.ScaleT;
    k.TTime = v.TTime;
    k.TDist = v.TDist;
    k.TRelay = v.TRelay;
    k.Keisan = v.Keisan;
    k.TStep = v.TStep;
    RequestRecompute();
    // repaint() paints at once instead of scheduling a repaint as update() does.
    if (canvas_) canvas_->repaint();
    const ViewerSettings* s = host.Setting();
    // Unlike the paint path, this refresh needs Flag_KisekiPlus to be exactly 1.
    if (s != nullptr && s->Flag_KisekiPlus == 1 && vector_) vector_->RefreshVectorDialog();
}

void CKisekiDlg::EditRelay() {
    // The host edits relay elements for the current registration; an answer of 0 leaves everything
    // as it was.
    const intptr_t answer = platform::SendMessage(Host(), kMsgEditRelayElements,
                                                  static_cast<uintptr_t>(registration_), 0);
    if (answer == 0) return;
    // The registration comes from the answer's low word, and any value outside 0 to
    // kRelayRegistrations-1 becomes 0.
    const int reg = static_cast<int>(platform::LoWord(static_cast<uintptr_t>(answer)));
    registration_ = reg >= 0 && reg < kRelayRegistrations ? reg : 0;
    const plugin::HostView host = plugin::Host();
    // Marks the viewer settings as modified.
    if (ViewerSettings* s = host.SettingForWrite()) s->bModified = 1;
    RequestRecompute();
    locus::ForceLocusPlane(locus::FirstRelayType(host, registration_), Settings());
    SetLocusCaption();
    Repaint();
}

// ---------------------------------------------------------------------------------------------
// Paint

void CKisekiDlg::ShowCheckFailure(const std::string& text) {
    // Set before scheduling, so paints that run before the box appears queue no second box.
    messageBusy_ = true;
    // The QPointer gives the box a null parent if the window is gone; the timer, bound to the
    // window, does not fire after the window is destroyed.
    QPointer<plugin::ResultWindow> w = Window();
    // Shown after the paint has ended: a box must not run inside a paint.
    QTimer::singleShot(0, Window(), [this, w, text] {
        platform::ShowMessageBox(w.data(), text, platform::AppCaption(), platform::MB_OK);
        messageBusy_ = false;
        // Clearing the request stops the failure from being shown again until a new recompute is
        // asked for.
        if (ViewerState* d = plugin::Host().DispForWrite()) d->KisekiFirst = 0;
    });
}

void CKisekiDlg::PaintCanvas(QPainter& p) {
    const plugin::HostView host = plugin::Host();
    LocusSettings& k = Settings();
    // Reset on every paint, so a failed check or fs <= 0 draws a blank picture with no figures.
    blank_ = true;
    figures_ = {};
    if (host.Fs() > 0 && canvas_) {
        const locus::LocusInputs in = locus::GatherLocusInputs(host);
        const int type = locus::FirstRelayType(host, registration_);
        std::string failure;
        const ViewerState* disp = host.Disp();
        if (!locus::CheckLocusInputs(in, k, type, host.Language(), failure)) {
            // A box is posted only while a recompute is requested and none is pending; otherwise
            // the canvas stays blank silently.
            if (!messageBusy_ && disp != nullptr && disp->KisekiFirst != 0)
                ShowCheckFailure(failure);
        } else {
            const locus::LocusRange range = Range();
            const locus::LocusEnv env = locus::MakeLocusEnv(host, registration_, k);
            // The compute needs the flag to be exactly 1, whereas the failure box above accepts
            // any nonzero value.
            if (disp != nullptr && disp->KisekiFirst == 1) {
                QApplication::setOverrideCursor(Qt::WaitCursor);
                locus::ComputeLocusPoints(range, in, k, env, *points_);
                // Cleared after computing, so later paints (pan, zoom rectangle) reuse points_.
                if (ViewerState* d = host.DispForWrite()) d->KisekiFirst = 0;
                QApplication::restoreOverrideCursor();
                if (vector_) vector_->RefreshVectorDialog();
            }
            // Figures are rebuilt on every paint, with the origin taken from the canvas size and
            // the current view.
            figures_ = locus::BuildRelayFigures(
                host, in, k, registration_, env, range,
                locus::PlaneScales(k, locus::OriginX(canvas_->width(), view_),
                                   locus::OriginY(canvas_->height(), view_)));
            // One beep for each beep the figures ask for.
            for (int i = 0; i < figures_.beeps; ++i) QApplication::beep();
            blank_ = false;
        }
    }
    const pic::Picture picture = BuildPicture();
    platform::RenderPicture(p, picture);
    // The rendered picture's texts are kept after drawing.
    KeepTexts(picture);
}

pic::Picture CKisekiDlg::BuildPicture() {
    const int w = canvas_ ? canvas_->width() : 0, h = canvas_ ? canvas_->height() : 0;
    // A blank picture at the canvas size.
    if (blank_) return locus::BlankPicture(w, h);
    const plugin::HostView host = plugin::Host();
    locus::PaintInput in;
    in.width = w;
    in.height = h;
    in.language = host.Language();
    in.k = &Settings();
    in.view = view_;
    in.range = Range();
    in.points = points_.get();
    in.figures = &figures_;
    in.fs = host.Fs();
    const ViewerSettings* s = host.Setting();
    // The vector is drawn only when Flag_KisekiPlus is exactly 1.
    in.drawVector = s != nullptr && s->Flag_KisekiPlus == 1;
    // The measure lives until BuildLocusPicture returns, which in.measure relies on.
    const platform::QtTextMeasure measure;
    in.measure = &measure;
    return locus::BuildLocusPicture(in);
}

// ---------------------------------------------------------------------------------------------
// Mouse

void CKisekiDlg::MousePress(QPoint pos) {
    // A press during a drag, or with no canvas, is ignored.
    if (dragging_ || !canvas_) return;
    dragging_ = true;
    if (view_.zoomMode) {
        // The rubber band starts as a point at the press position.
        view_.x1 = view_.x2 = pos.x();
        view_.y1 = view_.y2 = pos.y();
        view_.rubber = true;
        Repaint();
    } else {
        // Panning offsets the pan from its value at the press: with panX 10 and a press at x 100,
        // a move to x 130 gives panX 40.
        dragStart_ = pos;
        panAtDragX_ = view_.panX;
        panAtDragY_ = view_.panY;
    }
    canvas_->setCursor(Qt::CrossCursor);
}

void CKisekiDlg::MouseMove(QPoint pos) {
    if (!dragging_) return;
    if (view_.zoomMode) {
        view_.x2 = pos.x();
        view_.y2 = pos.y();
    } else {
        view_.panX = panAtDragX_ + (pos.x() - dragStart_.x());
        view_.panY = panAtDragY_ + (pos.y() - dragStart_.y());
    }
    Repaint();  // no recomputation
}

void CKisekiDlg::MouseRelease(QPoint pos) {
    if (!dragging_ || !canvas_) return;
    dragging_ = false;
    // A pan drag ends with only the cursor restored.
    if (!view_.zoomMode) {
        canvas_->setCursor(Qt::ArrowCursor);
        return;
    }
    view_.zoomMode = false;
    view_.rubber = false;
    view_.x2 = pos.x();
    view_.y2 = pos.y();
    // Zoom mode and the rubber band end in every case; a recompute is asked for only when
    // ZoomToRectangle reports a change.
    if (locus::ZoomToRectangle(Settings(), view_, canvas_->width(), canvas_->height()))
        RequestRecompute();
    canvas_->setCursor(Qt::ArrowCursor);
    Repaint();
}

void CKisekiDlg::ContextMenu(QPoint globalPos) {
    QMenu menu;
    // The context menu reuses the bar's actions, so its entries run the same commands.
    for (int id : {kIdExpandArea, kIdExpand, kIdShorten, kIdStartingPoint, kIdDefault})
        if (QAction* a = Action(id)) menu.addAction(a);
    platform::ExecMenu(menu, globalPos);
}

// ---------------------------------------------------------------------------------------------
// Definition

namespace {

// Menu text number 172 in the host's language.
std::string MenuText(const plugin::HostView& host) { return GetLangText(host.Language(), 172); }
plugin::ResultObject* Create(QObject* host) { return new CKisekiDlg(host); }

}  // namespace

const plugin::Definition& LocusDefinition() {
    // The definition is built once and shared by every caller.
    static const plugin::Definition def{kKindLocus, &MenuText, &Create};
    return def;
}
