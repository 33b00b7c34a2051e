// What the print tests read back from a PDF through poppler's tools.
#pragma once

#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <string>

namespace pdfread {

// A tool's standard output ("" when it did not finish in 30 s).
inline QString Tool(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(30000)) return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Page sizes in points: "595 x 842" for portrait A4, "842 x 595" for landscape.
inline QStringList PageSizes(const std::string& pdf) {
    const QString info = Tool("pdfinfo", {"-f", "1", "-l", "999", QString::fromStdString(pdf)});
    QStringList sizes;
    const QRegularExpression re(R"(Page\s+\d+ size:\s+([\d.]+ x [\d.]+))");
    for (auto it = re.globalMatch(info); it.hasNext();) sizes << it.next().captured(1);
    return sizes;
}

}  // namespace pdfread
