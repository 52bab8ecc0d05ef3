#pragma once

#include <optional>

#include <QRectF>
#include <QSize>
#include <QString>

/**
 * @brief A picture's pan and zoom: the part of the photo the frame shows at
 * the start and at the end of the picture's time (transition included), in
 * the photo's own pixels as it is shown upright.
 *
 * Stored per picture as text: empty for none, "auto" for a motion chosen
 * from the photo and its place in the show, or "x,y,w,h>x,y,w,h" (numbers
 * in the C locale) for the user's own two rectangles.
 */
struct PanZoom
{
    enum class Mode { Off, Automatic, Custom };

    Mode mode = Mode::Off;
    QRectF start; ///< Custom: as the user drew it
    QRectF end;

    bool moves() const { return mode != Mode::Off; }

    /** The stored text read back; an unreadable custom text is no motion. */
    static PanZoom parse(const QString &text);
    /** The stored text: "", "auto" or the two rectangles. */
    QString text() const;
    static QString automaticText() { return QStringLiteral("auto"); }

    /** The start and end rectangles for a @p photo (upright pixels) shown in a
     *  frame of display shape @p frameAspect (width / height on the display);
     *  both have that shape. @p index and @p name choose the automatic motion. */
    std::pair<QRectF, QRectF> rectangles(const QSize &photo, double frameAspect, int index,
                                         const QString &name) const;

    /** The frame-shaped rectangle around the whole photo, centred: what a
     *  still picture shows. */
    static QRectF wholePhoto(const QSize &photo, double frameAspect);
    /** @p rect grown on one side, about its centre, to @p frameAspect. */
    static QRectF toFrameShape(const QRectF &rect, double frameAspect);
    /** A gentle motion: zoom in (even @p index) or out by 10 to 20 %, moving
     *  along the photo's longer side, the side alternating every second
     *  picture; the amount is taken from @p name, so a show always moves the
     *  same way. */
    static std::pair<QRectF, QRectF> automatic(const QSize &photo, double frameAspect, int index,
                                               const QString &name);
    /** The rectangle at @p t (0 .. 1) of the way, eased in and out. */
    static QRectF at(const QRectF &from, const QRectF &to, double t);
};
