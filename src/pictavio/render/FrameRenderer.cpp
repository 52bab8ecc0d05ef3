#include "pictavio/render/FrameRenderer.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <QFileInfo>
#include <QImageReader>
#include <QPainter>

#include "common/imaging/ImageFile.h"
#include "common/imaging/JpegReader.h"
#include "common/imaging/Resampler.h"
#include "common/media/VideoClip.h"
#include "common/platform/RegularFile.h"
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
    m_motions.reserve(size_t(m_pictures.count()));
    for (int i = 0; i < m_pictures.count(); ++i) {
        PanZoom motion = PanZoom::parse(m_pictures.motions().value(i));
        if (m_options.motion == Options::Motion::Off)
            motion = PanZoom();
        else if (m_options.motion == Options::Motion::Automatic && motion.mode != PanZoom::Mode::Custom)
            motion.mode = PanZoom::Mode::Automatic;
        m_motions.push_back(motion);
    }
    m_clips.resize(size_t(m_pictures.count()));
    for (int i = 0; i < m_pictures.count(); ++i) {
        const std::optional<ClipSettings> settings = ClipSettings::parse(m_pictures.clips().value(i));
        if (!settings)
            continue;
        // A clip plays its own pictures: no pan and zoom over them.
        m_motions[size_t(i)] = PanZoom();
        const media::ClipInfo info = media::VideoClip::probe(m_pictures.files().value(i));
        if (!info.valid)
            continue; // shown black like a picture that cannot be read
        ClipPlan &plan = m_clips[size_t(i)];
        plan.valid = true;
        plan.from = settings->from;
        plan.seconds = settings->length(info.duration);
        plan.volume = settings->volume / 100.0;
        plan.musicGain = settings->music / 100.0;
        plan.hasAudio = info.hasAudio;
        const QSize shown = info.displaySize();
        plan.fit =
            fitRect(shown.width(), shown.height(), m_options.width, m_options.height, m_options.pixelAspect);
    }
    // Counted wide and capped: the conversion refuses shows this long, but a
    // count asked for before that must not wrap.
    qint64 total = 0;
    for (int i = 0; i < m_pictures.count(); ++i)
        total += segmentFrames(i);
    m_totalFrames = int(qMin<qint64>(total, std::numeric_limits<int>::max()));
    m_firstPending = !m_options.firstFrame.isEmpty();
    if (m_engine->step() == 0)
        m_engine->setStep(1);
    m_engine->clearScreen();
    m_engine->setManual(true);
}

FrameRenderer::~FrameRenderer() = default;

double FrameRenderer::outputRate() const
{
    return m_options.outputRate > 0 ? m_options.outputRate : double(m_options.framesPerSecond);
}

double FrameRenderer::durationSeconds() const
{
    return timeline().back();
}

double FrameRenderer::startSeconds(int index) const
{
    const std::vector<double> times = timeline();
    return times.at(size_t(std::clamp<qsizetype>(index, 0, qsizetype(times.size()) - 1)));
}

std::vector<double> FrameRenderer::timeline() const
{
    // The rates of rateAfterFrame(), picture by picture.
    const double own = outputRate();
    const double F = m_options.framesPerSecond;
    double rate = own;
    bool hold = false;
    std::vector<double> times;
    times.reserve(size_t(m_pictures.count()) + 1);
    double total = m_options.firstFrame.isEmpty() ? 0.0 : 1.0 / own;
    for (int i = 0; i < m_pictures.count(); ++i) {
        times.push_back(total);
        if (m_motions[size_t(i)].moves() || m_clips[size_t(i)].valid) {
            rate = own;
            hold = false;
            total += double(segmentFrames(i)) / own;
            continue;
        }
        const qint64 transitionFrames = segmentFrames(i) - 1;
        if (transitionFrames > 0) {
            if (hold)
                rate = F;
            hold = false;
            total += double(transitionFrames) / rate;
        }
        if (const int interval = seconds(m_pictures.intervalSeconds(i)); interval != 0)
            rate = 1.0 / interval;
        total += 1.0 / rate;
        hold = true;
    }
    times.push_back(total);
    return times;
}

