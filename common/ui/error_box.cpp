#include "common/ui/error_box.h"

#include <QMessageBox>

namespace ui {

void ShowErrorBox(QWidget* parent, const QString& title, const QString& text)
{
    // The text usually carries a file path, which may contain "<" and "&"; the box's automatic
    // rich-text detection would render such a path as markup instead of showing it.
    QMessageBox box(QMessageBox::Critical, title, text, QMessageBox::Ok, parent);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

} // namespace ui
