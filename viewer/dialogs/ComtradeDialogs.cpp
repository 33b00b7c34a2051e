/*
 * Builds the two Qt windows through which a COMTRADE record enters the viewer. CComtradeSelectDlg
 * fills an analog and a digital checkable list from the record's rows, decoded in the chosen code
 * page. It keeps the checked row indices in sel_ as the user ticks boxes, and refuses both a check
 * past the per-kind limit and an OK that SelectionRefusal rejects. The import-notes window is one
 * modeless dialog held through a function-local QPointer, so it is built once, reused while it
 * exists, and refilled from CurrentImport() on every ShowImportNotes call. Inside it, a NotesView
 * draws the laid-out notes within a NotesArea whose viewport width drives the layout, and its
 * reopen button hands the chosen code page to whatever handler SetReopenHandler stored.
 */
#include "viewer/dialogs/ComtradeDialogs.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>

#include "platform/Encoding.h"
#include "platform/qt/Dialog.h"
#include "platform/qt/Fonts.h"
#include "platform/qt/MessageBox.h"
#include "platform/qt/PictureRender.h"
#include "plugin/Skeleton.h"
#include "viewer/core/ComtradeRoad.h"

using namespace viewer;

namespace {

// Makes one channel list with a column per SelectionColumns entry. Rows cannot be selected, so
// only the column-0 check box reacts. The last column keeps its own width so that FillRows can
// size every column to its contents.
QTreeWidget* MakeChannelList(const char* id, QWidget* parent) {
    auto* list = new QTreeWidget(parent);
    list->setObjectName(QString::fromLatin1(id));
    list->setRootIsDecorated(false);
    list->setUniformRowHeights(true);
    list->setSelectionMode(QAbstractItemView::NoSelection);
    QStringList captions;
    for (const std::string& c : SelectionColumns()) captions << QString::fromStdString(c);
    list->setHeaderLabels(captions);
    list->header()->setStretchLastSection(false);
    return list;
}

// Shows a refusal as a modal OK message box under the application's caption, passing the text on
// as UTF-8.
void Refuse(QWidget* parent, const std::string& text) {
    platform::ShowMessageBoxUtf8(parent, text, platform::AppCaption(), platform::MB_OK);
}

}  // namespace

// The initial selection is copied into sel_, so the caller's value stays untouched until
// ChooseComtradeChannels reads Selection() after OK. record_ is held by reference and must outlive
// the dialog.
CComtradeSelectDlg::CComtradeSelectDlg(const comtrade::Record& record,
                                       const comtrade::Selection& initial, QWidget* parent)
    : QDialog(parent), record_(record), sel_(initial) {
    setObjectName(QStringLiteral("320"));
    setWindowTitle(QString::fromLatin1(kSelectionCaption));
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    auto* pageLabel = new QLabel(QStringLiteral("&Code page of the names :"), this);
    codePage_ = new QComboBox(this);
    codePage_->setObjectName(QStringLiteral("1322"));
    for (const std::string& cp : comtrade::CodePages()) codePage_->addItem(QString::fromStdString(cp));
    // An empty code page means none was chosen yet, so one is guessed from the record's raw cfg
    // bytes before the combo box shows it.
    if (sel_.codePage.empty()) sel_.codePage = comtrade::GuessCodePage(record.cfgBytes);
    codePage_->setCurrentText(QString::fromStdString(sel_.codePage));
    pageLabel->setBuddy(codePage_);
    top->addWidget(pageLabel);
    top->addWidget(codePage_);
    top->addStretch(1);
    layout->addLayout(top);

    auto* analogLabel = new QLabel(QStringLiteral("&Analog channels :"), this);
    analog_ = MakeChannelList("1320", this);
    analogLabel->setBuddy(analog_);
    layout->addWidget(analogLabel);
    // The analog list gets three parts of the spare height to the digital list's two.
    layout->addWidget(analog_, 3);
    auto* digitalLabel = new QLabel(QStringLiteral("&Digital channels :"), this);
    digital_ = MakeChannelList("1321", this);
    digitalLabel->setBuddy(digital_);
    layout->addWidget(digitalLabel);
    layout->addWidget(digital_, 2);
    counts_ = new QLabel(this);
    counts_->setObjectName(QStringLiteral("1323"));
    layout->addWidget(counts_);

    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    box->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("1"));
    box->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("2"));
    connect(box, &QDialogButtonBox::accepted, this, &CComtradeSelectDlg::accept);
    connect(box, &QDialogButtonBox::rejected, this, &CComtradeSelectDlg::reject);
    layout->addWidget(box);

    // Rows are filled before the itemChanged connections are made, so the first setCheckState
    // calls reach no handler. Later refills rely on filling_ instead.
    FillRows();
    connect(analog_, &QTreeWidget::itemChanged, this,
            [this](QTreeWidgetItem* item, int column) {
                if (column == 0) Checked(item, false);
            });
    connect(digital_, &QTreeWidget::itemChanged, this,
            [this](QTreeWidgetItem* item, int column) {
                if (column == 0) Checked(item, true);
            });
    // A new code page re-decodes the names by rebuilding both lists from sel_. Checks survive the
    // change because they are kept as row indices, not as items.
    connect(codePage_, &QComboBox::currentTextChanged, this, [this](const QString& cp) {
        sel_.codePage = cp.toStdString();
        FillRows();
    });
    // The dialog opens at least 760 by 560 pixels, and larger if its contents ask for more.
    resize(sizeHint().expandedTo(QSize(760, 560)));
}

