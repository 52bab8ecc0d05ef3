/*
 * Paints the icon with QPainter into a transparent square image and bundles several sizes of it
 * into one QIcon.
 */
#include "lumevora/wizard/WindowIcon.h"

#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

namespace WindowIcon {

QImage picture(int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // The disc is inset by 4% on each side, which leaves room for the outline's stroke.
    const QRectF disc(size * 0.04, size * 0.04, size * 0.92, size * 0.92);
    QRadialGradient shine(disc.center(), size * 0.46);
    shine.setColorAt(0.0, QColor(230, 236, 255));
    shine.setColorAt(0.6, QColor(150, 170, 230));
    shine.setColorAt(1.0, QColor(70, 90, 170));
    // The outline width scales with the size but never drops below one pixel: 256 px gives about
    // 5.3, 16 px gives 1.
    p.setPen(QPen(QColor(40, 50, 110), qMax(1.0, size / 48.0)));
    p.setBrush(shine);
    p.drawEllipse(disc);
    p.setBrush(Qt::white);
    p.drawEllipse(disc.center(), size * 0.09, size * 0.09);
    // Right-pointing play triangle spanning 30% to 70% of the height, with its tip at 72% of the
    // width.
    QPainterPath play;
    play.moveTo(size * 0.40, size * 0.30);
    play.lineTo(size * 0.72, size * 0.50);
    play.lineTo(size * 0.40, size * 0.70);
    play.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(220, 60, 40, 220));
    p.drawPath(play);
    p.end();
    return image;
}

QIcon icon()
{
    QIcon result;
    for (int size : {16, 24, 32, 48, 64, 128, 256})
        result.addPixmap(QPixmap::fromImage(picture(size)));
    return result;
}

} // namespace WindowIcon
