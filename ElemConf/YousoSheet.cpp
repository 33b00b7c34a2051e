#include "ElemConf/YousoSheet.h"

#include <QDialogButtonBox>
#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QShowEvent>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>

#include "ElemConf/ElemConfApi.h"
#include "ElemConf/RyPage.h"
#include "ElemConf/core/RelayGeometry.h"
#include "platform/Encoding.h"
#include "platform/qt/PictureRender.h"

namespace {

QString FromCp932(const std::string& text) {
    return QString::fromStdString(platform::Cp932ToUtf8(text));
}

QLabel* AddHeader(QWidget* page, const char* id) {
    auto* layout = new QVBoxLayout(page);
    auto* label = new QLabel(page);
    label->setObjectName(QString::fromLatin1(id));
    layout->addWidget(label);
    layout->addStretch(1);
    return label;
}

// A page's Print button: records what to print and waits for the print window to handle it.
void AddPrintButton(QWidget* page, const char* id, std::function<void()> onClick) {
    auto* button = new QPushButton(QStringLiteral("&Print"), page);
    button->setObjectName(QString::fromLatin1(id));
    static_cast<QVBoxLayout*>(page->layout())->addWidget(button);
    QObject::connect(button, &QPushButton::clicked, page, [onClick] {
        elemconf::ResourceScope scope(elemconf::ElemConfModuleHandle());
        onClick();
    });
}

}  // namespace

CSheetPage::CSheetPage(QWidget* parent) : QWidget(parent) {}
CSheetPage::~CSheetPage() = default;

void CSheetPage::ensureInitialised() {
    if (m_initialised) return;
    m_initialised = true;
    elemconf::ResourceScope scope(elemconf::ElemConfModuleHandle());
    Initialise();
}

void CSheetPage::showEvent(QShowEvent* e) {
    ensureInitialised();
    QWidget::showEvent(e);
}

CRyPage::CRyPage() {
    setObjectName(QStringLiteral("199"));
    m_controls = new CRyPageControls(*this);
}
CRyPage::~CRyPage() = default;

// The page's controls and operations are in RyPage.cpp.

void CYousoSheet::Build(QWidget* parent) {
    Q_UNUSED(parent);
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    m_tabs = new QTabWidget(this);
    // A property sheet without the Apply button: OK (1) and Cancel (2) only.
    m_buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("1"));
    m_buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("2"));
    connect(m_buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(m_buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(m_tabs);
    layout->addWidget(m_buttons);
}

CYousoSheet::CYousoSheet(const char* caption, QWidget* parent, unsigned selectPage)
    : QDialog(parent) {
    elemconf::ResourceScope scope(elemconf::ElemConfModuleHandle());
    Build(parent);
    setWindowTitle(caption ? FromCp932(caption) : QString());
    elemconf::LibraryState& st = elemconf::ElemConfState();
    if (st.pageMask & elemconf::kPageAc) m_tabs->addTab(&m_acPage, QStringLiteral("AC Element"));
    if (st.pageMask & elemconf::kPageDc) m_tabs->addTab(&m_dcPage, QStringLiteral("DC Element"));
    if (st.pageMask & elemconf::kPageRelay) m_tabs->addTab(&m_ryPage, QStringLiteral("RY Element"));
    if (m_tabs->count() > 0)
        m_tabs->setCurrentIndex(
            static_cast<int>(std::min<unsigned>(selectPage, m_tabs->count() - 1)));
    st.last.ac = m_acPage.data.channels;
    st.last.dc = m_dcPage.data.channels;
    st.last.relays = &m_ryPage.data.relays[0][0];
    st.last.names = m_ryPage.data.names;
    st.last.catalogue = &m_ryPage.data.catalogue;
    st.last.owner = this;
    st.printMode = elemconf::kPrintNone;
}

CYousoSheet::CYousoSheet(unsigned captionId, QWidget* parent, unsigned selectPage)
    : QDialog(parent) {
    Q_UNUSED(selectPage);
    elemconf::ResourceScope scope(elemconf::ElemConfModuleHandle());
    Build(parent);
    setWindowTitle(QString::number(captionId));
}

CYousoSheet::~CYousoSheet() {
    // The print must never read a sheet that is gone.
    elemconf::ElemConfState().ForgetSheet(this);
}

int CYousoSheet::pageCount() const { return m_tabs->count(); }