// Rebuilds both lists from scratch. filling_ stays set for the whole pass so that Checked ignores
// the itemChanged signals that clear() and setCheckState raise while rows are built. ShowCounts
// then runs once, on the finished lists.
void CComtradeSelectDlg::FillRows() {
    filling_ = true;
    auto fill = [](QTreeWidget* list, const std::vector<comtrade::ChannelRow>& rows,
                   const std::vector<int>& chosen) {
        list->clear();
        for (size_t i = 0; i < rows.size(); ++i) {
            QStringList cells;
            for (const std::string& c : SelectionCells(rows[i])) cells << QString::fromStdString(c);
            auto* item = new QTreeWidgetItem(list, cells);
            // Column 0 carries the row's index in the record's row vector. Checked reads it back,
            // so the channel is identified by that index rather than by the item's position on
            // screen.
            item->setData(0, Qt::UserRole, static_cast<int>(i));
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
            // A row is checked when its index appears in the chosen list, whatever the order:
            // analog {4, 0} checks rows 0 and 4.
            const bool on = std::find(chosen.begin(), chosen.end(), int(i)) != chosen.end();
            item->setCheckState(0, on ? Qt::Checked : Qt::Unchecked);
        }
        for (int c = 0; c < list->columnCount(); ++c) list->resizeColumnToContents(c);
    };
    fill(analog_, comtrade::AnalogRows(record_, sel_.codePage), sel_.analog);
    fill(digital_, comtrade::DigitalRows(record_, sel_.codePage), sel_.digital);
    filling_ = false;
    ShowCounts();
}

// Keeps sel_ in step with one check box. Unchecking removes the index if it is present; checking
// appends it only when it is new, so sel_ lists channels in the order they were checked. When that
// kind already holds its limit, the box is unchecked again under filling_, which keeps this
// handler from running for that change, and the refusal is shown with sel_ left unchanged.
void CComtradeSelectDlg::Checked(QTreeWidgetItem* item, bool digital) {
    if (filling_) return;
    std::vector<int>& chosen = digital ? sel_.digital : sel_.analog;
    const int index = item->data(0, Qt::UserRole).toInt();
    const auto at = std::find(chosen.begin(), chosen.end(), index);
    if (item->checkState(0) != Qt::Checked) {
        if (at != chosen.end()) chosen.erase(at);
    } else if (at == chosen.end()) {
        const int limit = digital ? kSelectableDigital : kSelectableAnalog;
        if (static_cast<int>(chosen.size()) >= limit) {
            filling_ = true;
            item->setCheckState(0, Qt::Unchecked);
            filling_ = false;
            Refuse(this, digital ? kMsgTooManyDigital : kMsgTooManyAnalog);
            return;
        }
        chosen.push_back(index);
    }
    ShowCounts();
}

// Counts come from the sizes of sel_ and the row counts of the lists, giving text such as "3 of 24
// analog and 0 of 8 digital channels selected".
void CComtradeSelectDlg::ShowCounts() {
    counts_->setText(QStringLiteral("%1 of %2 analog and %3 of %4 digital channels selected")
                         .arg(sel_.analog.size())
                         .arg(analog_->topLevelItemCount())
                         .arg(sel_.digital.size())
                         .arg(digital_->topLevelItemCount()));
}

// OK closes the dialog only when SelectionRefusal returns empty text for the chosen counts.
// Otherwise its text is shown and the dialog stays open with the selection as it is.
void CComtradeSelectDlg::accept() {
    const std::string refusal = SelectionRefusal(static_cast<int>(sel_.analog.size()),
                                                 static_cast<int>(sel_.digital.size()));
    if (!refusal.empty()) {
        Refuse(this, refusal);
        return;
    }
    QDialog::accept();
}