std::vector<FrameRenderer::ClipSound> FrameRenderer::clipSounds() const
{
    std::vector<ClipSound> sounds;
    const std::vector<double> times = timeline();
    const double transitionOf = 1.0 / outputRate();
    for (int i = 0; i < m_pictures.count(); ++i) {
        const ClipPlan &plan = m_clips[size_t(i)];
        if (!plan.valid || !plan.hasAudio)
            continue;
        // It plays from where its transition ends, as its pictures do.
        const qint64 transition = transitionFrames(i);
        sounds.push_back(ClipSound{
            m_pictures.files().value(i), times[size_t(i)] + double(transition) * transitionOf, plan.from,
            double(segmentFrames(i) - transition) / outputRate(), plan.volume, plan.musicGain});
    }
    return sounds;
}

qint64 FrameRenderer::transitionFrames(int index) const
{
    const int transition = seconds(m_pictures.transitionSeconds(index));
    // Every frame of a moving picture is an output frame (29.97 a second for
    // NTSC, where stills count 29): its transition is counted at that rate
    // too, so that it lasts its seconds.
    if (m_motions[size_t(index)].moves() || m_clips[size_t(index)].valid)
        return std::llround(transition * outputRate());
    return qint64(transition) * m_options.framesPerSecond;
}

qint64 FrameRenderer::segmentFrames(int index) const
{
    const qint64 transition = transitionFrames(index);
    if (const ClipPlan &clip = m_clips[size_t(index)]; clip.valid)
        return transition + qMax<qint64>(1, std::llround(clip.seconds * outputRate()));
    if (!m_motions[size_t(index)].moves())
        return transition + 1;
    // No still to hold: the interval is made of frames at the output's rate.
    const qint64 interval = std::llround(seconds(m_pictures.intervalSeconds(index)) * outputRate());
    return transition + qMax<qint64>(1, interval);
}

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

    if (m_delivered < m_segmentEnd && m_currentMoves) {
        // The picture moves on through its transition and after it.
        const int k = m_delivered - m_segmentStart;
        const int length = m_segmentEnd - m_segmentStart;
        m_progress = k < m_transitionFrames - 1 ? k * 100 / m_transitionFrames : 100;
        if (m_clip) {
            m_engine->setIncoming(clipFrame(k), m_progress);
        } else {
            QImage &frame = m_drawn[m_drawnNext];
            m_drawnNext = 1 - m_drawnNext;
            drawMoving(m_moving, length > 1 ? double(k) / (length - 1) : 0.0, W, H, frame);
            m_engine->setIncoming(frame, m_progress);
        }
    } else if (m_delivered < m_segmentEnd) {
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
    m_cancelEnabled = true;
    m_stillDone = false;
    ++m_current;
    const int transition = seconds(m_pictures.transitionSeconds(m_current));
    m_segmentStart = m_segmentEnd;
    m_segmentEnd += int(segmentFrames(m_current));
    m_transitionFrames = int(transitionFrames(m_current)) + 1;

    const QString file = m_pictures.files().value(m_current);
    // Pictures are always made on the helper thread, the first one too: their
    // large decoding buffers then come and go in one allocator arena instead
    // of being kept in two.
    if (m_nextIndex != m_current || !m_next.valid())
        prefetch(m_current);
    Prepared prepared = m_next.get();
    prefetch(m_current + 1);
    QImage canvas = std::move(prepared.canvas);
    m_moving = std::move(prepared.moving);
    m_clip = std::move(prepared.clip);
    // A clip that cannot be played is black for its length.
    m_currentMoves = m_motions[size_t(m_current)].moves() || m_clips[size_t(m_current)].valid;
    m_clipFirst = m_clip ? canvas : QImage();
    if (canvas.isNull()) {
        if (onWarning)
            onWarning(QStringLiteral("Cannot read the picture \"%1\"; it is shown black.").arg(file));
        canvas = m_black;
        // Black for as long as the picture would have moved.
        m_moving.source = m_black;
        m_moving.start = m_moving.end = QRectF(0, 0, m_options.width, m_options.height);
    }

    if (m_engine->busy())
        m_engine->stop();
    if (!m_options.fadeFromPrevious)
        m_engine->clearScreen();
    m_engine->setPicture(canvas);
    const int effect = m_pictures.effectNumber(m_current).value_or(0);
    m_engine->setStyle(effect >= 0 && effect <= TransitionEngine::MaxStyle ? effect : 0);
    if (transition > 0)
        m_engine->setStep(100 / (m_transitionFrames - 1));
    m_engine->setManual(true);
    m_engine->start();
    m_progress = 0;
    if (transition == 0) {
        // A cut: the picture's only frame is the picture itself, held for its interval.
        m_progress = 100;
        m_engine->setProgress(100);
        m_cancelEnabled = m_currentMoves;
    }
}

