/*
 * Draws transport and volume icons as vector paths in a unit square, scaled to each pixmap size
 * and filled in a palette's button text colours. icon() builds one QIcon with 16, 24, 32 and 48
 * pixel versions for both the normal and disabled modes. The colours are taken when the icon is
 * built, so a palette change needs a new call.
 */
#include "TransportIcons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace TransportIcons {

namespace {

/** The shape of @p kind in a square of side 1. */
QPainterPath shape(Kind kind)
{
    QPainterPath path;
    // Each triangle spans y 0.2 to 0.8 with its tip at mid-height; pointsRight picks which of left
    // and right holds the tip. For Play, the base is at x 0.25 and the tip at 0.8.
    const auto triangle = [&path](qreal left, qreal right, bool pointsRight) {
        const qreal tip = pointsRight ? right : left;
        const qreal base = pointsRight ? left : right;
        path.moveTo(base, 0.2);
        path.lineTo(tip, 0.5);
        path.lineTo(base, 0.8);
        path.closeSubpath();
    };
    switch (kind) {
    case Kind::Play:
        triangle(0.25, 0.8, true);
        break;
    case Kind::Pause:
        // Two bars 0.17 wide with a gap from 0.42 to 0.58 between them.
        path.addRect(0.25, 0.2, 0.17, 0.6);
        path.addRect(0.58, 0.2, 0.17, 0.6);
        break;
    case Kind::Stop:
        path.addRect(0.23, 0.23, 0.54, 0.54);
        break;
    case Kind::Previous:
        path.addRect(0.18, 0.2, 0.1, 0.6);
        triangle(0.28, 0.55, false);
        triangle(0.55, 0.82, false);
        break;
    case Kind::Next:
        triangle(0.18, 0.45, true);
        triangle(0.45, 0.72, true);
        path.addRect(0.72, 0.2, 0.1, 0.6);
        break;
    case Kind::Volume:
        path.moveTo(0.12, 0.38);
        path.lineTo(0.3, 0.38);
        path.lineTo(0.52, 0.18);
        path.lineTo(0.52, 0.82);
        path.lineTo(0.3, 0.62);
        path.lineTo(0.12, 0.62);
        path.closeSubpath();
        break;
    }
    return path;
}

QPixmap draw(Kind kind, int side, const QColor &colour)
{
    QPixmap pixmap(side, side);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // Scaling by side lets the unit-square path and the 0.07 pen width scale together; at 32
    // pixels the arcs are about 2.2 pixels wide.
    p.scale(side, side);
    p.fillPath(shape(kind), colour);
    if (kind == Kind::Volume) {
        // Two arcs of sound beside the speaker.
        QPen pen(colour, 0.07);
        pen.setCapStyle(Qt::RoundCap);
        p.setPen(pen);
        // Angles are in sixteenths of a degree: each arc starts at -50 degrees and sweeps 100, so
        // it is centred on the right.
        p.drawArc(QRectF(0.42, 0.32, 0.24, 0.36), -50 * 16, 100 * 16);
        p.drawArc(QRectF(0.4, 0.18, 0.44, 0.64), -50 * 16, 100 * 16);
    }
    return pixmap;
}

} // namespace

QIcon icon(Kind kind, const QPalette &palette)
{
    QIcon result;
    for (const int side : {16, 24, 32, 48}) {
        // The active button text colour draws the normal mode and the disabled one draws the
        // disabled mode, for each of the four sizes.
        result.addPixmap(draw(kind, side, palette.color(QPalette::Active, QPalette::ButtonText)),
                         QIcon::Normal);
        result.addPixmap(draw(kind, side, palette.color(QPalette::Disabled, QPalette::ButtonText)),
                         QIcon::Disabled);
    }
    return result;
}

} // namespace TransportIcons
