/*
 * Builds the "Adjust CT" dialog in code and drives a correction session from it. The constructor
 * offers the current channels, turns the first two cursors into the millisecond range and loads
 * the start values and colours from the settings file. Preview runs ApplyRange, which checks the
 * channel, reads every field and hands the range to the session. It then runs Calculate, which
 * starts the fit and a single-shot timer; Poll re-arms that timer until the worker ends, and
 * FinishCalculate takes the results. OK is enabled only after a successful fit and writes the
 * fitted curve back before closing.
 */
#include "viewer/dialogs/CtDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/qt/Dialog.h"
#include "platform/qt/Fonts.h"
#include "platform/qt/MessageBox.h"
#include "platform/qt/PictureRender.h"
#include "platform/qt/Text.h"

namespace {

// Size of the preview frame in dialog units; the constructor converts it to pixels with the
// dialog's own font.
constexpr int kFrameWidthDlu = 233;
constexpr int kFrameHeightDlu = 128;

// The preview frame: draws the dialog's preview picture.
class PreviewFrame : public QWidget {
public:
    PreviewFrame(const CSaturationRevisionDlg& dlg, QWidget* parent) : QWidget(parent), dlg_(dlg) {}

protected:
    // The picture is rebuilt from the dialog's session on every paint, so an update() call or a
    // resize is enough to refresh the preview.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        platform::RenderPicture(painter, dlg_.PreviewPicture());
    }

private:
    const CSaturationRevisionDlg& dlg_;
};

// The & in the text marks the mnemonic that moves focus to the buddy; a plain unit label passes no
// buddy.
QLabel* Label(const char* text, QWidget* buddy, QWidget* parent) {
    auto* l = new QLabel(QString::fromLatin1(text), parent);
    if (buddy) l->setBuddy(buddy);
    return l;
}

// Read-only fields are used for the fit results, which the user cannot edit.
QLineEdit* Field(const char* id, QWidget* parent, bool readOnly = false) {
    auto* f = new QLineEdit(parent);
    f->setObjectName(QString::fromLatin1(id));
    f->setReadOnly(readOnly);
    return f;
}

// Row i of the value grid uses index i of all three arrays, in the order IDC, tau, IAC, omega, phi
// that results_ and the start values also follow.
const char* const kStartIds[5] = {"1185", "1186", "1187", "1188", "1189"};
const char* const kResultIds[5] = {"1194", "1195", "1196", "1197", "1198"};
const char* const kValueNames[5] = {"IDC", "tau", "IAC", "omega", "phi"};

}  // namespace

