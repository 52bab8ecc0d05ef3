/*
 * Gives icons a light outline so they stay visible on a dark palette. outlined() renders the
 * source icon at five sizes in three modes, and for each one outlinedPixmap() paints the shape one
 * pixel in from the edges, halo() spreads that shape by a pixel and recolours it, and the shape is
 * then drawn back over its halo. themed() uses a desktop theme icon when there is one and only
 * outlines the style's fallback.
 */
#include "common/widgets/OutlinedIcon.h"

#include <QPainter>
#include <QWidget>

namespace OutlinedIcon {

namespace {

/** The icon's shape one pixel larger on every side, in @p color. */
QImage halo(const QImage &shape, const QColor &color)
{
    QImage mask(shape.size(), QImage::Format_ARGB32_Premultiplied);
    mask.fill(Qt::transparent);
    {
        QPainter p(&mask);
        // Drawing the shape at all nine offsets from -1 to 1 joins it with its one-pixel shifts,
        // so it grows by one pixel in every direction, diagonals included.
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                p.drawImage(dx, dy, shape);
        // SourceIn keeps the alpha that the union built up but replaces its colour, so the halo is
        // a flat silhouette in color with its soft edges kept.
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(mask.rect(), color);
    }
    return mask;
}

QPixmap outlinedPixmap(const QIcon &icon, int size, QIcon::Mode mode)
{
    // The shape is drawn a pixel smaller on each side, so the halo stays inside the size.
    QImage shape(size, size, QImage::Format_ARGB32_Premultiplied);
    shape.fill(Qt::transparent);
    {
        QPainter p(&shape);
        icon.paint(&p, QRect(1, 1, size - 2, size - 2), Qt::AlignCenter, mode);
    }
    QImage result = halo(shape, QColor(245, 245, 245, 230));
    {
        QPainter p(&result);
        p.drawImage(0, 0, shape);
    }
    return QPixmap::fromImage(result);
}

} // namespace

QIcon outlined(const QIcon &icon)
{
    if (icon.isNull())
        return icon;
    QIcon result;
    for (const int size : {16, 22, 24, 32, 48})
        for (const QIcon::Mode mode : {QIcon::Normal, QIcon::Disabled, QIcon::Active})
            result.addPixmap(outlinedPixmap(icon, size, mode), mode);
    return result;
}

QIcon themed(const QWidget *widget, const QString &themeName, QStyle::StandardPixmap fallback)
{
    if (QIcon::hasThemeIcon(themeName))
        return QIcon::fromTheme(themeName);
    return outlined(widget->style()->standardIcon(fallback, nullptr, widget));
}

} // namespace OutlinedIcon
