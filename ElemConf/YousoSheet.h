// The element and relay sheet: a modal dialog with up to three pages (AC elements, DC elements,
// relay settings) chosen by the library's page mask, and OK/Cancel. The viewer fills the pages'
// data before it runs the sheet and reads it back after OK. Pages initialise lazily, when they
// are first shown.
#pragma once

#include <QDialog>
#include <QRect>
#include <QWidget>

#include "ElemConf/ElemConfExport.h"
#include "ElemConf/core/SheetData.h"

class CAcList;
class CDcList;
class QDialogButtonBox;
class QFrame;
class QLabel;
class QPaintEvent;
class QShowEvent;
class QTabWidget;

// Common base of the pages: runs Initialise() once, on the first show.
class ELEMCONF_EXPORT CSheetPage : public QWidget {
    Q_OBJECT
public:
    explicit CSheetPage(QWidget* parent = nullptr);
    ~CSheetPage() override;
    bool initialised() const { return m_initialised; }
    void ensureInitialised();

protected:
    virtual void Initialise() = 0;
    void showEvent(QShowEvent* e) override;

private:
    bool m_initialised = false;
};

// The AC and DC element pages (their widgets are in AcDcPages.cpp): a channel list, Edit, Print
// and, on the AC page, "Resetting Line#".
class ELEMCONF_EXPORT CAcPage : public CSheetPage {
    Q_OBJECT
public:
    CAcPage();
    ~CAcPage() override;
    elemconf::AcPageData data;

    CAcList* list() const { return m_list; }
    // Deletes all rows, fills the list again and selects and focuses row.
    void RefreshList(int row);

public slots:
    void OnEdit();       // 1000, also posted by a double click on the list
    void OnResetLine();  // 1042

protected:
    void Initialise() override;

private:
    QLabel* m_header = nullptr;  // 1003
    CAcList* m_list = nullptr;   // 1001
};

class ELEMCONF_EXPORT CDcPage : public CSheetPage {
    Q_OBJECT
public:
    CDcPage();  // reads "Flag_DCDispCH"
    ~CDcPage() override;
    elemconf::DcPageData data;

    CDcList* list() const { return m_list; }
    void RefreshList(int row);

public slots:
    void OnEdit();  // 1009, also posted by a double click on the list

protected:
    void Initialise() override;

private:
    QLabel* m_header = nullptr;  // 1010
    CDcList* m_list = nullptr;   // 1008
};

class ELEMCONF_EXPORT CRyPage : public CSheetPage {
    Q_OBJECT
public:
    CRyPage();
    ~CRyPage() override;
    elemconf::RyPageData data;

    // The characteristic preview's frame (1035) in page coordinates.
    QRect previewRect() const;

protected:
    void Initialise() override;
    // Fills the preview frame white and draws the shown registration's characteristics into it.
    void paintEvent(QPaintEvent* e) override;

private:
    // The page's controls and operations (ElemConf/RyPage.h).
    class CRyPageControls* m_controls = nullptr;
};

class ELEMCONF_EXPORT CYousoSheet : public QDialog {
    Q_OBJECT
public:
    // Caption (code page 932), parent, index of the page shown first. Adds the pages of the
    // library's page mask in the order AC, DC, relay, takes the library's last-sheet references
    // and resets its print mode to 0.
    CYousoSheet(const char* caption, QWidget* parent = nullptr, unsigned selectPage = 0);
    // Caption by resource id: builds the pages but adds none and takes no references.
    CYousoSheet(unsigned captionId, QWidget* parent = nullptr, unsigned selectPage = 0);
    ~CYousoSheet() override;

    QTabWidget* tabs() const { return m_tabs; }
    int pageCount() const;

private:
    void Build(QWidget* parent);

    // The tab widget is a heap child of the dialog; the pages below are destroyed before the
    // dialog deletes its children (relay, DC, AC: reverse order), so nothing is deleted twice.
    QTabWidget* m_tabs = nullptr;
    QDialogButtonBox* m_buttons = nullptr;

public:
    CAcPage m_acPage;
    CDcPage m_dcPage;
    CRyPage m_ryPage;
};
