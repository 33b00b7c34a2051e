/*
 * Builds the record's property dialog and hands the store's channel and relay records to the
 * settings library's sheets and back. The constructor lays out read-only rows from the store's
 * header, adds the current COMTRADE import's full stamps when that import came from COMTRADE, and
 * ends with an editable comment. OK converts the comment to CP932 and keeps the dialog open when
 * it is too long; RunPropertyDialog copies it out only after OK. Without ONDRA_HAVE_ELEMCONF both
 * sheet functions open nothing and answer as after Cancel.
 */
#include "viewer/dialogs/PropertyDialog.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cstring>

#include "common/LangText.h"
#include "platform/FixedStr.h"
#include "platform/qt/Dialog.h"
#include "platform/qt/Fonts.h"
#include "platform/qt/MessageBox.h"
#include "platform/qt/Text.h"
#include "viewer/CMainFrame.h"
#include "viewer/core/DialogRules.h"
#include "platform/qt/EditCheck.h"
#include "record/ComtradeImport.h"
#include "record/ShownNames.h"
#ifdef ONDRA_HAVE_ELEMCONF
#include "ElemConf/ElemConfApi.h"
#include "ElemConf/YousoSheet.h"
#endif

using namespace viewer;

namespace {

constexpr int kPropertyFontPixels = 12;  // 9 points at 96 dots per inch

// A label for CP932 bytes, converted for display; its objectName is the control id, so the control
// can be found by number.
QLabel* Value(const std::string& cp932, int id, QWidget* parent) {
    auto* l = new QLabel(platform::FromCp932(cp932), parent);
    l->setObjectName(QString::number(id));
    return l;
}

// The UTF-8 counterpart of Value, for the shown names and the import's stamps, which arrive as
// UTF-8.
QLabel* Utf8Value(const std::string& utf8, int id, QWidget* parent) {
    auto* l = new QLabel(QString::fromStdString(utf8), parent);
    l->setObjectName(QString::number(id));
    return l;
}

}  // namespace

// comment_ starts as the caller's comment and is replaced only in accept, after the length check
// has passed.
CPropertyDlg::CPropertyDlg(RecordStore& store, const std::string& commentCp932, QWidget* parent)
    : QDialog(parent), store_(store), comment_(commentCp932) {
    setObjectName(QStringLiteral("160"));
    setWindowTitle(QStringLiteral("Property"));
    // A font set on the dialog reaches every child widget that has no font of its own, so all rows
    // use it.
    setFont(platform::MakeFont(std::string("Courier New"), kPropertyFontPixels));
    const OscFileHeader& h = store.Header;
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    int row = 0;
    // Each call puts the label in column 0 and the value in column 1, then moves to the next row,
    // so the rows appear in call order.
    auto add = [&](const char* label, QWidget* value) {
        grid->addWidget(new QLabel(QString::fromLatin1(label), this), row, 0);
        grid->addWidget(value, row++, 1);
    };
    // The trigger time text also takes the COMTRADE start fraction in nanoseconds, besides the
    // header and the store's date format.
    add("Trig. time :",
        Value(dlg::TriggerTimeText(h, store.DateFormat, comtrade::StartFractionNanoseconds(store)),
              1057, this));
    add("Control Center :", Value(platform::FixedStr(h.ATCName), 1058, this));
    add("Substation :",
        Utf8Value(names::Shown(names::Field::Station, 0, h.SSName, sizeof h.SSName), 1059, this));
    add("Group :",
        Utf8Value(names::Shown(names::Field::Device, 0, h.GroupName, sizeof h.GroupName), 1060,
                  this));
    add("Sampling frequency :", Value(dlg::SamplingFrequencyText(h), 1063, this));
    add("Trig. factor :",
        Value(dlg::TriggerFactorText(h.Factor, store.Setting.Flag_Denryoku), 1153, this));
    add("Rec. time :", Value(dlg::RecordingTimeText(h), 1061, this));
    // A record from another recorder keeps its stamps in full (the header holds whole seconds),
    // with the codes of its time zone.
    const comtrade::ImportInfo& import = comtrade::CurrentImport();
    // The flag comes from comtrade::CurrentImport(), not from the store, and decides whether the
    // four extra rows (1326 to 1329) are added.
    if (import.fromComtrade) {
        auto full = [&](const char* label, const std::string& utf8, int id) {
            add(label, Utf8Value(utf8, id, this));
        };
        full("Start time :", import.startStamp, 1326);
        full("Trig. stamp :", import.triggerStamp, 1327);
        full("Time code :", import.timeCode, 1328);
        full("Local code :", import.localCode, 1329);
    }
    edit_ = new CEditCheck(this);
    edit_->setObjectName(QStringLiteral("1062"));
    edit_->setText(platform::FromCp932(commentCp932));
    auto* commentLabel = new QLabel(QStringLiteral("&Comment :"), this);
    // The buddy makes the label's &C mnemonic move focus to the comment field.
    commentLabel->setBuddy(edit_);
    grid->addWidget(commentLabel, row, 0);
    grid->addWidget(edit_, row++, 1);
    layout->addLayout(grid);

    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    box->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("1"));
    box->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("2"));
    // An ActionRole button emits neither accepted nor rejected, so "Set Element" runs the sheet
    // without closing this dialog.
    auto* element = box->addButton(QStringLiteral("&Set Element"), QDialogButtonBox::ActionRole);
    element->setObjectName(QStringLiteral("4"));
    connect(box, &QDialogButtonBox::accepted, this, &CPropertyDlg::accept);
    connect(box, &QDialogButtonBox::rejected, this, &CPropertyDlg::reject);
    connect(element, &QPushButton::clicked, this, &CPropertyDlg::SetElement);
    layout->addWidget(box);
}

