#pragma once

#include <QGuiApplication>
#include <QString>
#include <QWidget>
#include <cstdlib>
#include <string>

namespace windowshots {

/// Saves a picture of `widget` as drawn now into the folder that LANSCOUT_SHOTS names, as
/// "windows-<name>-<platform>.png", so the pictures of both platforms lie side by side; does
/// nothing without that variable.
inline void Save(QWidget* widget, const std::string& name)
{
    const char* folder = std::getenv("LANSCOUT_SHOTS");
    if (folder == nullptr || *folder == '\0')
        return;
    const QString file = QString::fromLocal8Bit(folder) + QStringLiteral("/windows-")
                         + QString::fromStdString(name) + QLatin1Char('-')
                         + QGuiApplication::platformName() + QStringLiteral(".png");
    widget->grab().save(file);
}

} // namespace windowshots
