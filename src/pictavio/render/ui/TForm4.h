#pragma once

#include <functional>
#include <memory>

#include <QDialog>
#include <QElapsedTimer>
#include <QImage>
#include <QTimer>

class Slideshow;
class TTransitionShow;

namespace Ui {
class TForm4;
}

/**
 * @brief "Preview The Slideshow": the pictures with their transitions, each
 * for its transition plus interval seconds, while the music plays track
 * after track. "&Close", a key or a click ends it at once.
 *
 * Sound goes through playTrack/stopTrack; whoever plays it calls
 * trackEnded() when a track has played to its end.
 */
class TForm4 : public QDialog
{
    Q_OBJECT

public:
    TForm4(const Slideshow &show, bool stopWhenPicturesEnd, QWidget *parent = nullptr);
    ~TForm4() override;

    std::function<void(const QString &file)> playTrack;
    std::function<void()> stopTrack;

    /** The track that plays now (position in the audio list). */
    int currentTrack() const { return m_track; }
    /** The picture shown now, -1 before the first. */
    int currentPicture() const { return m_picture; }
    bool closing() const { return m_closing; }
    TTransitionShow *display() const;

public slots:
    /** The current track played to its end: start the next one. */
    void trackEnded();
    /** "&Close": ends the preview at once. */
    void requestClose();

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void reject() override;

private:
    void runShow();
    void nextPicture();
    void tick();
    void finishShow();
    void startTrack();

    std::unique_ptr<Ui::TForm4> ui;
    const Slideshow &m_show;
    bool m_stopWhenPicturesEnd;
    bool m_closing = false;
    bool m_running = false;
    bool m_started = false;
    bool m_musicDone = false;
    int m_track = 0;
    int m_picture = -1;
    QTimer m_tick;
    QElapsedTimer m_clock;
    qint64 m_transitionMs = 0;
    qint64 m_waitMs = 0;
    /** The frame of the current moving picture at a time into it; empty for a still. */
    std::function<QImage(qint64 ms)> m_movingFrame;
};