namespace {

// The notes window's fixed size in dialog units, converted to pixels when the window is built, and
// the pixel height of the notes' font.
constexpr int kNotesWidthDlu = 320;
constexpr int kNotesHeightDlu = 180;
constexpr int kNotesFontPixels = 13;

// The notes' picture, as tall as its lines need, as wide as the scroll area shows.
class NotesView : public QWidget {
public:
    // With auto-fill on and a white Window colour, the view's background is painted white wherever
    // the picture leaves it bare.
    explicit NotesView(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("1325"));
        setAutoFillBackground(true);
        QPalette p = palette();
        p.setColor(QPalette::Window, Qt::white);
        setPalette(p);
    }
    // Laid out at once in a window on the screen, else when it is shown (in the scroll area's
    // width then).
    void SetLines(std::vector<std::string> lines) {
        lines_ = std::move(lines);
        // Resetting laidOut_ to -1 makes the next Relayout lay out the new lines even at the width
        // already used.
        laidOut_ = -1;
        if (window()->isVisible()) Relayout(parentWidget()->width());
    }
    // The lines laid out anew for a width they are not laid out for yet (a long record's notes
    // take a while).
    void Relayout(int width) {
        // Zero or negative widths are ignored, and so is a repeat of the current width. A resize
        // that changes only the height therefore leaves the picture alone.
        if (width <= 0 || width == laidOut_) return;
        laidOut_ = width;
        pic::Font font;
        font.height = kNotesFontPixels;
        double height = 0;
        picture_ = BuildImportNotesPicture(lines_, width, font, platform::QtTextMeasure(), height);
        lineHeight_ = platform::QtTextMeasure().LineHeight(font);
        // The height is rounded up to whole pixels and capped at QWIDGETSIZE_MAX, so 120.2 gives
        // 121. A fixed size lets the scroll area scroll over the whole text.
        setFixedSize(width, static_cast<int>(std::min(height + 0.999, double(QWIDGETSIZE_MAX))));
        // Published with the layout (UTF-8), so a run without a screen reads every line, seen
        // or scrolled away.
        QByteArray texts;
        for (const pic::Primitive& item : picture_.items())
            if (item.kind == pic::Kind::Text)
                texts.append(item.text.data(), static_cast<qsizetype>(item.text.size()))
                    .append('\n');
        window()->setProperty(plugin::kPictureTextsProperty, texts);
        update();
    }

protected:
    // Lays out at the parent's width on show, which covers lines set while the window was hidden.
    // Once NotesArea adopts the view, the parent is the scroll area's viewport.
    void showEvent(QShowEvent*) override { Relayout(parentWidget()->width()); }
    void paintEvent(QPaintEvent* e) override {
        // Only the texts in the rows painted: a long record's notes run to many thousand lines,
        // each placed below the one before.
        const std::vector<pic::Primitive>& items = picture_.items();
        // The binary search relies on primitives being ordered by the y of their first point. top
        // is pulled up by one line height so that a line starting just above the dirty rectangle
        // but reaching into it is still drawn. For example, a dirty rectangle from y 400 to 499
        // with 16-pixel lines draws primitives whose first y lies in [384, 500).
        const double top = e->rect().top() - lineHeight_, bottom = e->rect().bottom() + 1;
        const auto first = std::lower_bound(
            items.begin(), items.end(), top,
            [](const pic::Primitive& item, double y) { return item.pts[0].y < y; });
        // Copies of the visible primitives go into a separate picture, so RenderPicture walks only
        // those.
        pic::Picture shown;
        for (auto it = first; it != items.end() && it->pts[0].y < bottom; ++it)
            shown.items().push_back(*it);
        QPainter p(this);
        platform::RenderPicture(p, shown);
    }

private:
    std::vector<std::string> lines_;
    pic::Picture picture_;
    // Height of one line in the notes' font, used to widen the painted band upward.
    double lineHeight_ = 0;
    int laidOut_ = -1;  // the width the picture was laid out for
};

// The scroll area's viewport decides the picture's width.
class NotesArea : public QScrollArea {
public:
    // There is no horizontal bar because the view is always laid out at the viewport's width. The
    // vertical bar is always shown, so the viewport width does not change when scrolling becomes
    // needed. Without widget resizing, the view keeps the fixed size that Relayout gives it.
    NotesArea(QWidget* parent, NotesView* view) : QScrollArea(parent), view_(view) {
        setObjectName(QStringLiteral("1324"));
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        setWidgetResizable(false);
        setWidget(view);
    }

protected:
    void resizeEvent(QResizeEvent* e) override {
        // The base handling runs first, so viewport() already has its new width when the view is
        // laid out again.
        QScrollArea::resizeEvent(e);
        view_->Relayout(viewport()->width());
    }

private:
    NotesView* view_;
};

