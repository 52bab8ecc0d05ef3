#pragma once

#include <memory>

#include <QElapsedTimer>
#include <QPointer>
#include <QWidget>

#include "lumevora/player/Locale.h"
#include "lumevora/player/ScreenSaver.h"

class Core;
class QActionGroup;
class QMenu;
class QTimer;
class TInfoForm;
class TLogForm;
class TOptionsForm;
class TPlaylist;
class TPlaylistForm;
namespace Ui {
class TvideoplayerForm;
}

/**
 * @brief The player window "FLV Player": the video of the engine's mplayer
 * process, transport buttons, seek bar, volume, window modes, keyboard and
 * right-click menu. It docks the playlist window below itself and the
 * stream information window to its right. The engine and the playlist are
 * the caller's and must outlive the window.
 */
class TvideoplayerForm : public QWidget
{
    Q_OBJECT
public:
    enum class VideoSize { Any, Half, Natural, Double };

    TvideoplayerForm(Core *core, TPlaylist *playlist, QWidget *parent = nullptr);
    ~TvideoplayerForm() override;

    /** Takes the leading "-fs", "-compact" and "-autoquit" (any case) off
     *  @p arguments and applies them; returns the rest. */
    QStringList applyOptions(const QStringList &arguments);
    void setStartFullscreen(bool on) { m_startFullscreen = on; }
    void setAutoQuit(bool on) { m_autoQuit = on; }
    bool autoQuit() const { return m_autoQuit; }
    /** What the program returns after an auto-quit: 1 when nothing on the
     *  list could be played, else 0. */
    int exitCode() const { return m_playedSomething ? 0 : 1; }

    /** Replaces the playlist with @p paths and plays the first entry. */
    void openPaths(const QStringList &paths);
    /** Appends @p path to the playlist and plays it (the main window's double-click). */
    void appendAndPlay(const QString &path);

    Core *core() const { return m_core; }
    TPlaylistForm *playlistForm() const { return m_playlistForm; }
    TLogForm *logForm() const { return m_logForm; }
    TInfoForm *infoForm() const { return m_infoForm; }
    bool isFullscreen() const { return m_fullscreen; }
    bool isCompact() const { return m_compact; }
    bool isOnTop() const;
    VideoSize videoSize() const { return m_videoSize; }
    /** The control a name of the form stands for (tests). */
    QWidget *control(const char *name) const;

    // Commands (buttons, menu and keys)
    void BPlayClick();
    void BPauseClick();
    void BStopClick();
    void BPrevNextClick(int tag);
    void BMuteClick();
    void toggleFullscreen();
    void toggleCompact();
    void toggleOnTop();
    void togglePlaylist();
    void toggleStreamInfo();
    void toggleFullscreenControls();
    void openFile();
    void openUrl();
    void closeFile();
    void changeVolume(int step);
    void setVideoSize(VideoSize size);
    void showOptions();
    /** One key of the keyboard table; false when the key has no action. */
    bool handleKey(int key, Qt::KeyboardModifiers modifiers);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    // Engine reactions
    void showStatus();
    void playingControls();
    void stoppedControls(bool byRequest);
    void showTime();
    void moveSlider();
    void fitVideo(int width, int height);
    /** The transport and volume icons in the window's palette, which the buttons share. */
    void setTransportIcons();
    void playbackStarted();
    void refreshPlaylistButtons();

    void leavePaused();
    void sendUserCommand(const QString &command, bool askPosition = false);
    void queryPosition();
    void layoutVideo();
    void layoutDisplay();
    void dockWindows();
    void showVolume();
    void seekTo(int sliderLeft);
    void updateTick();
    void buildPopup();
    void showPopup(const QPoint &globalPos);
    void setFullscreenControlsShown(bool shown);
    void programmaticResize(const QSize &size);
    /** Frame widths around the client area (a guess before the first show). */
    QMargins frameMargins() const;
    /** Puts the stream information window on the screen, sized to its content. */
    void placeInfoWindow();

    std::unique_ptr<Ui::TvideoplayerForm> ui;
    Core *m_core;
    TPlaylist *m_playlist;
    TPlaylistForm *m_playlistForm;
    TInfoForm *m_infoForm;
    TLogForm *m_logForm;
    QPointer<TOptionsForm> m_optionsForm;
    QMenu *m_popup = nullptr;
    QMenu *m_audioMenu = nullptr;
    QMenu *m_subtitleMenu = nullptr;
    QActionGroup *m_osdGroup = nullptr;
    QActionGroup *m_sizeGroup = nullptr;
    QTimer *m_updateTimer;
    ScreenSaverInhibitor m_inhibitor;

    bool m_fullscreen = false;
    bool m_compact = false;
    bool m_startFullscreen = false;
    bool m_autoQuit = false;
    bool m_playedSomething = false;
    bool m_fsControlsShown = false;
    bool m_fsControlsSticky = false;
    QElapsedTimer m_fsControlsSince;
    bool m_positionQueries = false;
    bool m_sliderDragging = false;
    int m_dragOffset = 0;
    bool m_volDragging = false;
    QElapsedTimer m_logoDelay;
    bool m_logoDelayRunning = false;
    QRect m_savedGeometry;
    bool m_savedOnTop = false;
    bool m_programmaticResize = false;
    VideoSize m_videoSize = VideoSize::Natural;
    bool m_shownOnce = false;
    QSize m_requestedSize;
};
