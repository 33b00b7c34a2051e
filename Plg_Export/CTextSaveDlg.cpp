/*
 * Builds and runs the text export dialog. It holds a time range with an interval, one of three
 * channel modes each with its own item check boxes, and the element's channel assignment. The
 * member mode is set from the radio group and used by EnableItemGroups and ReadOptions. DoModal
 * runs OnInitDialog before the dialog loop, setting the controls from mode and the host. Save
 * reads the fields into ExportOptions, checks them with textexport::CheckOptions, keeps them in
 * options_, asks for a file name and writes the CSV through platform::AtomicFileWriter; a
 * successful write closes the dialog.
 */
#include "Plg_Export/CTextSaveDlg.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>

#include "common/LangText.h"
#include "platform/Encoding.h"
#include "platform/FileIo.h"
#include "platform/qt/Dialog.h"
#include "platform/qt/FileDialog.h"
#include "platform/qt/MessageBox.h"
#include "platform/qt/Text.h"
#include "platform/qt/WindowMessage.h"
#include "plugin/ValueRules.h"

namespace {

constexpr const char* kCaption = "Plg_Export";

// Label texts of the nine statics per label scheme (Va Vb Vc Vo Ia Ib Ic Io, other-feeder Io).
constexpr int kStaticLabelIds[3][9] = {
    {73, 74, 75, 76, 77, 78, 79, 80, 80},
    {89, 90, 91, 76, 92, 93, 94, 80, 80},
    {74, 101, 89, 76, 78, 102, 92, 80, 80},
};

// Sets the object name to the decimal id and returns the widget, so it can be used in the same
// expression.
template <class W>
W* Named(W* w, int id) {
    w->setObjectName(QString::number(id));
    return w;
}

}  // namespace