CSaturationRevisionDlg::CSaturationRevisionDlg(RecordStore& store, QWidget* parent)
    : QDialog(parent), store_(store), session_(store) {
    setObjectName(QStringLiteral("202"));
    setWindowTitle(QStringLiteral("Adjust CT"));
    setFont(platform::TemplateFont());  // "Courier New" 8

    channelList_ = new QComboBox(this);
    channelList_->setObjectName(QStringLiteral("1156"));
    startField_ = Field("1063", this);
    lengthField_ = Field("1192", this);
    for (int i = 0; i < 5; ++i) {
        startValueFields_[i] = Field(kStartIds[i], this);
        resultFields_[i] = Field(kResultIds[i], this, true);
    }
    acOnlyBox_ = new QCheckBox(QStringLiteral("AC Only(&A)"), this);
    acOnlyBox_->setObjectName(QStringLiteral("1199"));
    previewButton_ = new QPushButton(QStringLiteral("Preview(&P)"), this);
    previewButton_->setObjectName(QStringLiteral("1190"));
    okButton_ = new QPushButton(QStringLiteral("OK"), this);
    okButton_->setObjectName(QStringLiteral("1"));
    cancelButton_ = new QPushButton(QStringLiteral("Cancel"), this);
    cancelButton_->setObjectName(QStringLiteral("2"));
    // Enter presses Preview.
    okButton_->setAutoDefault(false);
    cancelButton_->setAutoDefault(false);
    previewButton_->setAutoDefault(false);
    // Only Preview is the default; auto-default is off on all three buttons so that a focused OK
    // or Cancel does not take Enter instead.
    previewButton_->setDefault(true);

    // The frame is 233 x 128 dialog units of the dialog font.
    frame_ = new PreviewFrame(*this, this);
    frame_->setObjectName(QStringLiteral("1191"));
    // The size is fixed because the preview draws one pixel per sample, so the frame's width
    // bounds how many samples are shown.
    frame_->setFixedSize(platform::DialogUnitsToPixels(kFrameWidthDlu, kFrameHeightDlu, font()));
    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("1193"));

    auto* top = new QHBoxLayout;
    top->addWidget(Label("Target&CH:", channelList_, this));
    top->addWidget(channelList_);
    top->addWidget(Label("Scope(&S):", startField_, this));
    top->addWidget(startField_);
    top->addWidget(Label("ms-", lengthField_, this));
    top->addWidget(lengthField_);
    top->addWidget(Label("ms", nullptr, this));
    auto* values = new QGridLayout;
    for (int i = 0; i < 5; ++i) {
        values->addWidget(Label(kValueNames[i], startValueFields_[i], this), i, 0);
        values->addWidget(startValueFields_[i], i, 1);
        values->addWidget(resultFields_[i], i, 2);
    }
    values->addWidget(acOnlyBox_, 5, 1);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(previewButton_);
    buttons->addWidget(okButton_);
    buttons->addWidget(cancelButton_);
    buttons->addStretch(1);
    auto* middle = new QHBoxLayout;
    middle->addLayout(values);
    middle->addLayout(buttons);
    auto* root = new QVBoxLayout(this);
    root->addLayout(top);
    root->addLayout(middle);
    root->addWidget(frame_, 0, Qt::AlignHCenter);
    root->addWidget(status_);

    connect(previewButton_, &QPushButton::clicked, this, &CSaturationRevisionDlg::OnPreview);
    connect(okButton_, &QPushButton::clicked, this, &CSaturationRevisionDlg::accept);
    connect(cancelButton_, &QPushButton::clicked, this, &CSaturationRevisionDlg::reject);
    connect(acOnlyBox_, &QCheckBox::clicked, this, &CSaturationRevisionDlg::OnAcOnly);
    // Single-shot: Poll re-arms the timer itself while the fit runs, so polling stops as soon as
    // Poll stops restarting it.
    poll_.setSingleShot(true);
    connect(&poll_, &QTimer::timeout, this, &CSaturationRevisionDlg::Poll);

    // Channels: the last selected current channel, else the first one.
    const CtChannelOffer offer = OfferCurrentChannels(store_);
    // The items show 1-based channel numbers; ApplyRange parses the text back and subtracts 1.
    for (int c : offer.channels) {
        channelList_->addItem(QString::number(c + 1));
        if (c == offer.selected) channelList_->setCurrentIndex(channelList_->count() - 1);
    }
    // With no current channel the reject is queued, so the dialog closes once exec() runs its
    // event loop instead of inside the constructor.
    if (offer.channels.empty()) {
        Message(kCtNoCurrentChannel);
        QMetaObject::invokeMethod(this, &QDialog::reject, Qt::QueuedConnection);
    }
    // Connected only after filling the list, so the initial setCurrentIndex does not run
    // OnSelChangeChannel before the range and settings exist.
    connect(channelList_, &QComboBox::currentIndexChanged, this,
            &CSaturationRevisionDlg::OnSelChangeChannel);

    // Range between the first two cursors, in either order.
    const double fs = store_.SamplingFrequency;
    const int32_t c0 = store_.Disp.NewLine[0], c1 = store_.Disp.NewLine[1];
    rangeMs_ = RangeToMs(std::min(c0, c1), std::max(c0, c1), fs);

    // The default Omega is derived from the sampling frequency and samples per cycle, so the
    // settings are read with them; OK stays off until a fit succeeds.
    settings_ = ReadCtSettings(CtSettingsPath(store_.ExeDir), fs, store_.SamplesPerCycle);
    start_ = settings_.start;
    ShowFields();
    okButton_->setEnabled(false);
}