// One notes window for the whole program. The QPointer becomes null by itself once the dialog is
// destroyed, and ShowImportNotes then builds a new one.
QPointer<QDialog>& NotesWindow() {
    static QPointer<QDialog> w;
    return w;
}

// Holds the reopen callback. It stays empty until SetReopenHandler is called, and until then the
// button does nothing.
std::function<void(const std::string&)>& ReopenHandler() {
    static std::function<void(const std::string&)> handler;
    return handler;
}

}  // namespace

namespace dialogs {

// Runs the dialog on a copy of sel. sel is overwritten only on OK; a cancelled run leaves it as it
// was.
bool ChooseComtradeChannels(const comtrade::Record& record, comtrade::Selection& sel,
                            QWidget* parent) {
    CComtradeSelectDlg dlg(record, sel, parent);
    if (platform::ExecDialog(dlg) != QDialog::Accepted) return false;
    sel = dlg.Selection();
    return true;
}

QWidget* ShowImportNotes(QWidget* parent) {
    QPointer<QDialog>& w = NotesWindow();
    if (w.isNull()) {
        // A dialog window of the main window's: the window manager keeps it above its owner.
        w = new QDialog(platform::OwnerWindow(parent), Qt::Dialog);
        w->setObjectName(QStringLiteral("321"));
        w->setAttribute(Qt::WA_DeleteOnClose);
        w->setWindowTitle(QString::fromLatin1(kImportNotesCaption));
        // A fixed size means the user cannot resize the window, so the notes are laid out at one
        // viewport width.
        w->setFixedSize(platform::DialogUnitsToPixels(kNotesWidthDlu, kNotesHeightDlu));
        auto* layout = new QVBoxLayout(w);
        auto* view = new NotesView(w);
        layout->addWidget(new NotesArea(w, view), 1);
        // The record read again with its names in another code page.
        auto* row = new QHBoxLayout;
        auto* pageLabel = new QLabel(QString::fromLatin1(kReopenCodePageLabel), w);
        auto* pages = new QComboBox(w);
        pages->setObjectName(QStringLiteral("1328"));
        for (const std::string& cp : comtrade::CodePages())
            pages->addItem(QString::fromStdString(cp));
        pageLabel->setBuddy(pages);
        auto* reopen = new QPushButton(QString::fromLatin1(kReopenButton), w);
        reopen->setObjectName(QStringLiteral("1329"));
        // Without auto-default, the button does not become the dialog's default when it has focus,
        // so Enter does not re-read the record.
        reopen->setAutoDefault(false);
        // The handler is looked up at click time, so a handler set after the window was built is
        // still used. With w as context, the connection ends with the window.
        QObject::connect(reopen, &QPushButton::clicked, w.data(), [pages] {
            if (ReopenHandler()) ReopenHandler()(pages->currentText().toStdString());
        });
        row->addWidget(pageLabel);
        row->addWidget(pages);
        row->addWidget(reopen);
        row->addStretch(1);
        layout->addLayout(row);
        auto* box = new QDialogButtonBox(QDialogButtonBox::Close, w);
        box->button(QDialogButtonBox::Close)->setObjectName(QStringLiteral("2"));
        QObject::connect(box, &QDialogButtonBox::rejected, w.data(), &QDialog::reject);
        layout->addWidget(box);
    }
    const comtrade::ImportInfo& info = comtrade::CurrentImport();
    // Lines are refreshed on every call, whether the window is new or reused. The view is found by
    // object name, and SetLines lays them out at once only when the window is already visible;
    // otherwise layout happens on show.
    static_cast<NotesView*>(ImportNotesView())->SetLines(ImportNoteLines(info));
    if (auto* pages = w->findChild<QComboBox*>(QStringLiteral("1328")))
        pages->setCurrentText(QString::fromStdString(info.selection.codePage));
    // Calling show and then raise brings an existing window to the front instead of opening a
    // second one.
    w->show();
    w->raise();
    return w.data();
}

QWidget* ImportNotesWindow() { return NotesWindow().data(); }

void SetReopenHandler(std::function<void(const std::string& codePage)> handler) {
    ReopenHandler() = std::move(handler);
}

QWidget* ImportNotesView() {
    QDialog* w = NotesWindow().data();
    // Found by object name among the window's descendants; null when no window exists.
    return w ? w->findChild<QWidget*>(QStringLiteral("1325")) : nullptr;
}

}  // namespace dialogs
