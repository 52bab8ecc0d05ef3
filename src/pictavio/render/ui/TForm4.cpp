/*
 * Runs the slideshow preview as a loop driven by a timer inside the dialog. showEvent schedules
 * runShow once; runShow starts the first track and calls nextPicture. nextPicture starts the
 * picture's transition, then restarts the clock and the 20 ms tick. Each tick draws the next frame
 * of a moving picture or clip, or calls nextPicture when the picture's time is up, and finishShow
 * ends the loop and closes the dialog. requestClose only marks the show as closing and stops the
 * display and sound; the running loop ends on its next tick, while music advances separately
 * through trackEnded.
 */
#include "pictavio/render/ui/TForm4.h"

#include <cmath>

#include <QKeyEvent>

#include "pictavio/project/Slideshow.h"
#include "pictavio/render/CaptionOverlay.h"
#include "pictavio/render/FrameRenderer.h"
#include "pictavio/render/PanZoom.h"
#include "pictavio/render/ui/PreviewTransition.h"
#include "pictavio/transitions/TransitionShow.h"
#include "ui_TForm4.h"

TForm4::TForm4(const Slideshow &show, bool stopWhenPicturesEnd, QWidget *parent)
    : QDialog(parent), ui(std::make_unique<Ui::TForm4>()), m_show(show),
      m_stopWhenPicturesEnd(stopWhenPicturesEnd)
{
    ui->setupUi(this);
    // Minimise and maximise, but no close box: "&Close" ends the show.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowMinMaxButtonsHint);
    ui->ImageEnView1->setColor(Qt::black);
    ui->ImageEnView1->installEventFilter(this);
    connect(ui->Button1, &QPushButton::clicked, this, &TForm4::requestClose);
    m_tick.setInterval(20);
    connect(&m_tick, &QTimer::timeout, this, &TForm4::tick);
}

TForm4::~TForm4()
{
    ui->ImageEnView1->stop();
}

TTransitionShow *TForm4::display() const
{
    return ui->ImageEnView1;
}

void TForm4::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The show starts only once, so a later show, such as restoring a minimised window, does not
    // restart it. The 1 ms delay lets the window appear first.
    if (!m_started) {
        m_started = true;
        QTimer::singleShot(1, this, &TForm4::runShow);
    }
}

void TForm4::startTrack()
{
    if (playTrack && m_track >= 0 && m_track < m_show.audio.size())
        playTrack(m_show.audio.at(m_track).fileName);
}

void TForm4::runShow()
{
    m_closing = false;
    m_running = true;
    m_track = 0;
    m_picture = -1;
    startTrack();
    nextPicture();
}

