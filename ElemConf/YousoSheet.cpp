/*
 * Builds the sheet dialog and the base class of its lazily initialised pages. Each page runs
 * Initialise once, on its first show, with the library's resources current. The sheet adds only
 * the pages the library's page mask selects. It publishes pointers into their data as the
 * library's last-sheet state, and its destructor withdraws them.
 */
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

#include "ElemConf/ElemConfApi.h"
#include "ElemConf/RyPage.h"
#include "ElemConf/SheetWidgets.h"
#include "ElemConf/core/RelayGeometry.h"
#include "platform/Encoding.h"
#include "platform/qt/Text.h"
#include "platform/qt/PictureRender.h"

CSheetPage::CSheetPage(QWidget* parent) : QWidget(parent) {}
CSheetPage::~CSheetPage() = default;

void CSheetPage::ensureInitialised() {
    if (m_initialised) return;
    // The flag is set before Initialise runs, so a show raised during initialisation does not
    // start it a second time.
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
    layout->addWidget(m_tabs);
    // A property sheet without the Apply button: OK (1) and Cancel (2) only.
    m_buttons = sheetui::AddOkCancel(this, layout);
}

CYousoSheet::CYousoSheet(const char* caption, QWidget* parent, unsigned selectPage)
    : QDialog(parent) {
    elemconf::ResourceScope scope(elemconf::ElemConfModuleHandle());
    Build(parent);
    setWindowTitle(caption ? platform::FromCp932(caption) : QString());
    elemconf::LibraryState& st = elemconf::ElemConfState();
    if (st.pageMask & elemconf::kPageAc) m_tabs->addTab(&m_acPage, QStringLiteral("AC Element"));
    if (st.pageMask & elemconf::kPageDc) m_tabs->addTab(&m_dcPage, QStringLiteral("DC Element"));
    if (st.pageMask & elemconf::kPageRelay) m_tabs->addTab(&m_ryPage, QStringLiteral("RY Element"));
    // A selectPage past the last tab selects the last one; for example, selectPage 5 with two
    // pages selects index 1. The count check keeps count() - 1 from wrapping as unsigned when no
    // page was added.
    if (m_tabs->count() > 0)
        m_tabs->setCurrentIndex(
            static_cast<int>(std::min<unsigned>(selectPage, m_tabs->count() - 1)));
    // These references point into the member pages' data, so they stay valid only while this sheet
    // lives; the destructor drops them.
    st.last.ac = m_acPage.data.channels;
    st.last.dc = m_dcPage.data.channels;
    st.last.relays = &m_ryPage.data.relays[0][0];
    st.last.names = m_ryPage.data.names;
    st.last.catalogue = &m_ryPage.data.catalogue;
    st.last.owner = this;
    st.printMode = elemconf::kPrintNone;
    // The sheet opens as large as its pages ask to be (their lists' columns hold their
    // captions), whatever share of the screen that takes.
    resize(sizeHint());
}

CYousoSheet::CYousoSheet(unsigned captionId, QWidget* parent, unsigned selectPage)
    : QDialog(parent) {
    // This constructor adds no page, so there is nothing for selectPage to choose.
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
