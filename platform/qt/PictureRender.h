// The one renderer of pictures (common/Picture.h): on a window's QPainter (pictures in window
// pixels) and on a print page through MappedPainter (pictures in page units). Text is decoded
// from code page 932 (or UTF-8, as marked) and placed by the top of its cell; antialiasing is
// off, as GDI draws.
#pragma once

#include <QColor>
#include <QFont>
#include <QPainter>
#include <QRegion>

#include <memory>
#include <string_view>

#include "common/Picture.h"
#include "platform/qt/Printing.h"

class QFontMetricsF;
class QWidget;

namespace platform {

QColor ToQColor(uint32_t bgr);
// The font of a picture text at a pixel height (the face resolved through Fonts.h).
QFont ToQFont(const pic::Font& font, double pixelHeight);

// The laid-out texts of a window, kept from one paint to the next: a text that reads the same in
// the same font is drawn from its layout instead of being laid out again (the pixels are the
// same). A layout no paint used is dropped after the paint.
class TextLayouts {
public:
    TextLayouts();
    ~TextLayouts();
    TextLayouts(const TextLayouts&) = delete;
    TextLayouts& operator=(const TextLayouts&) = delete;
    // Layouts kept now.
    size_t Size() const;

    struct Impl;
    Impl& Get() { return *d_; }

private:
    std::unique_ptr<Impl> d_;
};

// A window's picture kept from one paint to the next, so that fresh values repaint only what
// changed. Take compares a new picture item by item with the kept one and answers the region
// whose pixels may differ: the boxes of the changed items, old and new (all of the window at the
// first picture, or when the items no longer pair up one to one or a clip changed). Paint draws
// the kept picture (space Pixels, 1 unit = 1 pixel) within a region on the background the caller
// filled there: an item whose box lies outside the region is skipped before any layout or glyph
// work, and the region's pixels come out as a whole repaint of the picture makes them.
class KeptPicture {
public:
    KeptPicture();
    ~KeptPicture();
    KeptPicture(const KeptPicture&) = delete;
    KeptPicture& operator=(const KeptPicture&) = delete;

    QRegion Take(pic::Picture picture, const QRect& whole);
    void Paint(QPainter& painter, const QRegion& region);
    // The picture kept now (empty before the first Take).
    const pic::Picture& Picture() const;

    struct Impl;

private:
    std::unique_ptr<Impl> d_;
};

// A window that shows fresh values by repainting only what changed in its picture.
class FreshValuesWindow {
public:
    virtual void ShowFreshValues() = 0;

protected:
    ~FreshValuesWindow() = default;
};
// Shows the fresh values of a window: a FreshValuesWindow repaints what changed, any other widget
// is repainted whole.
void ShowFreshValues(QWidget* w);

// Draws a picture of space Pixels with the painter's own transform (1 unit = 1 pixel).
void RenderPicture(QPainter& painter, const pic::Picture& picture);
// The same, the plain left-aligned texts drawn from (and kept in) a window's layouts.
void RenderPicture(QPainter& painter, const pic::Picture& picture, TextLayouts& layouts);
// Draws a picture in page units (Page001mm or Page01mm) through the mapping of a page painter;
// the painter's unit should match the picture's space.
void RenderPicture(MappedPainter& page, const pic::Picture& picture);

// Text measure with Qt's font metrics, for layout code that needs the real faces. unitsPerPixel
// converts: 1 for window pictures; for page pictures the page units per device pixel of the
// target (for example 2540 / dpi for 0.01 mm).
class QtTextMeasure : public pic::TextMeasure {
public:
    explicit QtTextMeasure(double unitsPerPixel = 1.0) : upp_(unitsPerPixel) {}
    double Width(const pic::Font& font, std::string_view cp932) const override;
    double Utf8Width(const pic::Font& font, std::string_view utf8) const override;
    double LineHeight(const pic::Font& font) const override;

private:
    // The metrics of the font last measured in (layout code measures mostly in one).
    const QFontMetricsF& Metrics(const pic::Font& font) const;
    double upp_;
    mutable pic::Font font_;
    mutable std::shared_ptr<QFontMetricsF> metrics_;
};

}  // namespace platform