CTextSaveDlg::CTextSaveDlg(const plugin::HostView& host, QObject* viewer,
                           int32_t phaseSequenceCommand, QWidget* parent)
    : QDialog(parent), host_(host), viewer_(viewer), phaseSequenceCommand_(phaseSequenceCommand) {
    setWindowTitle(QStringLiteral("Store Text"));
    setObjectName(QStringLiteral("129"));
    auto* top = new QVBoxLayout(this);

    // The range.
    auto* range = new QHBoxLayout;
    start_ = Named(new QLineEdit(QStringLiteral("0"), this), 1017);
    end_ = Named(new QLineEdit(QStringLiteral("0"), this), 1018);
    interval_ = Named(new QLineEdit(QStringLiteral("0"), this), 1019);
    range->addWidget(new QLabel(QStringLiteral("From"), this));
    range->addWidget(start_);
    range->addWidget(new QLabel(QStringLiteral("msec   to"), this));
    range->addWidget(end_);
    range->addWidget(new QLabel(QStringLiteral("msec"), this));
    range->addWidget(interval_);
    range->addWidget(new QLabel(QStringLiteral("msec each, saving the analyzing result "), this));
    auto* all = Named(new QPushButton(QStringLiteral("All(&A)"), this), 1035);
    range->addWidget(all);
    top->addLayout(range);

    // The channel choice, its item group beside each mode.
    modes_ = new QButtonGroup(this);
    auto* grid = new QGridLayout;
    const char* modeTexts[3] = {"Phase Sequence", "1&6ch.", "&1ch."};
    for (int m = 0; m < 3; ++m) {
        // Radio id m is both the row of its mode and the index of its item group, so the idClicked
        // handler and EnableItemGroups use the id directly.
        auto* r = Named(new QRadioButton(QString::fromLatin1(modeTexts[m]), this), 1000 + m);
        modes_->addButton(r, m);
        grid->addWidget(r, m, 0, Qt::AlignTop);
        groups_[m] = Named(new QGroupBox(QStringLiteral("Item"), this), 1031 + m);
        grid->addWidget(groups_[m], m, 1);
    }
    // Each check box is parented to its mode's group box.
    auto check = [this](int group, int id, const char* text) {
        return Named(new QCheckBox(QString::fromLatin1(text), groups_[group]), id);
    };
    elementItems_[0] = check(0, 1004, "In&stant. value");
    elementItems_[1] = check(0, 1007, "RMS value");
    elementItems_[2] = check(0, 1010, "&Frequency");
    elementItems_[3] = check(0, 1014, "S.C.");
    elementItems_[4] = check(0, 1015, "Power");
    elementItems_[5] = check(0, 1016, "&Impedance");
    allItems_[0] = check(1, 1005, "Instant. value");
    allItems_[1] = check(1, 1008, "RMS value");
    allItems_[2] = check(1, 1011, "Frequency");
    oneItems_[0] = check(2, 1006, "Instant. value");
    oneItems_[1] = check(2, 1009, "RMS value");
    oneItems_[2] = check(2, 1012, "Frequency");
    oneItems_[3] = check(2, 1013, "&Harmonics");
    auto* g0 = new QGridLayout(groups_[0]);
    for (int i = 0; i < 6; ++i) g0->addWidget(elementItems_[i], i / 3, i % 3);
    auto* g1 = new QHBoxLayout(groups_[1]);
    for (QCheckBox* c : allItems_) g1->addWidget(c);
    auto* g2 = new QHBoxLayout(groups_[2]);
    for (QCheckBox* c : oneItems_) g2->addWidget(c);
    channel_ = Named(new QComboBox(this), 1034);
    // The items are the channel numbers 1..16. ReadOptions parses the current text back into a
    // number.
    for (int c = 1; c <= 16; ++c) channel_->addItem(QString::number(c));
    grid->addWidget(channel_, 2, 2, Qt::AlignTop);
    top->addLayout(grid);

    // The element's channels.
    auto* element = new QGridLayout;
    for (int i = 0; i < 9; ++i) {
        statics_[i] = Named(new QLabel(this), 1022 + i);
        // Statics 0..3 go in row 0 and 4..7 in row 1. Static 8 (i / 4 is 2) goes in row 2, column
        // 0, next to the phase sequence button in column 1.
        element->addWidget(statics_[i], i / 4 == 2 ? 2 : i / 4, i % 4);
    }
    auto* sequence = Named(new QPushButton(QStringLiteral("Set &Phase Seq."), this), 3);
    element->addWidget(sequence, 2, 1);
    top->addLayout(element);
    top->addWidget(new QLabel(QStringLiteral("S.C. : Symmetrical component"), this));

    auto* buttons = new QHBoxLayout;
    auto* save = Named(new QPushButton(QStringLiteral("&Save"), this), 1020);
    auto* cancel = Named(new QPushButton(QStringLiteral("Cancel"), this), 2);
    save->setDefault(true);
    buttons->addStretch();
    buttons->addWidget(save);
    buttons->addWidget(cancel);
    top->addLayout(buttons);

    connect(modes_, &QButtonGroup::idClicked, this, [this](int m) {
        // mode is stored before the groups are switched, so ReadOptions sees the mode that was
        // clicked.
        mode = m;
        EnableItemGroups(m);
    });
    connect(all, &QPushButton::clicked, this, [this] { OnAll(); });
    connect(sequence, &QPushButton::clicked, this, [this] { OnSetPhaseSequence(); });
    connect(save, &QPushButton::clicked, this, [this] { OnSave(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

int CTextSaveDlg::DoModal() {
    OnInitDialog();
    return platform::ExecDialog(*this);
}

void CTextSaveDlg::OnInitDialog() {
    // With mode outside 0..2, button returns null and no radio is checked.
    if (QAbstractButton* b = modes_->button(mode)) b->setChecked(true);
    channel_->setCurrentIndex(0);
    ShowPhaseSequence();
    EnableItemGroups(mode);
    OnAll();
}

void CTextSaveDlg::EnableItemGroups(int m) {
    // Only group m and its check boxes are enabled. The channel combo is enabled only for mode 2.
    for (int g = 0; g < 3; ++g) groups_[g]->setEnabled(g == m);
    for (QCheckBox* c : elementItems_) c->setEnabled(m == 0);
    for (QCheckBox* c : allItems_) c->setEnabled(m == 1);
    for (QCheckBox* c : oneItems_) c->setEnabled(m == 2);
    channel_->setEnabled(m == 2);
}

void CTextSaveDlg::ShowPhaseSequence() {
    const int lang = host_.Language();
    const int scheme = host_.LabelScheme();
    for (int i = 0; i < 9; ++i) {
        // Statics 0..3 use assignment 0, statics 4..7 use assignment 1 and the last one uses
        // assignment 2, following the label order of kStaticLabelIds.
        const int selection = i < 4 ? 0 : i < 8 ? 1 : 2;
        const int c = host_.SetChannel(selection, i);
        const char* label = GetLangText(lang, kStaticLabelIds[scheme][i]);
        // A negative channel means none is set, and the static shows text 161 with the label.
        // Otherwise text 162 shows the label and the 1-based channel, so index 0 reads as 1.
        const std::string text = c < 0 ? plugin::FormatText(GetLangText(lang, 161), label)
                                       : plugin::FormatText(GetLangText(lang, 162), label, c + 1);
        statics_[i]->setText(platform::FromCp932(text));
    }
    channel_->setCurrentIndex(0);
}

void CTextSaveDlg::OnSetPhaseSequence() {
    // Without a viewer no command is sent. The labels are still reread from the host afterwards.
    if (viewer_ != nullptr)
        platform::SendMessage(viewer_, platform::WM_COMMAND,
                              static_cast<uintptr_t>(phaseSequenceCommand_), 0);
    ShowPhaseSequence();
}

void CTextSaveDlg::OnAll() {
    start_->setText(QStringLiteral("0"));
    // The end text is derived from the host's sampling frequency and common length.
    end_->setText(QString::fromStdString(textexport::AllEndText(host_.Fs(), host_.CommonLength())));
}

void CTextSaveDlg::Say(const std::string& textCp932) {
    platform::ShowMessageBox(this, textCp932, kCaption,
                             platform::MB_OK | platform::MB_ICONEXCLAMATION);
}

bool CTextSaveDlg::ReadOptions(textexport::ExportOptions& opts) {
    // Start, end and interval are read in that order. The first one that is not a number gets
    // focus with its text selected, and the values read before it stay in opts.
    QLineEdit* fields[3] = {start_, end_, interval_};
    double* values[3] = {&opts.start, &opts.end, &opts.interval};
    for (int i = 0; i < 3; ++i) {
        bool ok = false;
        const double v = fields[i]->text().trimmed().toDouble(&ok);
        if (!ok) {
            Say("Please enter a number.");
            fields[i]->setFocus();
            fields[i]->selectAll();
            return false;
        }
        *values[i] = v;
    }
    opts.mode = mode;
    // All items are cleared first, so only the current mode's check boxes can end up set. Any
    // other mode leaves every item false.
    for (bool& b : opts.items) b = false;
    using namespace textexport;
    if (mode == kModeElement) {
        const int items[6] = {kItemInstant,     kItemRms,   kItemFrequency,
                              kItemSymmetrical, kItemPower, kItemImpedance};
        for (int i = 0; i < 6; ++i) opts.items[items[i]] = elementItems_[i]->isChecked();
    } else if (mode == kModeAll) {
        const int items[3] = {kItemInstant, kItemRms, kItemFrequency};
        for (int i = 0; i < 3; ++i) opts.items[items[i]] = allItems_[i]->isChecked();
    } else if (mode == kModeOne) {
        const int items[4] = {kItemInstant, kItemRms, kItemFrequency, kItemHarmonics};
        for (int i = 0; i < 4; ++i) opts.items[items[i]] = oneItems_[i]->isChecked();
    }
    bool ok = false;
    // A combo text that does not parse as a number gives channel 0.
    const int number = channel_->currentText().trimmed().toInt(&ok);
    opts.channelNumber = ok ? number : 0;
    return true;
}

void CTextSaveDlg::OnSave() {
    textexport::ExportOptions opts;
    if (!ReadOptions(opts)) return;
    const int lang = host_.Language();
    // CheckOptions gives 0 when the options pass; otherwise it gives the id of the message text to
    // show.
    const int failed = textexport::CheckOptions(opts, host_.Fs(), host_.CommonLength());
    if (failed == 123) {
        // Texts 123 and 125 take a number: 16 for text 123, and the end limit for the current
        // frequency and length for text 125.
        Say(plugin::FormatText(GetLangText(lang, 123), 16));
        return;
    }
    if (failed == 125) {
        Say(plugin::FormatText(GetLangText(lang, 125),
                               textexport::EndLimitMs(host_.Fs(), host_.CommonLength())));
        return;
    }
    if (failed != 0) {
        Say(GetLangText(lang, failed));
        return;
    }
    // options_ is kept before the file name is asked, since WriteCsv reads options_.
    options_ = opts;
    const std::string path = AskSavePath();
    // An empty path means no file was chosen; the dialog stays open.
    if (path.empty()) return;
    // Closing is queued to run after this handler returns, and happens only when the file was
    // written.
    if (WriteCsv(path)) QTimer::singleShot(0, this, &QDialog::reject);
}

std::string CTextSaveDlg::AskSavePath() {
    platform::FileDialogRequest ask;
    ask.filter = "CSV Files (*.csv)";
    ask.defaultSuffix = "csv";
    // The dialog opens in the folder of the record the viewer holds (its main window's file).
    if (QWidget* main = platform::OwnerWindow(viewer_)) {
        const QString record = main->windowFilePath();
        if (!record.isEmpty()) ask.start = QFileInfo(record).absolutePath().toStdString();
    }
    return platform::AskFileName(this, ask);
}

bool CTextSaveDlg::WriteCsv(const std::string& path) {
    // The text, then the file and the cause of the failure on the next line.
    const std::string cannotOpen = GetLangText(host_.Language(), 128);
    platform::AtomicFileWriter file(path);
    // The message text is in cp932, so the UTF-8 failure description is converted before the two
    // are joined.
    auto failed = [&] {
        Say(cannotOpen + "\n" +
            platform::Utf8ToCp932(platform::FileFailure(path, platform::FailureCause(file.error()))));
        return false;
    };
    // A failure to open the file shows up in error right after the writer is constructed.
    if (file.error() != 0) return failed();
    // A copy is passed, so options_ keeps exactly what was checked.
    textexport::ExportOptions opts = options_;
    const bool written = textexport::WriteCsv(host_, opts, [&](std::string_view bytes) {
        return file.Write(bytes.data(), bytes.size());
    });
    // A failed piece or a failed flush leaves the old file as it was and is reported.
    if (!written || !file.Commit()) return failed();
    return true;
}
