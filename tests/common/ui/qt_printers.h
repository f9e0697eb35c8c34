#pragma once

#include <QPoint>
#include <QString>
#include <QUrl>
#include <ostream>

// GoogleTest finds these through argument-dependent lookup, so a failed comparison shows the
// text instead of the bytes of each character.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

inline void PrintTo(const QUrl& url, std::ostream* out)
{
    *out << '<' << url.toString().toStdString() << '>';
}

inline void PrintTo(const QPoint& point, std::ostream* out)
{
    *out << '(' << point.x() << ", " << point.y() << ')';
}
