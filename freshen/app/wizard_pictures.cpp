#include "freshen/app/wizard_pictures.h"

#include <QPainter>
#include <QPainterPath>

namespace freshen {

namespace {

// The tick of both pictures, drawn in a square of side `size` from fractions of it, so the two
// share one shape.
void DrawTick(QPainter& painter, qreal size, qreal width)
{
    QPainterPath tick;
    tick.moveTo(0.18 * size, 0.52 * size);
    tick.lineTo(0.40 * size, 0.74 * size);
    tick.lineTo(0.82 * size, 0.24 * size);
    painter.setPen(QPen(Qt::black, width, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(tick);
}

} // namespace

QPixmap CheckMarkPicture()
{
    QPixmap picture(24, 24);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    DrawTick(painter, 24, 3.0);
    return picture;
}

QPixmap TickedBoxPicture()
{
    QPixmap picture(48, 48);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::black, 2.0));
    painter.setBrush(Qt::white);
    painter.drawRect(QRectF(6, 10, 30, 30));
    painter.translate(8, 0);
    DrawTick(painter, 40, 5.0);
    return picture;
}

} // namespace freshen
