#include "platform/qt/Printing.h"

#include <QPrinter>

namespace platform {
PrintTarget ResolvePrintTarget(const std::string& d) { PrintTarget t; t.pdfPath = d; return t; }
void ConfigurePrinter(QPrinter&) {}
PrintJob::PrintJob(const std::string& d, const QString&) : target_(ResolvePrintTarget(d)) {}
PrintJob::~PrintJob() = default;
QPrinter& PrintJob::Printer() { return *printer_; }
bool PrintJob::Begin() { return false; }
QPainter& PrintJob::Painter() { return *painter_; }
bool PrintJob::NewPage() { return false; }
bool PrintJob::End() { return false; }
double PrintJob::DpiX() const { return 1200; }
double PrintJob::DpiY() const { return 1200; }
int ShowPrintPreview(QWidget*, const std::function<void(QPrinter*)>&) { return 0; }
MappedPainter::MappedPainter(QPainter& p, double dx, double dy, double mm)
    : p_(p), sx_(dx * mm / 25.4), sy_(dy * mm / 25.4) {}
QPointF MappedPainter::Map(double x, double y) const { return QPointF(x * sx_, -y * sy_); }
QPointF MappedPainter::Unmap(const QPointF& d) const { return QPointF(d.x() / sx_, -d.y() / sy_); }
double MappedPainter::MapDX(double dx) const { return dx * sx_; }
double MappedPainter::MapDY(double dy) const { return dy * sy_; }
QRectF MappedPainter::MapRect(double, double, double, double) const { return {}; }
void MappedPainter::SetPen(const QColor&, double, Qt::PenStyle) {}
void MappedPainter::SetBrush(const QBrush&) {}
void MappedPainter::SetFont(const QString&, double, int, bool) {}
void MappedPainter::SetFont(const QFont&) {}
void MappedPainter::MoveTo(double, double) {}
void MappedPainter::LineTo(double, double) {}
void MappedPainter::DrawLine(double, double, double, double) {}
void MappedPainter::DrawRect(double, double, double, double) {}
void MappedPainter::FillRect(double, double, double, double, const QColor&) {}
void MappedPainter::DrawEllipse(double, double, double, double) {}
void MappedPainter::DrawPolyline(const std::vector<QPointF>&) {}
void MappedPainter::DrawPolygon(const std::vector<QPointF>&) {}
void MappedPainter::DrawText(double, double, const QString&, int) {}
double MappedPainter::TextWidth(const QString&) const { return 0; }
double MappedPainter::TextHeight() const { return 0; }
}  // namespace platform
