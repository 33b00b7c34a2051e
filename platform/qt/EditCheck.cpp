/*
 * Limits the line edit to single-byte CP932 input: a validator rejects any text with a character
 * outside that set, and the event overrides swallow paste keys, right and middle clicks, input
 * method events, context menus and drags.
 */
#include "platform/qt/EditCheck.h"

#include <QFocusEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QValidator>

#include "platform/Encoding.h"

namespace {

// Accepts a text only when every character is one CP932 byte.
class SingleByteValidator : public QValidator {
public:
    using QValidator::QValidator;
    // Rejects the whole text at the first character that is not one CP932 byte; an empty text is
    // Acceptable.
    State validate(QString& input, int&) const override {
        for (char32_t c : input.toUcs4())
            if (!platform::IsSingleByteCp932(c)) return Invalid;
        return Acceptable;
    }
};

}  // namespace

CEditCheck::CEditCheck(QWidget* parent) : QLineEdit(parent) {
    setContextMenuPolicy(Qt::NoContextMenu);
    setAcceptDrops(false);
    setDragEnabled(false);
    setAttribute(Qt::WA_InputMethodEnabled, false);
    setValidator(new SingleByteValidator(this));
}

void CEditCheck::keyPressEvent(QKeyEvent* e) {
    // The paste shortcut and Shift+Insert are accepted and dropped here, so the paste never
    // reaches QLineEdit.
    if (e->matches(QKeySequence::Paste) ||
        (e->key() == Qt::Key_Insert && (e->modifiers() & Qt::ShiftModifier))) {
        e->accept();
        return;
    }
    QLineEdit::keyPressEvent(e);
}

void CEditCheck::mousePressEvent(QMouseEvent* e) {
    if (e->button() == Qt::RightButton || e->button() == Qt::MiddleButton) {
        e->accept();
        return;
    }
    QLineEdit::mousePressEvent(e);
}

void CEditCheck::mouseReleaseEvent(QMouseEvent* e) {
    // The middle button's release is where the primary selection would be pasted.
    if (e->button() == Qt::RightButton || e->button() == Qt::MiddleButton) {
        e->accept();
        return;
    }
    QLineEdit::mouseReleaseEvent(e);
}

void CEditCheck::inputMethodEvent(QInputMethodEvent* e) {
    // Composed text never reaches the field; only plain key presses do.
    e->ignore();
}

void CEditCheck::focusInEvent(QFocusEvent* e) {
    // The attribute is cleared again on each focus-in, so the input method is off whenever the
    // field has focus.
    setAttribute(Qt::WA_InputMethodEnabled, false);
    QLineEdit::focusInEvent(e);
}

bool CEditCheck::event(QEvent* e) {
    switch (e->type()) {
        case QEvent::ContextMenu:
        case QEvent::DragEnter:
        case QEvent::DragMove:
        // Accepting these events and returning true ends them here, so neither a context menu nor
        // a drop reaches the field.
        case QEvent::Drop: e->accept(); return true;
        default: return QLineEdit::event(e);
    }
}
