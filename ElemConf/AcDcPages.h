// The widgets of the AC and DC element pages: the two channel lists and the two editors. The
// texts, widths, checks and write-back rules they show and apply live in core/ElementPages.h;
// these classes only host them. Every control's objectName is its control id.
#pragma once

#include <QDialog>
#include <QTreeWidget>

#include <string>
#include <vector>

#include "ElemConf/ElemConfExport.h"
#include "ElemConf/core/ElementPages.h"

class CEditCheck;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QMouseEvent;
class QResizeEvent;
class QShowEvent;

// A report list of channel rows with full-row selection and no tree decoration. Its column
// widths are fractions of the list's width, set whenever the list gets its size. A double click
// asks for the page's Edit command through editRequested(), which the page receives queued.
class ELEMCONF_EXPORT CElementList : public QTreeWidget {
    Q_OBJECT
public:
    CElementList(const elemconf::ColumnSpec* columns, int count, int divisor, QWidget* parent);

    // Deletes all rows, adds the given ones (cells in code page 932) and selects and focuses
    // row select (no row when it lies outside).
    void Fill(const std::vector<std::vector<std::string>>& rows, int select);
    // The focused row, -1 when there is none.
    int FocusedRow() const;
    // Column i gets trunc(width x weight(i) / divisor).
    void ApplyColumnWidths();
    // The list asks for the width at which every column holds its caption and its cells.
    QSize sizeHint() const override;

signals:
    void editRequested();

protected:
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    const elemconf::ColumnSpec* m_columns;
    int m_count;
    int m_divisor;
};

// The AC page's list (1001): 11 columns, widths by /102.
class ELEMCONF_EXPORT CAcList : public CElementList {
    Q_OBJECT
public:
    explicit CAcList(QWidget* parent = nullptr);
};

// The DC page's list (1008): 4 columns, widths by /71.
class ELEMCONF_EXPORT CDcList : public CElementList {
    Q_OBJECT
public:
    explicit CDcList(QWidget* parent = nullptr);
};

// "Setting AC Element" (template 130): shows one channel's values; OK checks them and keeps the
// accepted values for the page to store into the channel chosen in the channel combo.
class ELEMCONF_EXPORT CAcEditDlg : public QDialog {
    Q_OBJECT
public:
    explicit CAcEditDlg(const elemconf::AcEditValues& values, QWidget* parent = nullptr);
    void accept() override;
    // The values OK accepted (the initial ones before that).
    const elemconf::AcEditValues& Values() const { return m_values; }

private:
    elemconf::AcEditValues Read() const;

    elemconf::AcEditValues m_values;
    std::vector<elemconf::UnitEntry> m_units;
    QComboBox* m_channel = nullptr;   // 1005
    CEditCheck* m_name = nullptr;     // 1007
    CEditCheck* m_element = nullptr;  // 1008
    QComboBox* m_phase = nullptr;     // 1010
    QComboBox* m_line = nullptr;      // 1011
    QCheckBox* m_pole = nullptr;      // 1006
    QLineEdit* m_ptct = nullptr;      // 1012
    QLineEdit* m_osc = nullptr;       // 1041
    QLineEdit* m_ry = nullptr;        // 1042
    QComboBox* m_colour = nullptr;    // 1037
    std::vector<elemconf::CodeEntry> m_colours;
    QComboBox* m_unit = nullptr;      // 1009
};

// "Setting DC Element" (template 132): name, element and colour of one of the dcCount shown
// digital channels.
class ELEMCONF_EXPORT CDcEditDlg : public QDialog {
    Q_OBJECT
public:
    CDcEditDlg(const elemconf::DcEditValues& values, int dcCount, QWidget* parent = nullptr);
    void accept() override;
    const elemconf::DcEditValues& Values() const { return m_values; }

private:
    elemconf::DcEditValues Read() const;

    elemconf::DcEditValues m_values;
    QComboBox* m_channel = nullptr;   // 1005
    CEditCheck* m_name = nullptr;     // 1007
    CEditCheck* m_element = nullptr;  // 1008
    QComboBox* m_colour = nullptr;    // 1037
    std::vector<elemconf::CodeEntry> m_colours;
};
