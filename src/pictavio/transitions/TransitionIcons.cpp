/*
 * Builds 16x16 icons for the transition list. Indexes 1..EffectCount run that effect's procedure
 * once on two 48x48 tiles and scale the result down with a thin border, and index 0 shows a
 * diagonal cut. The folder, random and serial indexes get small drawn glyphs, and other indexes
 * give a transparent blank. The random seed is saved and restored around each effect drawing.
 * transitionIcons() collects the icons for indexes 0 through EffectCount-1.
 */
#include "pictavio/transitions/TransitionIcons.h"

#include <QPainter>
#include <QPainterPath>

#include "pictavio/transitions/TransitionEffects.h"
#include "pictavio/transitions/TransitionRandom.h"

namespace {

constexpr int IconSize = 16;
// Effects are drawn larger and scaled down, so that 5-pixel bars and grids
// still read as patterns.
constexpr int WorkSize = 48;

// Each tile is a base fill with a centred ellipse half the side wide, so the effect's shape shows
// against both colours.
QImage tile(QRgb base, QRgb mark)
{
    QImage image(WorkSize, WorkSize, QImage::Format_RGB32);
    image.fill(base);
    QPainter painter(&image);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(mark));
    painter.drawEllipse(QRect(WorkSize / 4, WorkSize / 4, WorkSize / 2, WorkSize / 2));
    return image;
}

QImage effectIcon(int number)
{
    const QImage oldTile = tile(qRgb(24, 40, 112), qRgb(60, 90, 170));
    const QImage newTile = tile(qRgb(250, 210, 60), qRgb(230, 90, 30));
    QImage frame = oldTile.copy();
    if (number == 0) {
        // No effect: a hard cut, shown as the two tiles split diagonally.
        QPainter painter(&frame);
        QPainterPath half;
        half.moveTo(WorkSize, 0);
        half.lineTo(WorkSize, WorkSize);
        half.lineTo(0, WorkSize);
        half.closeSubpath();
        painter.fillPath(half, QBrush(newTile));
    } else {
        // Step 10 and progress 45 freeze each effect at a fixed point near the middle of the
        // transition.
        effectEntry(number).Proc(frame, newTile, QRect(0, 0, WorkSize, WorkSize), 10, 45);
    }
    // The border is drawn after scaling, so it stays one pixel wide and sharp.
    QImage icon = frame.scaled(IconSize, IconSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QPainter painter(&icon);
    painter.setPen(QColor(40, 40, 40));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(0, 0, IconSize - 1, IconSize - 1);
    return icon;
}

QImage blank()
{
    // The glyph icons are transparent ARGB, unlike the opaque RGB32 effect icons.
    QImage icon(IconSize, IconSize, QImage::Format_ARGB32_Premultiplied);
    icon.fill(Qt::transparent);
    return icon;
}

QImage folderIcon()
{
    QImage icon = blank();
    QPainter painter(&icon);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QColor(150, 110, 20));
    painter.setBrush(QColor(240, 200, 80));
    painter.drawRect(QRectF(1.5, 2.5, 6, 3));
    painter.drawRect(QRectF(1.5, 4.5, 13, 9));
    return icon;
}

QImage randomIcon()
{
    QImage icon = blank();
    QPainter painter(&icon);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QColor(30, 30, 30));
    painter.setBrush(Qt::white);
    painter.drawRoundedRect(QRectF(1.5, 1.5, 13, 13), 3, 3);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(200, 20, 20));
    for (const QPointF &dot : {QPointF(5, 5), QPointF(8, 8), QPointF(11, 11), QPointF(11, 5), QPointF(5, 11)})
        painter.drawEllipse(dot, 1.4, 1.4);
    return icon;
}

QImage serialIcon()
{
    QImage icon = blank();
    QPainter painter(&icon);
    painter.setPen(QColor(20, 60, 20));
    const QColor fills[3] = {QColor(120, 200, 120), QColor(80, 170, 80), QColor(40, 130, 40)};
    for (int i = 0; i < 3; ++i) {
        painter.setBrush(fills[i]);
        // The bars grow to the right: their tops are at 10, 6 and 2 and their heights 4, 8 and 12,
        // so every bottom edge lands at row 14.
        painter.drawRect(1 + i * 5, 10 - i * 4, 3, 4 + i * 4);
    }
    return icon;
}

} // namespace

QImage transitionIcon(int index)
{
    if (index == TransitionIconFolder)
        return folderIcon();
    if (index == TransitionIconRandom)
        return randomIcon();
    if (index == TransitionIconSerial)
        return serialIcon();
    // Indexes 0..EffectCount reach the effect path; anything else that is not a glyph index is
    // blank.
    if (index < 0 || index > EffectCount)
        return blank();
    // Random effects must not disturb the sequence the rest of the program sees.
    const uint32_t saved = TransitionRandom::seed();
    QImage icon = effectIcon(index);
    TransitionRandom::reseed(saved);
    return icon;
}

QList<QImage> transitionIcons()
{
    QList<QImage> icons;
    icons.reserve(EffectCount);
    for (int i = 0; i < EffectCount; ++i)
        icons.append(transitionIcon(i));
    return icons;
}
