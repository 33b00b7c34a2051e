// The file the viewer's "texts" step writes: a line "[caption]" per shown window, then the texts
// that window painted last, one a line. Read back as caption -> its non-blank lines.
#pragma once

#include <QFile>
#include <QMap>
#include <QString>
#include <QStringList>

namespace testsupport {

inline QMap<QString, QStringList> ReadTextsSections(const QString& path) {
    QFile f(path);
    QMap<QString, QStringList> out;
    if (!f.open(QIODevice::ReadOnly)) return out;
    QString current;
    for (const QByteArray& raw : f.readAll().split('\n')) {
        const QString line = QString::fromLatin1(raw);
        if (line.startsWith('[') && line.endsWith(']')) {
            current = line.mid(1, line.size() - 2);
            out[current];
        } else if (!current.isEmpty() && !line.trimmed().isEmpty()) {
            out[current].append(line);
        }
    }
    return out;
}

}  // namespace testsupport
