#include "pictavio/render/FrameRenderer.h"

#include <limits>

#include <QImageReader>
#include <QPainter>

#include "common/imaging/ImageFile.h"
#include "common/imaging/JpegReader.h"
#include "common/imaging/Resampler.h"
#include "pictavio/pictures/PictureList.h"
#include "pictavio/transitions/TransitionEngine.h"

namespace {
// Non-numbers and negative times count as 0, so the timeline stays sane.
int seconds(std::optional<int> value)
{
    return value && *value > 0 ? *value : 0;
}
} // namespace

FrameRenderer::FrameRenderer(const PictureList &pictures, const Options &options)
    : m_pictures(pictures), m_options(options), m_engine(std::make_unique<TransitionEngine>())
{
    m_black = QImage(m_options.width, m_options.height, QImage::Format_RGB32);
    m_black.fill(Qt::black);
    // Counted wide and capped: the conversion refuses shows this long, but a
    // count asked for before that must not wrap.
    qint64 total = 0;
    for (int i = 0; i < m_pictures.count(); ++i)
        total += qint64(seconds(m_pictures.transitionSeconds(i))) * m_options.framesPerSecond + 1;
    m_totalFrames = int(qMin<qint64>(total, std::numeric_limits<int>::max()));
    m_firstPending = !m_options.firstFrame.isEmpty();
    if (m_engine->step() == 0)
        m_engine->setStep(1);
    m_engine->clearScreen();
    m_engine->setManual(true);
}

FrameRenderer::~FrameRenderer() = default;

const QImage *FrameRenderer::produce()
{
    const int W = m_options.width;
    const int H = m_options.height;
    if (m_firstPending) {
        m_firstPending = false;
        m_firstFrame = loadFirstFrame(m_options.firstFrame, W, H);
        if (m_firstFrame.isNull()) {
            if (onWarning)
                onWarning(QStringLiteral("Cannot read the first-frame picture \"%1\"; a black frame is used.")
                              .arg(m_options.firstFrame));
            return &m_black;
        }
        return &m_firstFrame;
    }
    if (m_delivered >= m_totalFrames) {
        m_finished = true;
        return nullptr;
    }

    if (m_delivered < m_segmentEnd) {
        const int length = m_segmentEnd - m_segmentStart;
        if (m_delivered < m_segmentEnd - 1) {
            m_progress = (m_delivered - m_segmentStart) * 100 / length;
        } else {
            m_progress = 100;
            m_cancelEnabled = false;
        }
        m_engine->setProgress(m_progress);
    } else {
        startPicture();
    }
    ++m_delivered;

    const QImage &frame = m_engine->frame();
    if (frame.width() == W && frame.height() == H)
        return &frame;
    return &m_black;
}

void FrameRenderer::startPicture()
{
    const int F = m_options.framesPerSecond;
    m_cancelEnabled = true;
    m_stillDone = false;
    ++m_current;
    const int transition = seconds(m_pictures.transitionSeconds(m_current));
    m_segmentStart = m_segmentEnd;
    m_segmentEnd += transition * F + 1;

    const QString file = m_pictures.files().value(m_current);
    // Pictures are always made on the helper thread, the first one too: their
    // large decoding buffers then come and go in one allocator arena instead
    // of being kept in two.
    if (m_nextIndex != m_current || !m_next.valid())
        prefetch(m_current);
    QImage canvas = m_next.get();
    prefetch(m_current + 1);
    if (canvas.isNull()) {
        if (onWarning)
            onWarning(QStringLiteral("Cannot read the picture \"%1\"; it is shown black.").arg(file));
        canvas = m_black;
    }

    if (m_engine->busy())
        m_engine->stop();
    if (!m_options.fadeFromPrevious)
        m_engine->clearScreen();
    m_engine->setPicture(canvas);
    const int effect = m_pictures.effectNumber(m_current).value_or(0);
    m_engine->setStyle(effect >= 0 && effect <= TransitionEngine::MaxStyle ? effect : 0);
    if (transition > 0)
        m_engine->setStep(100 / (transition * F));
    m_engine->setManual(true);
    m_engine->start();
    m_progress = 0;
    if (transition == 0) {
        // A cut: the picture's only frame is the picture itself, held for its interval.
        m_progress = 100;
        m_engine->setProgress(100);
        m_cancelEnabled = false;
    }
}

void FrameRenderer::prefetch(int index)
{
    m_nextIndex = -1;
    m_next = {};
    if (index >= m_pictures.count())
        return;
    m_nextIndex = index;
    m_next = std::async(std::launch::async, &FrameRenderer::loadComposed, m_pictures.files().value(index),
                        m_options.width, m_options.height, m_options.resampleFilter, m_options.pixelAspect);
}