CSaturationRevisionDlg::~CSaturationRevisionDlg() {
    // Polling stops and the worker is cancelled so that no fit keeps running after the dialog is
    // gone.
    poll_.stop();
    session_.Cancel();
}

pic::Picture CSaturationRevisionDlg::PreviewPicture() const {
    CtPreviewFrame f;
    // Without a frame, the rectangle stays empty.
    f.right = frame_ ? frame_->width() : 0;
    f.bottom = frame_ ? frame_->height() : 0;
    return BuildCtPreview(session_.Preview(acOnly_, settings_.colours), f);
}

void CSaturationRevisionDlg::Message(const std::string& text) {
    platform::ShowMessageBox(this, text, platform::AppCaption(), platform::MB_OK);
}

// Writes the dialog's values to every field; the results show zeros until a fit has finished.
void CSaturationRevisionDlg::ShowFields() {
    startField_->setText(QString::fromStdString(FormatFieldDouble(rangeMs_.start)));
    lengthField_->setText(QString::fromStdString(FormatFieldDouble(rangeMs_.length)));
    const double starts[5] = {start_.idc, start_.tau, start_.iac, start_.omega, start_.phi};
    for (int i = 0; i < 5; ++i) {
        startValueFields_[i]->setText(QString::fromStdString(FormatFieldDouble(starts[i])));
        resultFields_[i]->setText(QString::fromStdString(FormatFieldDouble(results_[i])));
    }
    acOnlyBox_->setChecked(acOnly_);
}

// All seven fields are parsed into a scratch array first and copied only when every one is a
// number, so a bad field leaves the range and start values as they were.
bool CSaturationRevisionDlg::ReadFields() {
    QLineEdit* fields[7] = {startField_, lengthField_};
    double* targets[7] = {&rangeMs_.start, &rangeMs_.length, &start_.idc, &start_.tau,
                          &start_.iac,     &start_.omega,    &start_.phi};
    for (int i = 0; i < 5; ++i) fields[2 + i] = startValueFields_[i];
    double values[7];
    for (int i = 0; i < 7; ++i) {
        if (!ParseFieldDouble(fields[i]->text().toStdString(), values[i])) {
            Message(kCtEnterNumber);
            fields[i]->setFocus();
            fields[i]->selectAll();
            return false;
        }
    }
    for (int i = 0; i < 7; ++i) *targets[i] = values[i];
    acOnly_ = acOnlyBox_->isChecked();
    return true;
}

bool CSaturationRevisionDlg::ApplyRange() {
    bool number = false;
    // Text that is not a number becomes channel -1, which CheckCtChannel refuses.
    const int channel = channelList_->currentText().trimmed().toInt(&number) - 1;
    if (std::string m = CheckCtChannel(store_, number ? channel : -1); !m.empty()) {
        Message(m);
        return false;
    }
    if (!ReadFields()) return false;
    int32_t start = 0, end = 0;
    // A failed conversion (not a number, or outside the 32-bit range) gives the range message;
    // otherwise the session may still refuse the channel or the range.
    std::string m = MsToRange(rangeMs_, store_.SamplingFrequency, start, end)
                        ? session_.ApplyRange(channel, start, end)
                        : std::string(kCtRangeNotCorrect);
    if (!m.empty()) {
        Message(m);
        return false;
    }
    // A newly applied range makes the old results stale: they are zeroed, and OK is off until the
    // next fit succeeds.
    for (double& r : results_) r = 0.0;
    ShowFields();
    okButton_->setEnabled(false);
    return true;
}

void CSaturationRevisionDlg::OnPreview() {
    // Ignored while a fit runs; the dialog and the frame repaint even when the range is refused.
    if (!fitting_ && ApplyRange()) Calculate();
    update();
    frame_->update();
}