void FrameRenderer::prefetch(int index)
{
    m_nextIndex = -1;
    m_next = {};
    if (index >= m_pictures.count())
        return;
    m_nextIndex = index;
    const QString file = m_pictures.files().value(index);
    const PanZoom motion = m_motions[size_t(index)];
    const int W = m_options.width;
    const int H = m_options.height;
    const int filter = m_options.resampleFilter;
    const PixelAspect pixel = m_options.pixelAspect;
    const ClipPlan clip = m_clips[size_t(index)];
    m_next = std::async(std::launch::async, [file, motion, index, W, H, filter, pixel, clip] {
        Prepared prepared;
        if (clip.valid) {
            auto video = std::make_shared<media::VideoClip>();
            if (!video->open(file, clip.from))
                return prepared;
            const QImage first = video->frameAt(clip.from, clip.fit.size());
            if (first.isNull())
                return prepared;
            prepared.canvas = QImage(W, H, QImage::Format_RGB32);
            prepared.canvas.fill(Qt::black);
            QPainter(&prepared.canvas).drawImage(clip.fit.topLeft(), first);
            prepared.clip = std::move(video);
            return prepared;
        }
        if (!motion.moves()) {
            prepared.canvas = loadComposed(file, W, H, filter, pixel);
            return prepared;
        }
        prepared.moving = loadMoving(file, motion, index, W, H, filter, pixel);
        if (!prepared.moving.source.isNull())
            prepared.canvas = drawMoving(prepared.moving, 0.0, W, H);
        return prepared;
    });
}

QImage FrameRenderer::clipFrame(int k)
{
    // The transition brings in the first frame; the clip runs after it.
    const int played = k - (m_transitionFrames - 1);
    if (played <= 0 || !m_clip)
        return m_clipFirst;
    const ClipPlan &plan = m_clips[size_t(m_current)];
    const QImage picture = m_clip->frameAt(plan.from + played / outputRate(), plan.fit.size());
    if (picture.isNull())
        return m_clipFirst;
    QImage canvas(m_options.width, m_options.height, QImage::Format_RGB32);
    canvas.fill(Qt::black);
    QPainter(&canvas).drawImage(plan.fit.topLeft(), picture);
    return canvas;
}

FrameRenderer::ClipPlayer FrameRenderer::playClip(const QString &fileName, const QString &clip, int W, int H,
                                                  PixelAspect pixel)
{
    ClipPlayer player;
    const std::optional<ClipSettings> settings = ClipSettings::parse(clip);
    auto video = std::make_shared<media::VideoClip>();
    if (!settings || W <= 0 || H <= 0 || !video->open(fileName, settings->from))
        return player;
    const QSize shown = video->info().displaySize();
    const QRect fit = fitRect(shown.width(), shown.height(), W, H, pixel);
    if (fit.isEmpty())
        return player;
    player.seconds = settings->length(video->info().duration);
    player.frameAt = [video, fit, W, H, from = settings->from](double t) {
        const QImage picture = video->frameAt(from + std::max(0.0, t), fit.size());
        if (picture.isNull())
            return QImage();
        QImage canvas(W, H, QImage::Format_RGB32);
        canvas.fill(Qt::black);
        QPainter(&canvas).drawImage(fit.topLeft(), picture);
        return canvas;
    };
    return player;
}

