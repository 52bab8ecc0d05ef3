/*
 * Converts a picture's pan and zoom between its stored text and a mode with two rectangles, and
 * from that gives the start and end rectangles a frame of a given shape shows. rectangles uses
 * wholePhoto for Off, automatic for Automatic and toFrameShape on the user's rectangles for
 * Custom. at then moves between the pair as the picture's time passes. Every choice automatic
 * makes depends only on its arguments.
 */
#include "pictavio/render/PanZoom.h"

#include <algorithm>
#include <cmath>

#include <QStringList>

namespace {
std::optional<QRectF> parseRect(const QString &text)
{
    const QStringList parts = text.split(QLatin1Char(','));
    if (parts.size() != 4)
        return std::nullopt;
    double v[4];
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        // QString::toDouble reads the C locale whatever the process locale is.
        v[i] = parts.at(i).trimmed().toDouble(&ok);
        // Parts that cannot be read are refused, and so are NaN and infinities, so a rectangle
        // built here never has a non-finite edge.
        if (!ok || !std::isfinite(v[i]))
            return std::nullopt;
    }
    if (v[2] <= 0 || v[3] <= 0)
        return std::nullopt;
    return QRectF(v[0], v[1], v[2], v[3]);
}

QString rectText(const QRectF &r)
{
    const auto n = [](double v) { return QString::number(v, 'g', 10); };
    return n(r.x()) + QLatin1Char(',') + n(r.y()) + QLatin1Char(',') + n(r.width()) + QLatin1Char(',') +
           n(r.height());
}

/** A number in [0, 1) that depends only on @p name and @p index. */
double pick(const QString &name, int index)
{
    // Hashes the UTF-8 bytes of the name, '#' and the decimal index one byte at a time, xor then
    // multiply. quint32 overflow wraps modulo 2^32.
    quint32 h = 2166136261u;
    const QByteArray bytes = name.toUtf8() + '#' + QByteArray::number(index);
    for (char c : bytes) {
        h ^= quint8(c);
        h *= 16777619u;
    }
    return double(h % 10007u) / 10007.0;
}
} // namespace

PanZoom PanZoom::parse(const QString &text)
{
    PanZoom motion;
    const QString t = text.trimmed();
    if (t.compare(automaticText(), Qt::CaseInsensitive) == 0) {
        motion.mode = Mode::Automatic;
        return motion;
    }
    // Only the first '>' splits the text. A second '>' lands in the end part, which then fails to
    // read, so the motion stays Off.
    const qsizetype arrow = t.indexOf(QLatin1Char('>'));
    if (arrow < 0)
        return motion;
    const auto start = parseRect(t.left(arrow));
    const auto end = parseRect(t.mid(arrow + 1));
    if (start && end) {
        motion.mode = Mode::Custom;
        motion.start = *start;
        motion.end = *end;
    }
    return motion;
}

QString PanZoom::text() const
{
    switch (mode) {
    case Mode::Off:
        return QString();
    case Mode::Automatic:
        return automaticText();
    case Mode::Custom:
        return rectText(start) + QLatin1Char('>') + rectText(end);
    }
    return QString();
}

QRectF PanZoom::wholePhoto(const QSize &photo, double frameAspect)
{
    if (photo.isEmpty() || frameAspect <= 0)
        return QRectF();
    const double w = photo.width();
    const double h = photo.height();
    // A photo wider than the frame keeps its width and the rectangle reaches above and below it; a
    // narrower one keeps its height. Example: 4000 x 3000 in a 16/9 frame gives x = (4000 -
    // 5333.3) / 2 = -666.7, width 5333.3, height 3000, so black shows at both sides.
    if (w / h > frameAspect)
        return QRectF(0, (h - w / frameAspect) / 2, w, w / frameAspect);
    return QRectF((w - h * frameAspect) / 2, 0, h * frameAspect, h);
}

QRectF PanZoom::toFrameShape(const QRectF &rect, double frameAspect)
{
    if (rect.isEmpty() || frameAspect <= 0)
        return rect;
    // Example: 100 x 100 at aspect 2 is not wider than the frame, so its width becomes 200, and
    // moveCenter shifts x back by 50 so it grows equally on both sides.
    QRectF shaped = rect;
    // Grown, never cut: everything the user marked stays in the frame.
    if (rect.width() / rect.height() > frameAspect)
        shaped.setHeight(rect.width() / frameAspect);
    else
        shaped.setWidth(rect.height() * frameAspect);
    shaped.moveCenter(rect.center());
    return shaped;
}

std::pair<QRectF, QRectF> PanZoom::automatic(const QSize &photo, double frameAspect, int index,
                                             const QString &name)
{
    const QRectF whole = wholePhoto(photo, frameAspect);
    if (whole.isEmpty())
        return {whole, whole};
    const double zoom = 1.10 + 0.10 * pick(name, index);
    QRectF close(0, 0, whole.width() / zoom, whole.height() / zoom);
    // Indexes 0 and 1 move toward the positive end (right or down), 2 and 3 toward the negative
    // end, and so on in pairs. Together with index % 2, four pictures in a row cover each
    // combination.
    const double side = (index / 2) % 2 == 0 ? 1.0 : -1.0;
    QPointF centre = whole.center();
    // Towards one end of the longer side, as far as the zoom leaves room:
    // inside the photo when the closer view fits in it, else inside the frame.
    const auto room = [](double photoSide, double wholeSide, double closeSide) {
        // Example: a 4000 x 3000 photo in a 4/3 frame at zoom 1.2 gives close = 3333.3 x 2500 and
        // room = 666.7. The centre moves 333.3 right, so close ends exactly at the photo's right
        // edge.
        return (closeSide > photoSide ? wholeSide : photoSide) - closeSide;
    };
    if (photo.width() >= photo.height())
        centre.rx() += side * room(photo.width(), whole.width(), close.width()) / 2;
    else
        centre.ry() += side * room(photo.height(), whole.height(), close.height()) / 2;
    close.moveCenter(centre);
    // Zoom lies in [1.10, 1.20). An even index starts on the whole view and zooms in; an odd index
    // zooms out.
    if (index % 2 == 0)
        return {whole, close};
    return {close, whole};
}

std::pair<QRectF, QRectF> PanZoom::rectangles(const QSize &photo, double frameAspect, int index,
                                              const QString &name) const
{
    switch (mode) {
    case Mode::Off: {
        const QRectF whole = wholePhoto(photo, frameAspect);
        return {whole, whole};
    }
    case Mode::Automatic:
        return automatic(photo, frameAspect, index, name);
    case Mode::Custom:
        return {toFrameShape(start, frameAspect), toFrameShape(end, frameAspect)};
    }
    return {};
}

QRectF PanZoom::at(const QRectF &from, const QRectF &to, double t)
{
    t = std::clamp(t, 0.0, 1.0);
    // Smoothstep, e = t²(3 - 2t), so the motion starts and ends slowly: t = 0.25 gives 0.15625 and
    // t = 0.5 gives 0.5. Two rectangles of the same shape give in-between rectangles of that shape
    // too.
    const double e = t * t * (3.0 - 2.0 * t);
    const auto mix = [e](double a, double b) { return a + (b - a) * e; };
    return QRectF(mix(from.x(), to.x()), mix(from.y(), to.y()), mix(from.width(), to.width()),
                  mix(from.height(), to.height()));
}