void TForm4::nextPicture()
{
    const PictureList &pictures = m_show.pictures;
    // The last picture stays the current one after the show.
    if (m_closing || m_picture + 1 >= pictures.count()) {
        finishShow();
        return;
    }
    ++m_picture;
    const int i = m_picture;
    // Missing or negative seconds count as 0, so a picture whose transition and interval are both
    // 0 is passed over on the next tick.
    const int transition = std::max(0, pictures.transitionSeconds(i).value_or(0));
    const int interval = std::max(0, pictures.intervalSeconds(i).value_or(0));
    // A picture that moves: its transition brings in the point its
    // motion has reached by then, and the motion goes on from there.
    const QSize size = ui->ImageEnView1->size().expandedTo(QSize(16, 16));
    const PanZoom motion = PanZoom::parse(pictures.motions().value(i));
    const FrameRenderer::Moving moving =
        motion.moves()
            ? FrameRenderer::loadMoving(pictures.files().at(i), motion, i, size.width(), size.height(), 2)
            : FrameRenderer::Moving();
    const QString caption = pictures.captions().value(i);
    m_transitionMs = qint64(transition) * 1000;
    // m_waitMs is the picture's whole time. Example: a 2 s transition and a 5 s interval give 7000
    // ms, and the motion's progress is elapsed / 7000, so the transition brings in the frame at
    // 2000 / 7000 ≈ 0.29.
    m_waitMs = qint64(transition + interval) * 1000;
    m_movingFrame = nullptr;
    if (pictures.isClip(i)) {
        // A clip plays its own pictures for its own length after its transition.
        const FrameRenderer::ClipPlayer clip = FrameRenderer::playClip(
            pictures.files().at(i), pictures.clips().at(i), size.width(), size.height());
        if (clip.frameAt) {
            // A clip's own length replaces the interval. Its frame time counts from the end of the
            // transition, so the transition brings in its frame at time 0.
            m_waitMs = m_transitionMs + std::llround(clip.seconds * 1000);
            m_movingFrame = [clip, caption, size, start = m_transitionMs](qint64 ms) {
                QImage frame = clip.frameAt(double(ms - start) / 1000.0);
                if (!frame.isNull() && !caption.isEmpty())
                    CaptionOverlay::draw(&frame, caption, size.height() / 576.0);
                return frame;
            };
        }
    } else if (!moving.source.isNull()) {
        m_movingFrame = [moving, caption, size, wait = m_waitMs](qint64 ms) {
            QImage frame = FrameRenderer::drawMoving(moving, wait > 0 ? double(ms) / wait : 1.0, size.width(),
                                                     size.height());
            if (!caption.isEmpty())
                CaptionOverlay::draw(&frame, caption, size.height() / 576.0);
            return frame;
        };
    }
    // For a still, PreviewTransition draws the caption. A moving frame already carries its caption
    // from the lambda, so none is passed here.
    if (!m_movingFrame)
        PreviewTransition::run(ui->ImageEnView1, pictures.files().at(i), pictures.effectNumber(i).value_or(0),
                               int(m_transitionMs), caption);
    else
        PreviewTransition::run(ui->ImageEnView1, m_movingFrame(m_transitionMs),
                               pictures.effectNumber(i).value_or(0), int(m_transitionMs));
    m_clock.start();
    m_tick.start();
}

// The show's clock: moves a moving picture on and turns to the next picture
// when this one's time is up, while the window goes on handling events.
void TForm4::tick()
{
    if (m_closing) {
        m_tick.stop();
        finishShow();
        return;
    }
    const qint64 elapsed = m_clock.elapsed();
    if (elapsed >= m_waitMs) {
        m_tick.stop();
        nextPicture();
        return;
    }
    // Frames are drawn only once the transition is over and the display is idle, so they never cut
    // into its animation.
    if (m_movingFrame && !ui->ImageEnView1->busy() && elapsed >= m_transitionMs)
        ui->ImageEnView1->showFrame(m_movingFrame(elapsed));
}

void TForm4::finishShow()
{
    // Makes a second call a no-op.
    if (!m_running)
        return;
    m_running = false;
    m_movingFrame = nullptr;
    // Music stops here only when the pictures ran out and the setting asks for it; after a close,
    // requestClose has already stopped it.
    if (!m_closing && m_stopWhenPicturesEnd && stopTrack)
        stopTrack();
    ui->ImageEnView1->stop();
    done(QDialog::Accepted);
}

void TForm4::trackEnded()
{
    if (m_closing || m_musicDone)
        return;
    // After the last track, m_musicDone keeps any later trackEnded from starting music again.
    if (m_track + 1 >= m_show.audio.size()) {
        // The last track is over: the pictures go on in silence.
        m_musicDone = true;
        if (stopTrack)
            stopTrack();
        return;
    }
    ++m_track;
    startTrack();
}

void TForm4::requestClose()
{
    if (m_closing)
        return;
    m_closing = true;
    ui->ImageEnView1->stop();
    if (stopTrack)
        stopTrack();
    // A running show leaves its loop at once and closes the window itself.
    if (!m_running)
        done(QDialog::Rejected);
}

void TForm4::reject()
{
    requestClose();
}

void TForm4::keyPressEvent(QKeyEvent *event)
{
    // Any key ends the preview, and the event is consumed.
    event->accept();
    requestClose();
}

bool TForm4::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui->ImageEnView1 && event->type() == QEvent::MouseButtonPress) {
        requestClose();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}
