#include "lsc/app/program_icon.h"

#include <QApplication>
#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QStyle>
#include <QStyleOption>
#include <algorithm>

namespace lsc {
namespace {

// The drawing is made on a square of this many units, as in resources/lanscout.svg.
constexpr double kDrawingUnits = 256.0;

// The sizes a desktop asks of an application's icon, as the installed PNG files offer them.
constexpr int kIconSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};

const QColor kScreen(0x0f, 0x44, 0x66);
const QColor kOutline(0x07, 0x22, 0x36);
const QColor kSweep(0x5f, 0xd3, 0x9a);
const QColor kComputer(0xff, 0xcc, 0x33);

void DrawCircle(QPainter& painter, QPointF centre, double radius)
{
    painter.drawEllipse(centre, radius, radius);
}

// Draws the picture of resources/lanscout.svg into a square of kDrawingUnits.
void DrawRadar(QPainter& painter)
{
    const QPointF centre(128, 128);
    painter.setPen(QPen(kOutline, 10));
    painter.setBrush(kScreen);
    DrawCircle(painter, centre, 118);

    painter.setPen(QPen(kSweep, 9));
    painter.setBrush(Qt::NoBrush);
    DrawCircle(painter, centre, 78);

    // The sweep: from straight up, clockwise to the first computer's bearing.
    QPainterPath sweep(centre);
    sweep.lineTo(128, 18);
    sweep.arcTo(QRectF(18, 18, 220, 220), 90, -(90 - 30.0));
    sweep.closeSubpath();
    QColor sweepFill = kSweep;
    sweepFill.setAlphaF(0.45F);
    painter.fillPath(sweep, sweepFill);

    const QPointF computers[] = {{186, 66}, {60, 96}, {152, 204}};
    painter.setPen(QPen(Qt::white, 14, Qt::SolidLine, Qt::RoundCap));
    for (const QPointF& computer : computers)
        painter.drawLine(centre, computer);
    painter.setPen(QPen(kOutline, 8));
    painter.setBrush(kComputer);
    for (const QPointF& computer : computers)
        DrawCircle(painter, computer, 27);
    painter.setBrush(Qt::white);
    DrawCircle(painter, centre, 20);
}

class ProgramIconEngine : public QIconEngine
{
public:
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        painter->drawPixmap(rect, pixmap(rect.size(), mode, state));
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return scaledPixmap(size, mode, state, 1.0);
    }

    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State /*state*/,
                         qreal scale) override
    {
        const QSize pixels = size * scale;
        if (pixels.isEmpty())
            return {};
        QPixmap picture(pixels);
        picture.fill(Qt::transparent);
        {
            QPainter painter(&picture);
            painter.setRenderHint(QPainter::Antialiasing);
            // A square in the middle of what was asked, as an image file's icon is fitted.
            const int side = std::min(pixels.width(), pixels.height());
            painter.translate((pixels.width() - side) / 2.0, (pixels.height() - side) / 2.0);
            painter.scale(side / kDrawingUnits, side / kDrawingUnits);
            DrawRadar(painter);
        }
        picture.setDevicePixelRatio(scale);
        // Disabled and selected icons look as the style makes them of any other icon.
        if (mode != QIcon::Normal && QApplication::style() != nullptr) {
            QStyleOption option;
            option.palette = QApplication::palette();
            return QApplication::style()->generatedIconPixmap(mode, picture, &option);
        }
        return picture;
    }

    QSize actualSize(const QSize& size, QIcon::Mode /*mode*/, QIcon::State /*state*/) override
    {
        const int side = std::min(size.width(), size.height());
        return {side, side};
    }

    QList<QSize> availableSizes(QIcon::Mode /*mode*/, QIcon::State /*state*/) override
    {
        QList<QSize> sizes;
        for (const int size : kIconSizes)
            sizes.append(QSize(size, size));
        return sizes;
    }

    QIconEngine* clone() const override { return new ProgramIconEngine; }

    QString key() const override { return QStringLiteral("LanscoutProgramIcon"); }
};

} // namespace

QIcon ProgramIcon()
{
    return QIcon(new ProgramIconEngine);
}

} // namespace lsc