void CSaturationRevisionDlg::OnSelChangeChannel() {
    if (fitting_) return;
    // A channel change applies the range with all its checks at once, but it does not start a fit.
    ApplyRange();
    frame_->update();
}

void CSaturationRevisionDlg::OnAcOnly() {
    // The result is ignored: a bad field shows its message, but the box's state is still taken so
    // the preview redraws with or without the DC term.
    ReadFields();
    acOnly_ = acOnlyBox_->isChecked();
    frame_->update();
}

bool CSaturationRevisionDlg::Calculate() {
    // The check path stays empty unless [Debug] CheckParam is set; the first poll follows 10 ms
    // after the start.
    const std::string check = settings_.checkFile ? CtCheckFilePath(store_.ExeDir) : std::string();
    if (std::string m = session_.StartFit(start_, check); !m.empty()) {
        Message(m);
        return false;
    }
    SetFitting(true);
    poll_.start(10);
    return true;
}

void CSaturationRevisionDlg::SetFitting(bool on) {
    fitting_ = on;
    previewButton_->setEnabled(!on);
    channelList_->setEnabled(!on);
    // OK is only ever turned off here; FinishCalculate turns it on again after a successful fit.
    if (on) okButton_->setEnabled(false);
}

void CSaturationRevisionDlg::Poll() {
    if (!fitting_) return;
    if (session_.Running()) {
        status_->setText(QString::fromStdString(CtWaitText(session_.Progress())));
        // repaint() draws the new progress at once instead of waiting for the next paint event.
        status_->repaint();
        poll_.start(200);
        return;
    }
    FinishCalculate();
}

void CSaturationRevisionDlg::FinishCalculate() {
    SetFitting(false);
    const std::string m = session_.FinishFit();
    // A cancelled fit gives an empty message without fitDone, so it takes the quiet branch and
    // shows no box.
    if (m.empty() && session_.fitDone()) {
        const FitVector& a = session_.parameters();
        results_[0] = RoundHalfAwayFromZero(a[1], 2);
        // Tau keeps 4 decimals and the others keep 2; a[0] is not shown. Example: tau 0.012345
        // plus 0.00005 is 0.012395, times 10^4 is 123.95, truncated to 123, shown as 0.0123.
        results_[1] = RoundHalfAwayFromZero(a[2], 4);
        results_[2] = RoundHalfAwayFromZero(a[3], 2);
        results_[3] = RoundHalfAwayFromZero(a[4], 2);
        results_[4] = RoundHalfAwayFromZero(a[5], 2);
        ShowFields();
        status_->clear();
        okButton_->setEnabled(true);
    } else {
        // The status keeps the last progress of the fit.
        status_->setText(QString::fromStdString(CtWaitText(session_.Progress())));
        if (!m.empty()) Message(m);
        ShowFields();
    }
    update();
    frame_->update();
}

void CSaturationRevisionDlg::accept() {
    // OK does nothing while a fit runs or before one succeeded; a field edited into a non-number
    // also keeps the dialog open.
    if (fitting_ || !session_.fitDone()) return;
    if (!ReadFields()) return;
    session_.WriteBack(acOnly_);
    QDialog::accept();
}

void CSaturationRevisionDlg::reject() {
    // A running fit is stopped before the close; the queued reject for a missing channel also ends
    // here.
    if (fitting_) {
        poll_.stop();
        session_.Cancel();
        SetFitting(false);
    }
    QDialog::reject();
}

CWaitDlg::CWaitDlg(QWidget* owner) : QDialog(platform::OwnerWindow(owner)) {
    setObjectName(QStringLiteral("198"));
    setWindowTitle(QStringLiteral("Operating..."));
    setModal(false);
    // The dialog shows only a title bar, with no close button.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    auto* layout = new QVBoxLayout(this);
    auto* first = new QLabel(QStringLiteral("Operating..."), this);
    auto* second = new QLabel(QStringLiteral("Please wait for a moment."), this);
    first->setAlignment(Qt::AlignCenter);
    second->setAlignment(Qt::AlignCenter);
    layout->addWidget(first);
    layout->addWidget(second);
}
