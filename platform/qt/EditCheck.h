// The edit field for names and comments that the record's files store as single-byte CP932
// text: only characters of one CP932 byte (ASCII and half-width katakana) can be typed, the
// input method stays off, and nothing can be pasted into it -- no context menu (right button or
// Menu key), no paste shortcut, no middle-button paste of the primary selection, no drop. Copy
// and typing are unaffected.
#pragma once

#include <QLineEdit>

class CEditCheck : public QLineEdit {
    Q_OBJECT
public:
    explicit CEditCheck(QWidget* parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void inputMethodEvent(QInputMethodEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    bool event(QEvent* e) override;
};
