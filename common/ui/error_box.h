#pragma once

#include <QString>

class QWidget;

namespace ui {

/// Shows a refused write (or any other error that ends a user action) the way the
/// application's default error handler does: a critical box with one OK button.
void ShowErrorBox(QWidget* parent, const QString& title, const QString& text);

} // namespace ui
