// The texts a widget draws, taken from its own paint events through a paint device that records
// instead of drawing: each text item with its font and the rectangle its cell covers (advance x
// ascent + descent of the real font metrics, through the painter's transform), in the widget's
// coordinates, its children included.
#pragma once

#include <QFont>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QTreeWidget>
#include <QWidget>

#include <vector>

namespace testsupport {

struct DrawnText {
    QString text;
    QFont font;
    QRectF cell;
};

std::vector<DrawnText> DrawnTexts(QWidget& w);

// One line for each text whose cell reaches outside the area ("text" at x,y w x h), prefixed by
// what; empty when every text lies inside.
QStringList TextsOutside(const std::vector<DrawnText>& texts, const QRectF& area,
                         const QString& what);

// One line for each text with a character no installed font has a glyph for (drawn as an empty
// box), prefixed by what; empty when every character is drawn.
QStringList MissingGlyphs(const std::vector<DrawnText>& texts, const QString& what);

// One line for each column of the list narrower than its caption or its widest cell, prefixed by
// what; empty when every column is wide enough.
QStringList NarrowColumns(QTreeWidget& list, const QString& what);

}  // namespace testsupport