void CPropertyDlg::accept() {
    // The header holds 40 bytes of CP932 text; the field takes single-byte characters only, but
    // a comment read from a file may hold double-byte ones, so the bytes are counted.
    const std::string text = platform::ToCp932(edit_->text());
    // On refusal nothing is stored and QDialog::accept is skipped, so the dialog stays open with
    // the typed text.
    if (!dlg::CommentFits(text)) {
        platform::ShowMessageBox(this, dlg::kMsgCommentTooLong, platform::AppCaption(),
                                 platform::MB_OK);
        return;
    }
    comment_ = text;
    QDialog::accept();
}

void CPropertyDlg::SetElement() {
    // update() only schedules a repaint of this dialog; the rows were filled once, in the
    // constructor.
    if (dialogs::RunElementSheet(store_)) update();
}

namespace dialogs {

#ifdef ONDRA_HAVE_ELEMCONF

bool RunElementSheet(RecordStore& st) {
    // The module choice also selects the sheet's pages (AC and DC).
    elemconf::ResourceScope resources(GetYousoInstAcDc());
    CYousoSheet sheet("Set Element", nullptr, 0);
    // The AC and DC pages get the same title, built from the header.
    const std::string title = dlg::ElementSheetTitle(st.Header);
    sheet.m_acPage.data.title = title;
    sheet.m_dcPage.data.title = title;
    // The AC page takes the leading channel records and the DC page those from kAnalogChannels on;
    // the byte counts come from the pages' own arrays.
    std::memcpy(sheet.m_acPage.data.channels, st.Channels, sizeof sheet.m_acPage.data.channels);
    std::memcpy(sheet.m_dcPage.data.channels, st.Channels + kAnalogChannels,
                sizeof sheet.m_dcPage.data.channels);
    // Shown only: the relay records go back through the relay sheet alone.
    std::memcpy(sheet.m_ryPage.data.relays, st.Relay, sizeof sheet.m_ryPage.data.relays);
    std::memcpy(sheet.m_ryPage.data.names, st.RelayName, sizeof sheet.m_ryPage.data.names);
    // On Cancel the store is left untouched.
    if (platform::ExecDialog(sheet) != QDialog::Accepted) return false;
    // Only the AC and DC channel records are copied back; the relay page's data is dropped.
    std::memcpy(st.Channels, sheet.m_acPage.data.channels, sizeof sheet.m_acPage.data.channels);
    std::memcpy(st.Channels + kAnalogChannels, sheet.m_dcPage.data.channels,
                sizeof sheet.m_dcPage.data.channels);
    st.Setting.bModified = 1;
    return true;
}

intptr_t RunRelaySheet(RecordStore& st, int registration) {
    // Negative registrations are refused before the unsigned cast, so they cannot wrap into large
    // values.
    if (registration < 0 || !dlg::IsRegistration(static_cast<uintptr_t>(registration))) return 0;
    elemconf::ResourceScope resources(GetYousoInstRy());
    const int language = st.Setting.Flag_Language;
    CYousoSheet sheet(GetLangText(language, 173), nullptr, 0);
    sheet.m_ryPage.data.title = dlg::RelaySheetTitle(st.Header, language);
    std::memcpy(sheet.m_ryPage.data.relays, st.Relay, sizeof sheet.m_ryPage.data.relays);
    std::memcpy(sheet.m_ryPage.data.names, st.RelayName, sizeof sheet.m_ryPage.data.names);
    // The sheet opens on the registration asked for and may end on another one.
    sheet.m_ryPage.data.registration = registration;
    if (platform::ExecDialog(sheet) != QDialog::Accepted) return 0;
    std::memcpy(st.Relay, sheet.m_ryPage.data.relays, sizeof sheet.m_ryPage.data.relays);
    std::memcpy(st.RelayName, sheet.m_ryPage.data.names, sizeof sheet.m_ryPage.data.names);
    // If the sheet ends on a valid registration, that one is returned, otherwise the requested
    // one; for example, a request for 2 that ends on 3 gives kRelaySheetOk + 3.
    const int32_t shown = sheet.m_ryPage.data.registration;
    return dlg::kRelaySheetOk +
           (dlg::IsRegistration(static_cast<uint32_t>(shown)) ? shown : registration);
}

#else

// Without the settings library the element sheet reports no change and the relay sheet returns 0,
// as after Cancel.
bool RunElementSheet(RecordStore&) { return false; }
intptr_t RunRelaySheet(RecordStore&, int) { return 0; }

#endif

// commentCp932 is read when the dialog opens and written only after OK; the result tells whether
// it was written.
bool RunPropertyDialog(CMainFrame& frame, std::string& commentCp932) {
    CPropertyDlg d(Store(), commentCp932, &frame);
    if (platform::ExecDialog(d) != QDialog::Accepted) return false;
    commentCp932 = d.Comment();
    return true;
}

}  // namespace dialogs