std::optional<double> FrameRenderer::rateAfterFrame()
{
    if (m_current < 0)
        return std::nullopt;
    std::optional<double> rate;
    if (m_currentMoves) {
        // Every frame of a moving picture is a frame of the output.
        const double own = outputRate();
        if (m_rate.value_or(own) != own)
            rate = own;
        m_hold = false;
        m_stillDone = true;
    } else if (m_progress == 100 && !m_stillDone) {
        // The picture's still: held for its interval. Tracking "still done" per
        // picture (rather than only the hold flag) lets a cut right after another
        // still be held for its own interval too.
        m_stillDone = true;
        const int interval = seconds(m_pictures.intervalSeconds(m_current));
        if (interval != 0)
            rate = 1.0 / interval;
        m_hold = true;
    } else if (m_progress != 100 && m_hold) {
        rate = double(m_options.framesPerSecond);
        m_hold = false;
    }
    if (rate)
        m_rate = rate;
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
    // A FIFO or a device is no picture (reading it would wait for ever).
    if (RegularFile::isSpecial(fileName))
        return QImage();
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

FrameRenderer::Moving FrameRenderer::loadMoving(const QString &fileName, const PanZoom &motion, int index,
                                                int W, int H, int filter, PixelAspect pixel)
{
    Moving moving;
    // Moving pictures are always scaled: a filter that crops takes the default.
    moving.filter = filter >= 1 && filter <= 9 ? filter : int(ResampleFilter::Hermite);
    if (W <= 0 || H <= 0 || pixel.num <= 0 || pixel.den <= 0)
        return moving;
    const double frameAspect = double(W) * pixel.num / (double(H) * pixel.den);
    if (RegularFile::isSpecial(fileName))
        return moving;

    QImageReader reader(fileName);
    const bool jpeg = reader.format() == "jpeg";
    int turn = 0;
    QSize stored;
    QImage image;
    if (jpeg) {
        turn = JpegReader::orientation(fileName);
        stored = reader.size();
    } else {
        image = ImageFile::load(fileName);
        stored = image.size();
    }
    if (stored.isEmpty())
        return moving;
    const bool swap = jpeg && JpegReader::swapsSides(turn);
    const QSize photo = swap ? stored.transposed() : stored;
    const auto [start, end] = motion.rectangles(photo, frameAspect, index, QFileInfo(fileName).fileName());
    if (start.isEmpty() || end.isEmpty())
        return moving;

    // The closest view decides how fine the source must be: at least one of
    // its pixels for every pixel of the frame.
    double need = 0;
    for (const QRectF &r : {start, end})
        need = std::max({need, W / r.width(), H / r.height()});
    need = std::min(1.0, need);
    const QSize fine(std::min(photo.width(), int(std::ceil(photo.width() * need))),
                     std::min(photo.height(), int(std::ceil(photo.height() * need))));

    if (jpeg) {
        const QSize fineStored = swap ? fine.transposed() : fine;
        for (int denom : {8, 4, 2}) {
            const QSize step((stored.width() + denom - 1) / denom, (stored.height() + denom - 1) / denom);
            if (step.width() >= fineStored.width() && step.height() >= fineStored.height()) {
                reader.setScaledSize(step);
                break;
            }
        }
        reader.setAutoTransform(false);
        image = JpegReader::upright(reader.read(), turn);
        if (image.isNull())
            return moving;
    }
    // Much larger than needed: made smaller once here rather than every frame.
    if (image.width() > fine.width() * 11 / 10 && image.height() > fine.height() * 11 / 10) {
        QImage smaller = Resampler::resample(image, fine.width(), fine.height(),
                                             static_cast<ResampleFilter>(moving.filter));
        if (!smaller.isNull())
            image = std::move(smaller);
    }
    const double sx = double(image.width()) / photo.width();
    const double sy = double(image.height()) / photo.height();
    const auto scaled = [sx, sy](const QRectF &r) {
        return QRectF(r.x() * sx, r.y() * sy, r.width() * sx, r.height() * sy);
    };
    moving.source = image.convertToFormat(QImage::Format_RGB32);
    moving.start = scaled(start);
    moving.end = scaled(end);
    return moving;
}

QImage FrameRenderer::drawMoving(const Moving &moving, double t, int W, int H)
{
    QImage frame;
    drawMoving(moving, t, W, H, frame);
    return frame;
}

void FrameRenderer::drawMoving(const Moving &moving, double t, int W, int H, QImage &frame)
{
    if (frame.size() != QSize(W, H) || frame.format() != QImage::Format_RGB32 || !frame.isDetached())
        frame = QImage(W, H, QImage::Format_RGB32);
    if (frame.isNull())
        return;
    if (!Resampler::resampleRegion(moving.source, PanZoom::at(moving.start, moving.end, t), frame,
                                   static_cast<ResampleFilter>(moving.filter)))
        frame.fill(Qt::black);
}

QImage FrameRenderer::loadFirstFrame(const QString &fileName, int W, int H)
{
    const QImage image = ImageFile::load(fileName);
    if (image.isNull())
        return QImage();
    return Resampler::resample(image, W, H, ResampleFilter::Hermite);
}
