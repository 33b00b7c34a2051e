// The file the viewer's "texts" step writes, read back: a line "[caption]" per window, then the
// texts it shows, one a line.
#pragma once

#include <QFile>
#include <QMap>
#include <QString>
#include <QStringList>

namespace roadtest {

// Sections of the texts file: caption -> lines (empty lines left out).
inline QMap<QString, QStringList> ReadSections(const QString& path) {
    QFile f(path);
    QMap<QString, QStringList> out;
    if (!f.open(QIODevice::ReadOnly)) return out;
    QString current;
    for (const QByteArray& raw : f.readAll().split('\n')) {
        const QString line = QString::fromLatin1(raw);
        if (line.startsWith('[') && line.endsWith(']')) {
            current = line.mid(1, line.size() - 2);
            out[current];
        } else if (!current.isEmpty() && !line.isEmpty()) {
            out[current].append(line);
        }
    }
    return out;
}

}  // namespace roadtest
