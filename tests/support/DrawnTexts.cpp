/*
 * Captures the text a widget paints and checks it. DrawnTexts renders a widget and its children
 * onto a device whose paint engine draws nothing and records each text item with its font and the
 * rectangle it covers in widget coordinates. TextsOutside and MissingGlyphs turn that record, and
 * NarrowColumns a tree widget's column widths, into one readable message per problem, so an empty
 * list means nothing was found. In each message, `what` names the place being checked.
 */
#include "tests/support/DrawnTexts.h"

#include <QFontMetricsF>
#include <QHeaderView>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QTransform>

#include <algorithm>
#include <climits>
#include <map>

namespace testsupport {

namespace {

// Drops pixmaps, paths and polygons and keeps only text; updateState tracks the painter's current
// transform so each recorded rectangle is mapped into device coordinates.
class RecordingEngine : public QPaintEngine {
public:
    explicit RecordingEngine(std::vector<DrawnText>& out)
        : QPaintEngine(QPaintEngine::AllFeatures), out_(out) {}
    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState& s) override {
        if (s.state() & QPaintEngine::DirtyTransform) transform_ = s.transform();
    }
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    void drawPath(const QPainterPath&) override {}
    void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
    void drawPolygon(const QPoint*, int, PolygonDrawMode) override {}
    void drawTextItem(const QPointF& p, const QTextItem& item) override {
        const QFontMetricsF fm(item.font(), paintDevice());
        // Trailing blanks draw nothing: the cell ends with the last mark.
        QString shown = item.text();
        while (!shown.isEmpty() && shown.back().isSpace()) shown.chop(1);
        // The cell reaches the font's ascent above the baseline point p and its descent below, and
        // is as wide as the trimmed text; e.g. "AB  " is measured as "AB" while the full text is
        // still recorded.
        const QRectF cell(p.x(), p.y() - fm.ascent(), fm.horizontalAdvance(shown),
                          fm.ascent() + fm.descent());
        out_.push_back({item.text(), item.font(), transform_.mapRect(cell)});
    }
    Type type() const override { return QPaintEngine::User; }

private:
    std::vector<DrawnText>& out_;
    QTransform transform_;
};

// Takes its size and resolution from the widget it copies, so layout and font metrics during
// render match the real widget.
class RecordingDevice : public QPaintDevice {
public:
    RecordingDevice(const QWidget& like, std::vector<DrawnText>& out)
        : like_(like), engine_(out) {}
    ~RecordingDevice() override = default;
    QPaintEngine* paintEngine() const override { return &engine_; }

protected:
    int metric(PaintDeviceMetric m) const override {
        switch (m) {
            case PdmWidth: return like_.width();
            case PdmHeight: return like_.height();
            case PdmWidthMM: return like_.widthMM();
            case PdmHeightMM: return like_.heightMM();
            case PdmNumColors: return INT_MAX;
            case PdmDepth: return 32;
            case PdmDpiX: return like_.logicalDpiX();
            case PdmDpiY: return like_.logicalDpiY();
            case PdmPhysicalDpiX: return like_.physicalDpiX();
            case PdmPhysicalDpiY: return like_.physicalDpiY();
            case PdmDevicePixelRatio: return 1;
            case PdmDevicePixelRatioScaled: return static_cast<int>(devicePixelRatioFScale());
        }
        return 0;
    }

private:
    const QWidget& like_;
    // paintEngine() is const but the engine records as it paints, hence mutable.
    mutable RecordingEngine engine_;
};

}  // namespace

std::vector<DrawnText> DrawnTexts(QWidget& w) {
    std::vector<DrawnText> out;
    RecordingDevice device(w, out);
    // With an origin of 0,0 and an empty region the whole widget and its children are rendered
    // through the recording engine, which appends to out in the order the texts are drawn.
    w.render(&device, QPoint(), QRegion(), QWidget::DrawChildren);
    return out;
}

QStringList TextsOutside(const std::vector<DrawnText>& texts, const QRectF& area,
                         const QString& what) {
    QStringList out;
    // Half a pixel of rounding either way is not a cut.
    const QRectF room = area.adjusted(-0.5, -0.5, 0.5, 0.5);
    // Blank texts are skipped since they draw nothing; a text is reported as soon as any part of
    // its cell lies outside the widened area.
    for (const DrawnText& t : texts)
        if (!t.text.trimmed().isEmpty() && !room.contains(t.cell))
            out << QStringLiteral("%1: \"%2\" at %3,%4 %5 x %6 outside %7 x %8")
                       .arg(what, t.text)
                       .arg(t.cell.x())
                       .arg(t.cell.y())
                       .arg(t.cell.width())
                       .arg(t.cell.height())
                       .arg(area.width())
                       .arg(area.height());
    return out;
}

QStringList MissingGlyphs(const std::vector<DrawnText>& texts, const QString& what) {
    // Whether any installed face has a character (the fallback the painter takes for a
    // character its font lacks is one of them), kept for the characters asked about.
    static std::map<char32_t, bool> known;
    static std::vector<QFontMetrics> faces;
    // The face list is built on the first call and kept for the process, as are the answers stored
    // in known.
    if (faces.empty())
        for (const QString& family : QFontDatabase::families()) faces.emplace_back(QFont(family));
    const auto drawable = [&](char32_t c) {
        // A new character is stored as false and then set true on the first face that has it; a
        // repeated character reuses the stored answer.
        auto [it, added] = known.try_emplace(c, false);
        if (added)
            for (const QFontMetrics& fm : faces)
                if (fm.inFontUcs4(c)) {
                    it->second = true;
                    break;
                }
        return it->second;
    };
    QStringList out;
    for (const DrawnText& t : texts) {
        int missing = 0;
        for (char32_t c : t.text.toUcs4())
            if (!QChar::isSpace(c) && QChar::isPrint(c)) missing += !drawable(c);
        if (missing > 0)
            out << QStringLiteral("%1: \"%2\" has %3 characters no installed font draws")
                       .arg(what, t.text)
                       .arg(missing);
    }
    return out;
}

QStringList NarrowColumns(QTreeWidget& list, const QString& what) {
    QStringList out;
    for (int i = 0; i < list.columnCount(); ++i) {
        const QAbstractItemView& view = list;  // the cells' widths are public there
        // A column needs the wider of its header's hint and its cells' hint; a column narrower
        // than that is reported with both widths.
        const int need = std::max(list.header()->sectionSizeHint(i), view.sizeHintForColumn(i));
        if (list.columnWidth(i) < need)
            out << QStringLiteral("%1: column \"%2\" %3 wide, needs %4")
                       .arg(what, list.headerItem()->text(i))
                       .arg(list.columnWidth(i))
                       .arg(need);
    }
    return out;
}

}  // namespace testsupport