std::optional<double> FrameRenderer::rateAfterFrame()
{
    if (m_current < 0)
        return std::nullopt;
    std::optional<double> rate;
    // The picture's still: held for its interval. Tracking "still done" per
    // picture (rather than only the hold flag) lets a cut right after another
    // still be held for its own interval too.
    if (m_progress == 100 && !m_stillDone) {
        m_stillDone = true;
        const int interval = seconds(m_pictures.intervalSeconds(m_current));
        if (interval != 0)
            rate = 1.0 / interval;
        m_hold = true;
    } else if (m_progress != 100 && m_hold) {
        rate = double(m_options.framesPerSecond);
        m_hold = false;
    }
    return rate;
}

QRect FrameRenderer::fitRect(int w, int h, int W, int H, PixelAspect pixel)
{
    if (w <= 0 || h <= 0 || W <= 0 || H <= 0 || pixel.num <= 0 || pixel.den <= 0)
        return QRect(0, 0, 0, 0);
    // Compared on the display, where the frame is W x num : H x den wide.
    int nw, nh;
    if (qint64(W) * pixel.num * h > qint64(w) * H * pixel.den) {
        nw = int(qMin<qint64>(W, qint64(w) * H * pixel.den / (qint64(h) * pixel.num)));
        nh = H;
    } else {
        nh = int(qMin<qint64>(H, qint64(h) * W * pixel.num / (qint64(w) * pixel.den)));
        nw = W;
    }
    return QRect((W - nw) / 2, (H - nh) / 2, nw, nh);
}

namespace {
QImage composeInto(const QImage &picture, const QRect &fit, int W, int H, int filter)
{
    QImage canvas(W, H, QImage::Format_RGB32);
    canvas.fill(Qt::black);
    if (fit.isEmpty())
        return canvas;
    const ResampleFilter f =
        filter >= 1 && filter <= 9 ? static_cast<ResampleFilter>(filter) : ResampleFilter::None;
    // Straight into the frame: no fitted picture in between to hold.
    if (Resampler::resampleInto(picture, canvas, fit, f))
        return canvas;
    const QImage fitted = Resampler::resample(picture, fit.width(), fit.height(), f);
    QPainter painter(&canvas);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(fit.topLeft(), fitted);
    return canvas;
}
} // namespace

QImage FrameRenderer::compose(const QImage &picture, int W, int H, int filter, PixelAspect pixel)
{
    return composeInto(picture, fitRect(picture.width(), picture.height(), W, H, pixel), W, H, filter);
}

QImage FrameRenderer::loadComposed(const QString &fileName, int W, int H, int filter, PixelAspect pixel)
{
    QImageReader reader(fileName);
    const bool scales = filter >= 1 && filter <= 9;
    if (scales && reader.format() == "jpeg") {
        // The decoder works on the picture as stored; its place in the frame
        // is that of the picture shown upright.
        const int turn = JpegReader::orientation(fileName);
        const bool swap = JpegReader::swapsSides(turn);
        const QSize size = reader.size();
        const QSize shown = swap ? size.transposed() : size;
        const QRect fit = fitRect(shown.width(), shown.height(), W, H, pixel);
        const QSize storedFit = swap ? fit.size().transposed() : fit.size();
        // The JPEG decoder scales by 1/2, 1/4 or 1/8 almost for free, but its
        // scaling is a crude filter: used alone it costs several dB next to the
        // chosen filter. Take the smallest of those steps that still leaves the
        // filter at least a halving, so the filter shapes the picture.
        int denominator = 1;
        QSize reduced = size;
        for (int denom : {8, 4, 2}) {
            const QSize step((size.width() + denom - 1) / denom, (size.height() + denom - 1) / denom);
            if (!fit.isEmpty() && step.width() >= 2 * storedFit.width() &&
                step.height() >= 2 * storedFit.height()) {
                denominator = denom;
                reduced = step;
                break;
            }
        }
        // Decoded a row at a time straight into the frame: a photo is never
        // held whole, which keeps the memory of a show that of its frames.
        QImage canvas(W, H, QImage::Format_RGB32);
        canvas.fill(Qt::black);
        if (!fit.isEmpty() &&
            JpegReader::drawScaled(fileName, denominator, canvas, fit, static_cast<ResampleFilter>(filter)))
            return canvas;
        canvas = QImage();
        if (denominator > 1)
            reader.setScaledSize(reduced);
        // Turned by the same reading of the tag as above, so the fit matches.
        reader.setAutoTransform(false);
        QImage image = JpegReader::upright(reader.read(), turn);
        if (!image.isNull())
            return composeInto(image, fit, W, H, filter);
    }
    const QImage image = ImageFile::load(fileName);
    if (image.isNull())
        return QImage();
    return compose(image, W, H, filter, pixel);
}

QImage FrameRenderer::loadFirstFrame(const QString &fileName, int W, int H)
{
    const QImage image = ImageFile::load(fileName);
    if (image.isNull())
        return QImage();
    return Resampler::resample(image, W, H, ResampleFilter::Hermite);
}
