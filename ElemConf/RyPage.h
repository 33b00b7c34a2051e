// The relay settings page's controls and its dialogs: Add Relay, Change Name, Relay Parameter
// and Setting Color. The rules they apply (which relays may be added, how slots move, names,
// snapping and range checks) live in ElemConf/core/RelayPage.h; these classes only show the
// page's data, route the user's input to those rules and run the dialogs. Every control carries
// its control id as objectName.
#pragma once

#include <QDialog>
#include <QRect>
#include <QTreeWidget>
#include <QWidget>

#include <string>

#include "ElemConf/ElemConfExport.h"
#include "ElemConf/core/RelayPage.h"

class CEditCheck;
class CRyPage;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QToolButton;

// The parameter list (1022): a list control with full-row selection and the four columns
// "Parameter", "Range", "Step", "Parameter value", all centred, sized to 16, 28, 16 and 16
// eighty-thirds of the list's width.
class ELEMCONF_EXPORT CRyList : public QTreeWidget {
    Q_OBJECT
public:
    explicit CRyList(QWidget* parent = nullptr);
    void SetRows(const std::vector<elemconf::ParameterRow>& rows);
    // The focused row, or -1.
    int FocusedRow() const;

signals:
    // A click or double click anywhere in the list, rows or not, once the list has handled it.
    void Clicked();
    void DoubleClicked();

protected:
    void resizeEvent(QResizeEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;

private:
    void SizeColumns();
};

// Add Relay (137): one row per relay type the utility variant offers; OK (or a double click on
// a row) closes with the chosen type. The variant is read when the dialog opens and again on OK.
class ELEMCONF_EXPORT CAddRyDlg : public QDialog {
    Q_OBJECT
public:
    // The rows' names are trimmed in the page's catalogue copy, as shown.
    CAddRyDlg(elemconf::RelayCatalogue& catalogue, QWidget* parent = nullptr);
    int ChosenType() const { return m_type; }
    void accept() override;

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    // The column: 1 / 1.2 of the list's width, and never narrower than the longest name.
    void SizeColumn();
    QTreeWidget* m_list = nullptr;  // 1043
    int m_type = -1;
};

// Change Name (139): the registration's name in a single-byte field of at most 31 bytes.
class ELEMCONF_EXPORT CEditDlg : public QDialog {
    Q_OBJECT
public:
    CEditDlg(const std::string& nameCp932, QWidget* parent = nullptr);
    const std::string& Name() const { return m_name; }
    void accept() override;

private:
    CEditCheck* m_edit = nullptr;  // 1033
    std::string m_name;
};

// The up-down control (1025) beside the parameter field: two arrows holding a 16-bit position
// within a range; an arrow moves the position by one towards its end of the range.
class ELEMCONF_EXPORT CUpDown : public QWidget {
    Q_OBJECT
public:
    explicit CUpDown(QWidget* parent = nullptr);
    void SetRange(int lower, int upper);
    // Held inside the range; no signal.
    void SetPosition(int position);
    int Position() const { return m_position; }
    int Lower() const { return m_lower; }
    int Upper() const { return m_upper; }
    void StepUp() { Step(+1); }
    void StepDown() { Step(-1); }

signals:
    void PositionChanged(int position);

private:
    void Step(int direction);
    QToolButton* m_up = nullptr;
    QToolButton* m_down = nullptr;
    int m_lower = 0, m_upper = 0, m_position = 0;
};

// Relay Parameter (135): the value of one parameter position in edit 1026 with the up-down
// control 1025; OK checks the snapped value against the position's range.
class ELEMCONF_EXPORT CParamDlg : public QDialog {
    Q_OBJECT
public:
    CParamDlg(const elemconf::ParamEditor& editor, QWidget* parent = nullptr);
    // The value checked on OK (snapped to the step for the check).
    double Value() const { return m_value; }
    void accept() override;

private:
    void EditChanged();
    void ArrowMoved(int position);

    elemconf::ParamEditor m_editor;
    QLineEdit* m_edit = nullptr;  // 1026
    CUpDown* m_upDown = nullptr;  // 1025
    double m_value = 0;
};

// Setting Color (134): the seven colour names, the slot's colour chosen (none for a colour
// outside the table).
class ELEMCONF_EXPORT CRyColorDlg : public QDialog {
    Q_OBJECT
public:
    CRyColorDlg(int colour, QWidget* parent = nullptr);
    // The chosen index 0..6, or -1 when none is chosen.
    int Chosen() const;

private:
    QComboBox* m_combo = nullptr;  // 1024
};

// The relay page's controls and operations. Its widgets are children of the page itself, so the
// preview frame's geometry is in page coordinates.
class CRyPageControls : public QObject {
    Q_OBJECT
public:
    explicit CRyPageControls(CRyPage& page);

    void Initialise();
    QRect PreviewRect() const;

    void FillRegistrations();
    void FillRelays();
    void FillParameters();

    void RegistrationChosen(int index);
    void RelayChosen(int row);
    void ParameterClicked();
    void ParameterDoubleClicked();
    void AddRelay();
    void DeleteRelay();
    void DeleteAllRelays();
    void Rename();
    void Colour();
    void Parameter();
    void Print();

private:
    CRyPage& m_page;
    elemconf::RyPageData& m_data;
    QLabel* m_header = nullptr;            // 1011
    QComboBox* m_registrations = nullptr;  // 1015
    QListWidget* m_relays = nullptr;       // 1016
    CRyList* m_parameters = nullptr;       // 1022
    QFrame* m_preview = nullptr;           // 1035
};
