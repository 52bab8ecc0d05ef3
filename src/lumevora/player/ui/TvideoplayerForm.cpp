/*
 * The player's main window. It drives the engine (Core) through transport buttons, keys, mouse and
 * a popup menu, and reacts to the engine's signals by updating the status, time, seek and volume
 * sliders and the video panel. It owns the playlist, stream-info, log and options windows as
 * children and keeps the first two docked to its frame on every move and resize. An
 * application-wide event filter sends every key aimed at this window to handleKey and does the
 * mouse work on the panels, seek bar and volume bar by hand. A one-second timer asks for the
 * position, hides fullscreen controls, holds or releases the inhibitor and shows the logo after a
 * stop.
 */
#include "TvideoplayerForm.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QInputDialog>
#include <QLayout>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QWindow>

#include "TInfoForm.h"
#include "TLogForm.h"
#include "TOptionsForm.h"
#include "TPlaylistForm.h"
#include "common/platform/DialogService.h"
#include "common/widgets/OutlinedIcon.h"
#include "lumevora/player/Core.h"
#include "lumevora/player/WindowFit.h"
#include "lumevora/player/plist.h"
#include "ui_TvideoplayerForm.h"

namespace {

// After a stop the user asked for, the logo appears this long later. The check runs on the
// one-second timer, so the logo shows between 1.5 and 2.5 seconds after the stop.
constexpr int kLogoDelayMs = 1500;
// Auto-shown fullscreen controls stay up this long after they were shown or the mouse last moved
// over them; with one-second ticks they hide 3 to 4 seconds later.
constexpr int kFsControlsMs = 3000;

QPixmap logoPicture()
{
    // The logo is 120 by 100 pixels; layoutDisplay centres it using the same numbers.
    QPixmap pixmap(120, 100);
    pixmap.fill(Qt::black);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x50, 0x90, 0xd0), 3));
    p.drawEllipse(QPointF(60, 40), 26, 26);
    QPolygonF triangle;
    triangle << QPointF(52, 27) << QPointF(74, 40) << QPointF(52, 53);
    p.setBrush(QColor(0x50, 0x90, 0xd0));
    p.drawPolygon(triangle);
    p.setPen(QColor(0xc0, 0xc0, 0xc0));
    QFont font = p.font();
    font.setPointSize(11);
    font.setBold(true);
    p.setFont(font);
    p.drawText(QRect(0, 72, 120, 24), Qt::AlignCenter, QStringLiteral("Veltro"));
    return pixmap;
}

} // namespace

TvideoplayerForm::TvideoplayerForm(Core *core, TPlaylist *playlist, QWidget *parent)
    : QWidget(parent), ui(std::make_unique<Ui::TvideoplayerForm>()), m_core(core), m_playlist(playlist),
      m_updateTimer(new QTimer(this))
{
    ui->setupUi(this);
    ui->BPrev->setProperty("tag", -1);
    ui->BNext->setProperty("tag", 1);
    // The theme's icons, or the style's own outlined so that a dark palette keeps them seen.
    ui->BPlay->setIcon(
        OutlinedIcon::themed(this, QStringLiteral("media-playback-start"), QStyle::SP_MediaPlay));
    ui->BPause->setIcon(
        OutlinedIcon::themed(this, QStringLiteral("media-playback-pause"), QStyle::SP_MediaPause));
    ui->BStop->setIcon(
        OutlinedIcon::themed(this, QStringLiteral("media-playback-stop"), QStyle::SP_MediaStop));
    ui->BPrev->setIcon(
        OutlinedIcon::themed(this, QStringLiteral("media-skip-backward"), QStyle::SP_MediaSkipBackward));
    ui->BNext->setIcon(
        OutlinedIcon::themed(this, QStringLiteral("media-skip-forward"), QStyle::SP_MediaSkipForward));
    ui->BMute->setIcon(
        OutlinedIcon::themed(this, QStringLiteral("audio-volume-high"), QStyle::SP_MediaVolume));
    ui->Logo->setPixmap(logoPicture());
    QPalette black = ui->OuterPanel->palette();
    black.setColor(QPalette::Window, Qt::black);
    ui->OuterPanel->setPalette(black);
    QPalette key = ui->InnerPanel->palette();
    key.setColor(QPalette::Window, QColor(0x10, 0x10, 0x10)); // mplayer's colour key
    ui->InnerPanel->setPalette(key);
    ui->LEscape->adjustSize();
    // The start size is 370 wide, and 316 plus the control panel's maximum height tall.
    resize(370, 316 + ui->ControlPanel->maximumHeight());

    // mplayer draws into the video panel's own X window.
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        ui->InnerPanel->setAttribute(Qt::WA_NativeWindow);
        ui->InnerPanel->setAttribute(Qt::WA_DontCreateNativeAncestors);
        m_core->setVideoWindowId(quint64(ui->InnerPanel->winId()));
    }

    m_playlistForm = new TPlaylistForm(core, playlist, this);
    m_infoForm = new TInfoForm(core, this);
    m_logForm = new TLogForm(core, this);
    // The log becomes a top-level window but keeps this parent, so it is destroyed with the
    // player; the playlist and info forms are tool windows by their own constructors.
    m_logForm->setWindowFlag(Qt::Window);

    // These widgets' events pass through eventFilter, which handles their mouse work and the outer
    // panel's resize.
    for (QWidget *w : std::initializer_list<QWidget *>{
             ui->OuterPanel, ui->Logo, ui->InnerPanel, ui->SeekBarFrame, ui->SeekBarSlider, ui->VolFrame,
             ui->VolSlider, ui->VolBoost, ui->LStatus, ui->ControlPanel})
        w->installEventFilter(this);
    ui->OuterPanel->setMouseTracking(true);
    ui->Logo->setMouseTracking(true);
    ui->ControlPanel->setMouseTracking(true);
    ui->InnerPanel->setMouseTracking(true); // a disc's menu buttons light up under the mouse
    // The application-wide filter sees key presses before the focused child does, so handleKey
    // gets keys wherever the focus is inside this window.
    qApp->installEventFilter(this);

    connect(ui->BPlay, &QToolButton::clicked, this, &TvideoplayerForm::BPlayClick);
    connect(ui->BPause, &QToolButton::clicked, this, &TvideoplayerForm::BPauseClick);
    connect(ui->BStop, &QToolButton::clicked, this, &TvideoplayerForm::BStopClick);
    connect(ui->BPrev, &QToolButton::clicked, this, [this] { BPrevNextClick(-1); });
    connect(ui->BNext, &QToolButton::clicked, this, [this] { BPrevNextClick(1); });
    connect(ui->BMute, &QToolButton::clicked, this, &TvideoplayerForm::BMuteClick);
    connect(ui->BPlaylist, &QToolButton::clicked, this, &TvideoplayerForm::togglePlaylist);
    connect(ui->BFullscreen, &QToolButton::clicked, this, &TvideoplayerForm::toggleFullscreen);
    connect(ui->BCompact, &QToolButton::clicked, this, &TvideoplayerForm::toggleCompact);
    connect(ui->BStreamInfo, &QToolButton::clicked, this, &TvideoplayerForm::toggleStreamInfo);

    connect(m_core, &Core::stateChanged, this, [this](PlayerState state) {
        if (state == PlayerState::Playing)
            m_playedSomething = true;
        showStatus();
        showTime();
    });
    connect(m_core, &Core::playingControls, this, &TvideoplayerForm::playingControls);
    connect(m_core, &Core::stoppedControls, this, &TvideoplayerForm::stoppedControls);
    connect(m_core, &Core::timeChanged, this, &TvideoplayerForm::showTime);
    connect(m_core, &Core::positionChanged, this, &TvideoplayerForm::moveSlider);
    connect(m_core, &Core::videoSizeChanged, this, &TvideoplayerForm::fitVideo);
    connect(m_core, &Core::playbackStarted, this, &TvideoplayerForm::playbackStarted);
    connect(m_core, &Core::cacheStatus, ui->LStatus, &QLabel::setText);
    connect(m_core, &Core::playlistEnded, this, [this] {
        // Queued: the end may come while the list is being opened, before
        // the event loop runs that the closing ends.
        if (m_autoQuit)
            QTimer::singleShot(0, this, &QWidget::close);
    });
    connect(m_playlist, &TPlaylist::changed, this, &TvideoplayerForm::refreshPlaylistButtons);
    connect(m_playlistForm, &TPlaylistForm::visibilityChanged, ui->BPlaylist, &QToolButton::setChecked);
    connect(m_playlistForm, &TPlaylistForm::dockRequested, this, &TvideoplayerForm::dockWindows);
    connect(m_playlistForm, &TPlaylistForm::filesAdded, this,
            [this] { ui->BPlay->setEnabled(m_playlist->count() > 0); });
    connect(m_infoForm, &TInfoForm::dockRequested, this, &TvideoplayerForm::dockWindows);
    // On both signals the info window is re-placed, but only when it is shown and docked, because
    // its size follows its rows.
    for (auto changed : {&Core::streamInfoChanged, &Core::playbackStarted})
        connect(m_core, changed, this, [this] {
            if (m_infoForm->isVisible() && m_infoForm->isDocked())
                placeInfoWindow();
        });

    buildPopup();
    // Rebuilds the audio and subtitle menus from the engine's models each time they change. A
    // fresh exclusive group per rebuild keeps one entry checked at a time.
    connect(m_core, &Core::streamMenusChanged, this, [this] {
        for (auto [menu, model] : {std::pair{m_audioMenu, &m_core->audioMenu()},
                                   std::pair{m_subtitleMenu, &m_core->subtitleMenu()}}) {
            menu->clear();
            auto *group = new QActionGroup(menu);
            for (const StreamMenu::Entry &entry : model->entries) {
                QAction *a = menu->addAction(entry.caption);
                a->setCheckable(true);
                a->setChecked(entry.id == model->checkedId);
                group->addAction(a);
                // The id and the menu kind are copied into the lambda, so each action keeps its
                // own stream after the loop.
                const int id = entry.id;
                const bool audio = menu == m_audioMenu;
                connect(a, &QAction::triggered, this,
                        [this, id, audio] { audio ? m_core->selectAudio(id) : m_core->selectSubtitle(id); });
            }
            menu->setEnabled(model->enabled);
        }
    });

    // A one-second tick drives position queries, control hiding, the inhibitor and the delayed
    // logo in updateTick.
    m_updateTimer->setInterval(1000);
    connect(m_updateTimer, &QTimer::timeout, this, &TvideoplayerForm::updateTick);
    m_updateTimer->start();

    showStatus();
    showVolume();
    refreshPlaylistButtons();
}

TvideoplayerForm::~TvideoplayerForm()
{
    // The application filter is removed first, then the engine is disconnected from this window
    // and stopped with a wait, all before Qt deletes the child windows.
    qApp->removeEventFilter(this);
    m_core->disconnect(this);
    m_core->stopAndWait();
}

// Finds a child by its object name, returning null when there is none.
QWidget *TvideoplayerForm::control(const char *name) const
{
    return findChild<QWidget *>(QString::fromLatin1(name));
}

// Options are read only from the front and compared in lower case; the first word that is not -fs,
// -compact or -autoquit ends them, and it and everything after it are returned as entries. For
// example, "-FS a.avi -compact" marks fullscreen and returns a.avi and -compact.
QStringList TvideoplayerForm::applyOptions(const QStringList &arguments)
{
    int i = 0;
    for (; i < arguments.size(); ++i) {
        const QString option = arguments.at(i).toLower();
        if (option == QLatin1String("-fs"))
            m_startFullscreen = true;
        else if (option == QLatin1String("-compact"))
            toggleCompact();
        else if (option == QLatin1String("-autoquit"))
            m_autoQuit = true;
        else
            break;
    }
    return arguments.mid(i);
}

// ---------------------------------------------------------------- engine reactions

void TvideoplayerForm::showStatus()
{
    const PlayerState state = m_core->state();
    ui->LStatus->setText(PlayerTexts::stateText(state));
    ui->LStatus->setCursor(state == PlayerState::Error ? Qt::PointingHandCursor : Qt::ArrowCursor);
    // The time label is cleared in every state other than playing or paused.
    if (state != PlayerState::Playing && state != PlayerState::Paused)
        ui->LTime->clear();
    // The name stays after the end, so the window still says what was played.
    const QString name = m_core->displayName();
    // With no name but a target still set, the title is left as it was.
    if (!name.isEmpty())
        setWindowTitle(name);
    else if (m_core->target().isEmpty())
        setWindowTitle(QStringLiteral("FLV Player"));
}

void TvideoplayerForm::refreshPlaylistButtons()
{
    const int current = m_playlist->currentIndex();
    const int n = m_playlist->count();
    // Play is disabled only for an empty list with nothing running, and a non-empty list enables
    // it; an empty list while running leaves the button as it was.
    if (n == 0 && !m_core->isRunning())
        ui->BPlay->setEnabled(false);
    else if (n > 0)
        ui->BPlay->setEnabled(true);
    // Prev and Next need the engine running or in error. Prev also needs a current entry above 0,
    // and Next a later entry; shuffle with any entries enables both. With 3 entries, current 2 and
    // no shuffle, Prev is on and Next is off.
    const bool rule = m_core->isRunning() || m_core->state() == PlayerState::Error;
    ui->BPrev->setEnabled(rule && ((current > 0) || (m_playlist->shuffle() && n > 0)));
    ui->BNext->setEnabled(rule && ((current >= 0 && current + 1 < n) || (m_playlist->shuffle() && n > 0)));
}

void TvideoplayerForm::playingControls()
{
    ui->BPlay->setEnabled(true);
    ui->BPlay->setChecked(true);
    ui->BStop->setEnabled(true);
    // The seek slider starts at the left edge for each new playback.
    ui->SeekBarSlider->move(0, ui->SeekBarSlider->y());
    ui->SeekBarSlider->show();
    // This lets the timer ask for the position again.
    m_positionQueries = true;
    ui->BPause->setEnabled(true);
    ui->BPause->setChecked(false);
    ui->BStreamInfo->setEnabled(true);
    // Cancels a pending logo, so it cannot appear over the new playback.
    m_logoDelayRunning = false;
    refreshPlaylistButtons();
    showStatus();
}

void TvideoplayerForm::stoppedControls(bool byRequest)
{
    ui->BPlay->setChecked(false);
    ui->BPlay->setEnabled(m_playlist->count() > 0);
    ui->BStop->setEnabled(false);
    ui->SeekBarSlider->hide();
    m_positionQueries = false;
    ui->InnerPanel->hide();
    ui->BPause->setEnabled(false);
    ui->BPause->setChecked(false);
    ui->BStreamInfo->setEnabled(false);
    // A stop the user asked for shows the logo after kLogoDelayMs through updateTick; any other
    // stop shows it at once.
    if (byRequest) {
        m_logoDelay.start();
        m_logoDelayRunning = true;
    } else {
        ui->Logo->show();
    }
    if (m_fullscreen)
        ui->LEscape->show();
    refreshPlaylistButtons();
    showStatus();
}

void TvideoplayerForm::showTime()
{
    ui->LTime->setText(m_core->timeDisplay());
}

void TvideoplayerForm::moveSlider()
{
    // Skipped while the user drags, so the slider does not jump under the mouse.
    if (m_sliderDragging)
        return;
    // The left edge is the percentage of the free travel, and a negative travel counts as 0. A
    // frame 200 wide with a 20-wide slider at position 50 gives 180*50/100 = 90.
    const int range = ui->SeekBarFrame->contentsRect().width() - ui->SeekBarSlider->width();
    ui->SeekBarSlider->move(std::max(0, range) * m_core->position() / 100, ui->SeekBarSlider->y());
}

void TvideoplayerForm::programmaticResize(const QSize &size)
{
    // The flag and the recorded size tell resizeEvent that this resize is not the user's.
    m_programmaticResize = true;
    m_requestedSize = size;
    resize(size);
    m_programmaticResize = false;
}

QMargins TvideoplayerForm::frameMargins() const
{
    const QRect frame = frameGeometry();
    const QRect client = geometry();
    // While shown, the margins are the difference between the frame and client rectangles.
    if (isVisible())
        return QMargins(client.left() - frame.left(), client.top() - frame.top(),
                        frame.right() - client.right(), frame.bottom() - client.bottom());
    // Not placed yet: a title bar and thin borders, so the first fit is on the screen too.
    return isWindow() && !windowFlags().testFlag(Qt::FramelessWindowHint) ? QMargins(4, 30, 4, 4)
                                                                          : QMargins();
}

void TvideoplayerForm::fitVideo(int width, int height)
{
    // Any size mode, an unknown video size or fullscreen only re-lays the video inside the present
    // window.
    if (m_videoSize == VideoSize::Any || width <= 0 || height <= 0 || m_fullscreen) {
        layoutVideo();
        return;
    }
    // mplayer's sizes are pixels; a dense screen shows the natural size in fewer window units.
    QSize target = (QSizeF(width, height) / std::max(1.0, devicePixelRatioF())).toSize();
    if (m_videoSize == VideoSize::Half)
        target /= 2;
    else if (m_videoSize == VideoSize::Double)
        target *= 2;
    // The layout is activated first, so that size() minus the outer panel's size gives the real
    // space taken by the controls.
    if (layout())
        layout()->activate();
    const QRect available = screen() ? screen()->availableGeometry() : QRect(0, 0, 4095, 4095);
    const QRect client = WindowFit::playerWindow(target, size() - ui->OuterPanel->size(), minimumSize(),
                                                 frameMargins(), available, frameGeometry());
    // Marked as ours, so resizeEvent does not switch to Any size.
    m_programmaticResize = true;
    m_requestedSize = client.size();
    setGeometry(client);
    m_programmaticResize = false;
    ui->InnerPanel->show();
    // A pending fullscreen start is honoured once, after the first fit, so the geometry
    // toggleFullscreen saves is the fitted one.
    if (m_startFullscreen) {
        m_startFullscreen = false;
        toggleFullscreen();
    }
    layoutVideo();
}

void TvideoplayerForm::playbackStarted()
{
    // With video, the panel shows; with sound only, the logo shows; in fullscreen without video,
    // the escape hint shows.
    ui->InnerPanel->setVisible(m_core->hasVideo());
    ui->Logo->setVisible(!m_core->hasVideo());
    ui->LEscape->setVisible(m_fullscreen && !m_core->hasVideo());
    // Ends any drag left over from the previous playback.
    m_sliderDragging = false;
    m_logoDelayRunning = false;
    layoutVideo();
    ui->BMute->setEnabled(m_core->hasAudio());
    ui->BPause->setEnabled(true);
    showTime();
    m_infoForm->update();
}

// ---------------------------------------------------------------- layout

void TvideoplayerForm::layoutVideo()
{
    const QRect area = ui->OuterPanel->rect();
    const int w = m_core->videoWidth();
    const int h = m_core->videoHeight();
    // Without a video size, or in the None state, the panel fills the whole area.
    if (w <= 0 || h <= 0 || m_core->state() == PlayerState::None) {
        ui->InnerPanel->setGeometry(area);
        return;
    }
    QSize fitted(w, h);
    // Scaled to fit with its aspect kept and centred: a 1280x720 video in a 400x300 area gives
    // 400x225 at (0,37).
    fitted.scale(area.size(), Qt::KeepAspectRatio);
    ui->InnerPanel->setGeometry(
        QRect(QPoint((area.width() - fitted.width()) / 2, (area.height() - fitted.height()) / 2), fitted));
}

void TvideoplayerForm::layoutDisplay()
{
    moveSlider();
    showVolume();
    const QSize area = ui->OuterPanel->size();
    // The logo is centred by its 120x100 size. The escape hint sits at three quarters of the
    // height but never above the logo's bottom edge: at height 300 the logo is at y 100 and the
    // hint at max(200, 225) = 225.
    ui->Logo->move((area.width() - 120) / 2, (area.height() - 100) / 2);
    const int escapeY = std::max(ui->Logo->y() + 100, area.height() * 3 / 4);
    ui->LEscape->move((area.width() - ui->LEscape->width()) / 2, escapeY);
    layoutVideo();
    dockWindows();
}

void TvideoplayerForm::dockWindows()
{
    const QRect frame = frameGeometry();
    // The docked playlist goes directly below the frame, with the left edges aligned.
    if (m_playlistForm->isDocked())
        m_playlistForm->placeAt(QPoint(frame.left(), frame.bottom() + 1));
    if (m_infoForm->isDocked() && m_infoForm->isVisible())
        placeInfoWindow();
}

void TvideoplayerForm::placeInfoWindow()
{
    const QRect available = screen() ? screen()->availableGeometry() : QRect(0, 0, 4095, 4095);
    const QRect frame = m_infoForm->frameGeometry();
    const QRect client = m_infoForm->geometry();
    // The info window's margins are the difference between its frame and client rectangles.
    QMargins margins(client.left() - frame.left(), client.top() - frame.top(), frame.right() - client.right(),
                     frame.bottom() - client.bottom());
    // A hidden window's frame is not known yet, so a 30-pixel title bar and 4-pixel borders are
    // used, as in frameMargins.
    if (!m_infoForm->isVisible())
        margins = QMargins(4, 30, 4, 4);
    const QRect place = WindowFit::toolWindow(m_infoForm->sizeHint(), margins, frameGeometry(), available);
    m_infoForm->resize(place.size());
    // WindowFit returns a client rectangle, while placeAt moves by the frame's corner, so the left
    // and top margins are subtracted.
    m_infoForm->placeAt(place.topLeft() - QPoint(margins.left(), margins.top()));
}

void TvideoplayerForm::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // A size the user made (not ours) means "Any size".
    if (!m_programmaticResize && event->spontaneous() && m_shownOnce && !m_fullscreen && !m_compact &&
        event->size() != m_requestedSize && isActiveWindow())
        setVideoSize(VideoSize::Any);
    // Docked windows follow every resize, whether ours or the user's.
    dockWindows();
}

void TvideoplayerForm::moveEvent(QMoveEvent *event)
{
    QWidget::moveEvent(event);
    dockWindows();
}

// ---------------------------------------------------------------- transport

void TvideoplayerForm::leavePaused()
{
    // Called after commands sent to the engine. It clears the Pause button, resumes position
    // queries while running, and turns a Paused state into Playing, so the window stops showing a
    // pause.
    ui->BPause->setChecked(false);
    if (m_core->isRunning())
        m_positionQueries = true;
    if (m_core->state() == PlayerState::Paused)
        m_core->setState(PlayerState::Playing);
}

void TvideoplayerForm::sendUserCommand(const QString &command, bool askPosition)
{
    m_core->sendCommand(command);
    leavePaused();
    // Seeks pass true, so the slider gets a fresh position right after the jump.
    if (askPosition)
        queryPosition();
}

void TvideoplayerForm::queryPosition()
{
    m_core->sendCommand(QStringLiteral("get_percent_pos"));
    leavePaused();
}

void TvideoplayerForm::BPlayClick()
{
    // While running, Play acts only when paused, sending pause to resume; a running, unpaused
    // player is left as it is.
    if (m_core->isRunning()) {
        if (m_core->state() == PlayerState::Paused)
            sendUserCommand(QStringLiteral("pause"));
    } else if (m_playlist->count() > 0) {
        m_core->playEntry(0, TPlaylistEntry::Playing);
    }
    // The button's check follows whether the engine runs, so clicking Play with nothing to play
    // unchecks it again.
    ui->BPlay->setChecked(m_core->isRunning());
}

void TvideoplayerForm::BPauseClick()
{
    if (!m_core->isRunning()) {
        ui->BPause->setChecked(false);
        return;
    }
    // Pause stays checked while paused; a second press sends frame_step to step a frame instead of
    // resuming. Position queries stop for the pause.
    ui->BPause->setChecked(true);
    m_positionQueries = false;
    if (m_core->state() == PlayerState::Paused) {
        m_core->sendCommand(QStringLiteral("frame_step"));
    } else {
        m_core->sendCommand(QStringLiteral("pause"));
        m_core->setState(PlayerState::Paused);
    }
}

void TvideoplayerForm::BStopClick()
{
    m_core->stop();
    const int current = m_playlist->currentIndex();
    // A manual stop marks the current entry as Skipped.
    if (current >= 0)
        m_playlist->setState(current, TPlaylistEntry::Skipped);
}

void TvideoplayerForm::BPrevNextClick(int tag)
{
    m_core->playEntry(tag, TPlaylistEntry::Skipped);
}

void TvideoplayerForm::BMuteClick()
{
    m_core->setMuted(!m_core->isMuted());
    ui->BMute->setChecked(m_core->isMuted());
    leavePaused();
}

void TvideoplayerForm::closeFile()
{
    m_core->stop();
    m_core->clearTarget();
    ui->BPlay->setEnabled(false);
}

// ---------------------------------------------------------------- volume and seeking

void TvideoplayerForm::showVolume()
{
    const int v = m_core->volume();
    const int range = ui->VolFrame->contentsRect().width() - ui->VolSlider->width();
    // Up to 100, the slider shows the level, 1 pixel in from the frame's edge, the same +1 the
    // drag code uses. Above 100, the slider stays put and a label shows the boost, so 150 shows
    // "150%".
    if (v <= 100) {
        ui->VolBoost->hide();
        // The slider is not moved while the user is dragging it.
        if (!m_volDragging)
            ui->VolSlider->move(std::max(0, range) * v / 100 + 1, ui->VolSlider->y());
    } else {
        ui->VolBoost->setText(QString::number(v) + QLatin1Char('%'));
        ui->VolBoost->show();
        ui->VolBoost->raise();
    }
}

void TvideoplayerForm::changeVolume(int step)
{
    m_core->changeVolume(step);
    leavePaused();
    showVolume();
}

void TvideoplayerForm::seekTo(int sliderLeft)
{
    const int range = ui->SeekBarFrame->contentsRect().width() - ui->SeekBarSlider->width();
    // Without any travel there is no position to seek to.
    if (range <= 0)
        return;
    // The slider's left edge over the travel is rounded and clamped: left 45 of travel 180 gives
    // 25, sent as "seek 25 1".
    const int percent = std::clamp(int(std::lround(sliderLeft * 100.0 / range)), 0, 100);
    sendUserCommand(QStringLiteral("seek %1 1").arg(percent), true);
}

void TvideoplayerForm::wheelEvent(QWheelEvent *event)
{
    // One step per 40 units of vertical wheel angle, so a usual 120-unit notch changes the volume
    // by 3; smaller deltas do nothing, but the event is still accepted.
    const int step = event->angleDelta().y() / 40;
    if (step != 0)
        changeVolume(step);
    event->accept();
}

// ---------------------------------------------------------------- window modes

bool TvideoplayerForm::isOnTop() const
{
    return windowFlags().testFlag(Qt::WindowStaysOnTopHint);
}

void TvideoplayerForm::setFullscreenControlsShown(bool shown)
{
    m_fsControlsShown = shown;
    // Outside fullscreen the panel and the pointing cursor always show; in fullscreen, hidden
    // controls also blank the cursor.
    ui->ControlPanel->setVisible(shown || !m_fullscreen);
    ui->OuterPanel->setCursor(shown || !m_fullscreen ? Qt::PointingHandCursor : Qt::BlankCursor);
    // Restarts the auto-hide clock that updateTick checks.
    if (shown)
        m_fsControlsSince.start();
}

void TvideoplayerForm::toggleFullscreen()
{
    if (!m_fullscreen) {
        // Compact is left first, so the saved geometry and flags are those of the normal window.
        if (m_compact)
            toggleCompact();
        m_savedGeometry = geometry();
        m_savedOnTop = isOnTop();
        m_fullscreen = true;
        // Fullscreen starts with the controls hidden and not sticky.
        m_fsControlsSticky = false;
        setFullscreenControlsShown(false);
        showFullScreen();
        // The inhibitor is held for fullscreen even while stopped; updateTick and the exit branch
        // release it only outside fullscreen.
        m_inhibitor.inhibit(QStringLiteral("Fullscreen video"));
        // The escape hint shows unless a video is playing.
        ui->LEscape->setVisible(!(m_core->isRunning() && m_core->hasVideo()));
    } else {
        m_fullscreen = false;
        ui->LEscape->hide();
        setFullscreenControlsShown(false);
        showNormal();
        // Changing a window flag hides the window, so show() follows. The saved on-top choice,
        // which toggleOnTop may have flipped during fullscreen, is applied here.
        setWindowFlag(Qt::WindowStaysOnTopHint, m_savedOnTop);
        show();
        // Restores the geometry saved on entry, if one was saved.
        if (m_savedGeometry.isValid())
            setGeometry(m_savedGeometry);
        if (!m_core->isRunning())
            m_inhibitor.release();
    }
}

void TvideoplayerForm::toggleFullscreenControls()
{
    if (!m_fullscreen)
        return;
    // A first Tab shows the controls sticky and a second hides them; controls shown by the mouse,
    // which are not sticky, become sticky on Tab rather than hiding.
    if (m_fsControlsShown && m_fsControlsSticky) {
        m_fsControlsSticky = false;
        setFullscreenControlsShown(false);
    } else {
        m_fsControlsSticky = true;
        setFullscreenControlsShown(true);
    }
}

void TvideoplayerForm::toggleCompact()
{
    // Entering compact leaves fullscreen first.
    if (!m_compact && m_fullscreen)
        toggleFullscreen();
    m_compact = !m_compact;
    // The position is saved before the flag change hides the window and is restored when it is
    // shown again; before the first show, only the flags change.
    const QPoint position = pos();
    ui->ControlPanel->setVisible(!m_compact);
    setWindowFlag(Qt::FramelessWindowHint, m_compact);
    if (m_shownOnce) {
        show();
        move(position);
    }
}

void TvideoplayerForm::toggleOnTop()
{
    if (m_fullscreen) {
        // In fullscreen only the remembered choice flips; toggleFullscreen applies it on leaving.
        m_savedOnTop = !m_savedOnTop;
        return;
    }
    const bool wasVisible = isVisible();
    setWindowFlag(Qt::WindowStaysOnTopHint, !isOnTop());
    // The flag change hid the window, so a visible window is shown again.
    if (wasVisible)
        show();
}

void TvideoplayerForm::togglePlaylist()
{
    if (m_playlistForm->isVisible()) {
        m_playlistForm->hide();
    } else {
        m_playlistForm->show();
        // Docked after showing, so the playlist lands below the frame.
        dockWindows();
    }
}

void TvideoplayerForm::toggleStreamInfo()
{
    if (m_infoForm->isVisible()) {
        m_infoForm->hide();
    } else {
        // Placed before showing with assumed margins, then docked again once shown, when its frame
        // is known.
        placeInfoWindow();
        m_infoForm->show();
        dockWindows();
    }
}

void TvideoplayerForm::setVideoSize(VideoSize size)
{
    m_videoSize = size;
    // The size actions are built in enum order, so the enum value is the action's index; only a
    // fixed size refits the window.
    const int index = int(size);
    if (m_sizeGroup && index < m_sizeGroup->actions().size())
        m_sizeGroup->actions().at(index)->setChecked(true);
    if (size != VideoSize::Any)
        fitVideo(m_core->videoWidth(), m_core->videoHeight());
}

void TvideoplayerForm::showOptions()
{
    // The dialog is made on first use and kept; each show reloads it from the engine's current
    // settings.
    if (!m_optionsForm)
        m_optionsForm = new TOptionsForm(m_core, this);
    m_optionsForm->load();
    m_optionsForm->show();
    m_optionsForm->raise();
}

// ---------------------------------------------------------------- opening

void TvideoplayerForm::openPaths(const QStringList &paths)
{
    // Stops the engine and waits before replacing the list; an empty result closes the window in
    // auto-quit mode, queued to the event loop as in playlistEnded.
    m_core->stopAndWait();
    m_playlist->clear();
    m_playedSomething = false;
    for (const QString &path : paths)
        m_playlist->addPath(path);
    if (!isVisible())
        show();
    if (m_playlist->count() > 0)
        m_core->playEntry(0, TPlaylistEntry::Playing);
    else if (m_autoQuit)
        QTimer::singleShot(0, this, &QWidget::close);
}

void TvideoplayerForm::appendAndPlay(const QString &path)
{
    m_playlist->addPath(path);
    if (!isVisible())
        show();
    // The list is empty here only if it was empty before and the path added nothing.
    if (m_playlist->count() == 0) {
        if (m_autoQuit)
            QTimer::singleShot(0, this, &QWidget::close);
        return;
    }
    // Plays the last row of the list.
    m_core->playRow(m_playlist->count() - 1);
}

void TvideoplayerForm::openFile()
{
    const QStringList files = dialogs().openFiles(
        QStringLiteral("Open"),
        QStringLiteral(
            "All Supported Video (*.avi *.mpeg *.mpg *.dat *.asf *.wmv *.mov *.qt *.flv *.mp4 *.3gp);;"
            "iPod Video (*.mp4)"),
        false);
    if (!files.isEmpty())
        openPaths({files.first()});
}

void TvideoplayerForm::openUrl()
{
    // The clipboard text offers a proposal; cancelled or blank input opens nothing.
    const QString proposal = PlayerTexts::urlFromClipboard(QGuiApplication::clipboard()->text());
    bool ok = false;
    const QString url = QInputDialog::getText(this, PlayerTexts::urlCaption(), PlayerTexts::urlPrompt(),
                                              QLineEdit::Normal, proposal, &ok)
                            .trimmed();
    if (ok && !url.isEmpty())
        openPaths({url});
}

void TvideoplayerForm::dragEnterEvent(QDragEnterEvent *event)
{
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void TvideoplayerForm::dropEvent(QDropEvent *event)
{
    QStringList files;
    for (const QUrl &url : event->mimeData()->urls())
        if (url.isLocalFile())
            files << url.toLocalFile();
    // The drop is accepted even when it carries no local files, and then nothing changes.
    event->acceptProposedAction();
    if (files.isEmpty())
        return;
    m_core->stopAndWait();
    m_playlist->clear();
    for (const QString &file : files)
        m_playlist->addPath(file);
    // Playback starts from the event loop, after the drop event has returned.
    QTimer::singleShot(0, this, [this] {
        if (m_playlist->count() > 0)
            m_core->playEntry(0, TPlaylistEntry::Playing);
    });
}

// ---------------------------------------------------------------- show, hide, close

void TvideoplayerForm::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_shownOnce = true;
    setAcceptDrops(true);
    // Showing a paused player sends pause, which resumes it.
    if (m_core->isRunning() && ui->BPause->isChecked()) {
        sendUserCommand(QStringLiteral("pause"));
    } else if (!m_core->isRunning()) {
        // When stopped with a current entry, the engine opens that entry's path from the event
        // loop, after checking again that nothing started meanwhile.
        const int current = m_playlist->currentIndex();
        if (current >= 0)
            QTimer::singleShot(0, this, [this] {
                const int row = m_playlist->currentIndex();
                if (!m_core->isRunning() && row >= 0)
                    m_core->openTarget(m_playlist->entry(row).path);
            });
    }
    dockWindows();
}

void TvideoplayerForm::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    setAcceptDrops(false);
}

void TvideoplayerForm::closeEvent(QCloseEvent *event)
{
    // Closing leaves fullscreen, stops and clears the target, empties the list, hides the helper
    // windows and releases the inhibitor; the close is always accepted.
    if (m_fullscreen)
        toggleFullscreen();
    closeFile();
    m_playlist->clear();
    m_playlistForm->hide();
    m_infoForm->hide();
    m_logForm->hide();
    m_inhibitor.release();
    event->accept();
}

// ---------------------------------------------------------------- timer

void TvideoplayerForm::updateTick()
{
    // The position is queried once a second, only while running and unpaused, and only when
    // m_positionQueries allows it.
    if (m_positionQueries && m_core->isRunning() && m_core->state() != PlayerState::Paused)
        queryPosition();
    // Controls shown by the mouse hide once kFsControlsMs has passed; sticky ones stay.
    if (m_fullscreen && m_fsControlsShown && !m_fsControlsSticky &&
        m_fsControlsSince.elapsed() > kFsControlsMs)
        setFullscreenControlsShown(false);
    if (m_core->isRunning()) {
        // While running, the inhibitor is held on each tick, with a reason naming video or sound.
        m_inhibitor.inhibit(m_core->hasVideo() ? QStringLiteral("Playing a video")
                                               : QStringLiteral("Playing sound"));
    } else {
        // When stopped, it is released unless in fullscreen, where toggleFullscreen releases it on
        // leaving.
        if (!m_fullscreen)
            m_inhibitor.release();
        if (m_logoDelayRunning && m_logoDelay.elapsed() >= kLogoDelayMs) {
            m_logoDelayRunning = false;
            ui->Logo->show();
        }
    }
}

// ---------------------------------------------------------------- menu

void TvideoplayerForm::buildPopup()
{
    m_popup = new QMenu(this);
    // The auto slot lets one helper take both member functions and lambdas.
    const auto add = [this](QMenu *menu, const QString &text, auto slot) {
        QAction *a = menu->addAction(text);
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    QAction *play = add(m_popup, QStringLiteral("Play"), &TvideoplayerForm::BPlayClick);
    QAction *pause = add(m_popup, QStringLiteral("Pause"), &TvideoplayerForm::BPauseClick);
    QAction *stop = add(m_popup, QStringLiteral("Stop"), &TvideoplayerForm::BStopClick);
    m_popup->addSeparator();
    QAction *prev = add(m_popup, QStringLiteral("Previous"), [this] { BPrevNextClick(-1); });
    QAction *next = add(m_popup, QStringLiteral("Next"), [this] { BPrevNextClick(1); });
    QAction *discMenu = add(m_popup, QStringLiteral("Disc menu"), [this] {
        m_core->discButton(DvdNav::Button::Menu);
        leavePaused();
    });
    QAction *prevChapter = add(m_popup, QStringLiteral("Previous chapter"), [this] {
        m_core->stepChapter(-1);
        leavePaused();
    });
    QAction *nextChapter = add(m_popup, QStringLiteral("Next chapter"), [this] {
        m_core->stepChapter(1);
        leavePaused();
    });
    m_popup->addSeparator();
    QAction *fullscreen = add(m_popup, QStringLiteral("Fullscreen"), &TvideoplayerForm::toggleFullscreen);
    QAction *fsControls =
        add(m_popup, QStringLiteral("Fullscreen controls"), &TvideoplayerForm::toggleFullscreenControls);
    QAction *compact = add(m_popup, QStringLiteral("Compact"), &TvideoplayerForm::toggleCompact);
    QAction *onTop = add(m_popup, QStringLiteral("Always on top"), &TvideoplayerForm::toggleOnTop);
    for (QAction *a : {fullscreen, fsControls, compact, onTop})
        a->setCheckable(true);
    QMenu *osd = m_popup->addMenu(QStringLiteral("OSD"));
    m_osdGroup = new QActionGroup(osd);
    const QStringList osdNames = {QStringLiteral("None"), QStringLiteral("Default"), QStringLiteral("Time"),
                                  QStringLiteral("Full")};
    // OSD levels 0..3 in this order; aboutToShow uses the engine's level as an index, so the level
    // must stay within 0..3.
    for (int level = 0; level < 4; ++level) {
        QAction *a = add(osd, osdNames.at(level), [this, level] {
            m_core->setOsd(level);
            leavePaused();
        });
        a->setCheckable(true);
        m_osdGroup->addAction(a);
    }
    m_popup->addSeparator();
    add(m_popup, QStringLiteral("Open file..."), &TvideoplayerForm::openFile);
    add(m_popup, QStringLiteral("Open URL..."), &TvideoplayerForm::openUrl);
    m_audioMenu = m_popup->addMenu(QStringLiteral("Audio"));
    m_subtitleMenu = m_popup->addMenu(QStringLiteral("Subtitle"));
    m_audioMenu->setEnabled(false);
    m_subtitleMenu->setEnabled(false);
    QMenu *aspect = m_popup->addMenu(QStringLiteral("Aspect"));
    auto *aspectGroup = new QActionGroup(aspect);
    const QStringList aspects = {QStringLiteral("auto"), QStringLiteral("4:3"), QStringLiteral("16:9"),
                                 QStringLiteral("2.35:1")};
    for (int i = 0; i < aspects.size(); ++i) {
        QAction *a = add(aspect, aspects.at(i), [this, i] {
            // Aspect and deinterlace write the engine's settings directly, and the restart applies
            // them.
            m_core->settings().aspect = i;
            m_core->restart();
        });
        a->setCheckable(true);
        aspectGroup->addAction(a);
    }
    QMenu *deinterlace = m_popup->addMenu(QStringLiteral("Deinterlace"));
    auto *deinterlaceGroup = new QActionGroup(deinterlace);
    const QStringList modes = {QStringLiteral("off"), QStringLiteral("simple"), QStringLiteral("adaptive")};
    for (int i = 0; i < modes.size(); ++i) {
        QAction *a = add(deinterlace, modes.at(i), [this, i] {
            m_core->settings().deinterlace = i;
            m_core->restart();
        });
        a->setCheckable(true);
        deinterlaceGroup->addAction(a);
    }
    QMenu *sizes = m_popup->addMenu(QStringLiteral("Size"));
    m_sizeGroup = new QActionGroup(sizes);
    const QStringList sizeNames = {QStringLiteral("Any size"), QStringLiteral("Half size"),
                                   QStringLiteral("Natural size"), QStringLiteral("Double size")};
    for (int i = 0; i < sizeNames.size(); ++i) {
        QAction *a = add(sizes, sizeNames.at(i), [this, i] { setVideoSize(VideoSize(i)); });
        a->setCheckable(true);
        m_sizeGroup->addAction(a);
    }
    // Checks the present size mode once at build time; setVideoSize keeps it checked afterwards.
    m_sizeGroup->actions().at(int(m_videoSize))->setChecked(true);
    m_popup->addSeparator();
    add(m_popup, QStringLiteral("Show playlist"), &TvideoplayerForm::togglePlaylist);
    add(m_popup, QStringLiteral("Stream information"), &TvideoplayerForm::toggleStreamInfo);
    add(m_popup, QStringLiteral("Log"), [this] {
        m_logForm->show();
        m_logForm->raise();
    });
    add(m_popup, QStringLiteral("Options..."), &TvideoplayerForm::showOptions);
    m_popup->addSeparator();
    add(m_popup, QStringLiteral("Quit"), &QWidget::close);

    // Mirror the buttons and modes each time the menu opens.
    connect(m_popup, &QMenu::aboutToShow, this, [=, this] {
        play->setEnabled(ui->BPlay->isEnabled());
        pause->setEnabled(ui->BPause->isEnabled());
        stop->setEnabled(ui->BStop->isEnabled());
        prev->setEnabled(ui->BPrev->isEnabled());
        next->setEnabled(ui->BNext->isEnabled());
        // The disc actions are hidden, not just disabled, unless a disc is playing.
        const bool disc = m_core->isDisc() && m_core->isRunning();
        for (QAction *a : {discMenu, prevChapter, nextChapter})
            a->setVisible(disc);
        fullscreen->setChecked(m_fullscreen);
        fsControls->setEnabled(m_fullscreen);
        fsControls->setChecked(m_fullscreen && m_fsControlsShown);
        compact->setChecked(m_compact);
        // In fullscreen the remembered on-top choice is shown, because the flag is applied only on
        // leaving.
        onTop->setChecked(m_fullscreen ? m_savedOnTop : isOnTop());
        osd->setEnabled(m_core->isRunning() && m_core->hasVideo());
        m_osdGroup->actions().at(m_core->osdLevel())->setChecked(true);
        // Clamped to 0..3 and 0..2, so any stored value checks an existing action.
        aspectGroup->actions().at(std::clamp(m_core->settings().aspect, 0, 3))->setChecked(true);
        deinterlaceGroup->actions().at(std::clamp(m_core->settings().deinterlace, 0, 2))->setChecked(true);
    });
}

void TvideoplayerForm::showPopup(const QPoint &globalPos)
{
    m_popup->popup(globalPos);
}

// ---------------------------------------------------------------- keys and mouse

bool TvideoplayerForm::handleKey(int key, Qt::KeyboardModifiers modifiers)
{
    // Returns true when the key was handled and must be eaten. The groups are tried in order:
    // Escape mapping, Ctrl keys, Alt keys, disc menu keys, disc keys, then plain keys. A Ctrl or
    // Alt key not listed returns false without reaching the later groups.
    const bool ctrl = modifiers & Qt::ControlModifier;
    const bool alt = modifiers & Qt::AltModifier;
    const bool keypad = modifiers & Qt::KeypadModifier;
    const auto send = [this](const char *command, bool askPosition = false) {
        sendUserCommand(QString::fromLatin1(command), askPosition);
        return true;
    };
    // Escape leaves fullscreen as F would, or else compact as C would; otherwise it is eaten with
    // no effect.
    if (key == Qt::Key_Escape) {
        if (m_fullscreen)
            key = Qt::Key_F;
        else if (m_compact)
            key = Qt::Key_C;
        else
            return true;
        modifiers = Qt::NoModifier;
    }
    if (ctrl) {
        switch (key) {
        case Qt::Key_0:
            return send("speed_set 1.0");
        case Qt::Key_L:
            openUrl();
            return true;
        case Qt::Key_O:
            openFile();
            return true;
        case Qt::Key_W:
            closeFile();
            return true;
        case Qt::Key_Asterisk:
            return keypad ? send("speed_mult 1.1") : false;
        case Qt::Key_Slash:
            // 0.9090909 is about 1/1.1, so one slow-down undoes one speed-up.
            return keypad ? send("speed_mult 0.9090909") : false;
        default:
            return false;
        }
    }
    if (alt) {
        switch (key) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            toggleFullscreen();
            return true;
        case Qt::Key_0:
            setVideoSize(VideoSize::Any);
            return true;
        case Qt::Key_1:
            setVideoSize(VideoSize::Half);
            return true;
        case Qt::Key_2:
            setVideoSize(VideoSize::Natural);
            return true;
        case Qt::Key_3:
            setVideoSize(VideoSize::Double);
            return true;
        case Qt::Key_F4:
            close();
            return true;
        default:
            return false;
        }
    }
    // A disc's menu takes the arrows and Enter; its titles step by chapters.
    if (m_core->inDiscMenu()) {
        // In a disc menu the arrows move between the disc's buttons, and Return or Enter selects.
        static const std::pair<int, DvdNav::Button> menuKeys[] = {
            {Qt::Key_Up, DvdNav::Button::Up},         {Qt::Key_Down, DvdNav::Button::Down},
            {Qt::Key_Left, DvdNav::Button::Left},     {Qt::Key_Right, DvdNav::Button::Right},
            {Qt::Key_Return, DvdNav::Button::Select}, {Qt::Key_Enter, DvdNav::Button::Select}};
        for (const auto &[menuKey, button] : menuKeys) {
            if (key == menuKey) {
                m_core->discButton(button);
                leavePaused();
                return true;
            }
        }
    }
    // While a disc plays, PageUp and PageDown step chapters and Home opens the disc menu;
    // otherwise PageUp and PageDown seek by 600 below.
    if (m_core->isDisc() && m_core->isRunning()) {
        switch (key) {
        case Qt::Key_PageUp:
            m_core->stepChapter(1);
            leavePaused();
            return true;
        case Qt::Key_PageDown:
            m_core->stepChapter(-1);
            leavePaused();
            return true;
        case Qt::Key_Home:
            m_core->discButton(DvdNav::Button::Menu);
            leavePaused();
            return true;
        default:
            break;
        }
    }
    switch (key) {
    case Qt::Key_Tab:
        toggleFullscreenControls();
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        BPlayClick();
        return true;
    case Qt::Key_Space:
    case Qt::Key_P:
        // Space and P resume when Pause is checked; otherwise they pause.
        if (ui->BPause->isChecked())
            BPlayClick();
        else
            BPauseClick();
        return true;
    case Qt::Key_PageUp:
        return send("seek +600", true);
    case Qt::Key_PageDown:
        return send("seek -600", true);
    case Qt::Key_Left:
        return send("seek -10", true);
    case Qt::Key_Right:
        return send("seek +10", true);
    case Qt::Key_Up:
        return send("seek +60", true);
    case Qt::Key_Down:
        return send("seek -60", true);
    // 0 and 9 change the volume by 3, as keypad * and / do.
    case Qt::Key_0:
        changeVolume(3);
        return true;
    case Qt::Key_9:
        changeVolume(-3);
        return true;
    case Qt::Key_Asterisk:
        if (!keypad)
            return false;
        changeVolume(3);
        return true;
    case Qt::Key_Slash:
        // Plain / switches the audio stream, while keypad / lowers the volume.
        if (keypad)
            changeVolume(-3);
        else
            m_core->nextAudioStream();
        return true;
    case Qt::Key_1:
        return send("contrast -1");
    case Qt::Key_2:
        return send("contrast +1");
    case Qt::Key_3:
        return send("brightness -1");
    case Qt::Key_4:
        return send("brightness +1");
    case Qt::Key_5:
        return send("hue -1");
    case Qt::Key_6:
        return send("hue +1");
    case Qt::Key_7:
        return send("saturation -1");
    case Qt::Key_8:
        return send("saturation +1");
    case Qt::Key_Plus:
        return keypad ? send("audio_delay -0.100") : false;
    case Qt::Key_Minus:
        return keypad ? send("audio_delay 0.100") : false;
    case Qt::Key_C:
        toggleCompact();
        return true;
    case Qt::Key_D:
        return send("frame_drop");
    case Qt::Key_F:
        toggleFullscreen();
        return true;
    case Qt::Key_L:
        togglePlaylist();
        return true;
    case Qt::Key_M:
        BMuteClick();
        return true;
    case Qt::Key_O:
        m_core->setOsd(-1);
        leavePaused();
        return true;
    case Qt::Key_Q:
        close();
        return true;
    case Qt::Key_S:
        return send("screenshot");
    case Qt::Key_T:
        toggleOnTop();
        return true;
    case Qt::Key_MediaNext:
        // Media keys act only when the matching button is enabled, but they are always eaten.
        if (ui->BNext->isEnabled())
            BPrevNextClick(1);
        return true;
    case Qt::Key_MediaPrevious:
        if (ui->BPrev->isEnabled())
            BPrevNextClick(-1);
        return true;
    case Qt::Key_MediaStop:
        if (ui->BStop->isEnabled())
            BStopClick();
        return true;
    case Qt::Key_MediaPlay:
    case Qt::Key_MediaTogglePlayPause:
        // When running this goes to BPauseClick, which pauses, or steps a frame if already paused;
        // when stopped it starts playback.
        if (m_core->isRunning())
            BPauseClick();
        else
            BPlayClick();
        return true;
    default:
        return false;
    }
}

bool TvideoplayerForm::eventFilter(QObject *watched, QEvent *event)
{
    // Every key meant for this window comes here first.
    if (event->type() == QEvent::KeyPress) {
        // Keys from any widget inside this window go to handleKey, and a handled key is eaten.
        // Keys for the log and playlist windows, which are windows of their own, pass on.
        auto *target = qobject_cast<QWidget *>(watched);
        if (target && target->window() == this) {
            auto *key = static_cast<QKeyEvent *>(event);
            if (handleKey(key->key(), key->modifiers()))
                return true;
        }
        return false;
    }
    // Other application-level events pass on; the code below handles only the widgets this window
    // filters.
    if (watched == qApp)
        return false;

    const auto mouse = [event] { return static_cast<QMouseEvent *>(event); };
    // A resize of the outer panel re-lays the logo, hint, video, sliders and docked windows.
    if (watched == ui->OuterPanel && event->type() == QEvent::Resize) {
        layoutDisplay();
        return false;
    }
    // In a disc menu, mouse moves and left presses on the video panel go to the engine as device
    // pixels; at ratio 2, a logical (10,20) becomes (20,40).
    if (watched == ui->InnerPanel && m_core->inDiscMenu() &&
        (event->type() == QEvent::MouseMove ||
         (event->type() == QEvent::MouseButtonPress && mouse()->button() == Qt::LeftButton))) {
        // mplayer counts the video window's pixels.
        const QPoint pixel = (mouse()->position() * ui->InnerPanel->devicePixelRatioF()).toPoint();
        m_core->discPoint(pixel, event->type() == QEvent::MouseButtonPress);
        return true;
    }
    if (watched == ui->OuterPanel || watched == ui->Logo || watched == ui->InnerPanel) {
        if (event->type() == QEvent::MouseButtonPress) {
            if (mouse()->button() == Qt::RightButton) {
                showPopup(mouse()->globalPosition().toPoint());
                return true;
            }
            // A left press outside fullscreen starts a system move, so even a frameless compact
            // window can be dragged.
            if (mouse()->button() == Qt::LeftButton && !m_fullscreen && windowHandle()) {
                windowHandle()->startSystemMove();
                return true;
            }
        } else if (event->type() == QEvent::MouseButtonDblClick && mouse()->button() == Qt::LeftButton) {
            toggleFullscreen();
            return true;
        } else if (event->type() == QEvent::MouseMove && m_fullscreen) {
            const QPoint p = ui->OuterPanel->mapFromGlobal(mouse()->globalPosition().toPoint());
            // In fullscreen the controls show when the mouse comes within 8 pixels of the bottom.
            if (p.y() >= ui->OuterPanel->height() - 8)
                setFullscreenControlsShown(true);
        }
        return false;
    }
    if (watched == ui->ControlPanel && event->type() == QEvent::MouseMove && m_fsControlsShown) {
        // Moving over the shown controls restarts their auto-hide time.
        m_fsControlsSince.start();
        return false;
    }
    // A press on the status label opens the log only in the error state, but it is always eaten.
    if (watched == ui->LStatus && event->type() == QEvent::MouseButtonPress) {
        if (m_core->state() == PlayerState::Error) {
            m_logForm->show();
            m_logForm->raise();
        }
        return true;
    }
    if (watched == ui->SeekBarSlider) {
        const int range = ui->SeekBarFrame->contentsRect().width() - ui->SeekBarSlider->width();
        if (event->type() == QEvent::MouseButtonPress && mouse()->button() == Qt::LeftButton) {
            m_sliderDragging = true;
            // The press offset inside the slider keeps the grab point under the mouse while
            // dragging.
            m_dragOffset = int(mouse()->position().x());
            return true;
        }
        if (event->type() == QEvent::MouseMove && m_sliderDragging) {
            const int x =
                ui->SeekBarFrame->mapFromGlobal(mouse()->globalPosition().toPoint()).x() - m_dragOffset;
            // The drag is clamped to the free travel, and a negative travel counts as 0.
            ui->SeekBarSlider->move(std::clamp(x, 0, std::max(0, range)), ui->SeekBarSlider->y());
            return true;
        }
        if (event->type() == QEvent::MouseButtonRelease && m_sliderDragging) {
            m_sliderDragging = false;
            // The seek is sent only on release, from the slider's final position.
            seekTo(ui->SeekBarSlider->x());
            return true;
        }
        return false;
    }
    if (watched == ui->SeekBarFrame && event->type() == QEvent::MouseButtonPress) {
        // A click on the bar centres the slider on the click point, but only while the slider is
        // shown: at x 100 with a 20-wide slider, seekTo gets 90.
        if (ui->SeekBarSlider->isVisible())
            seekTo(int(mouse()->position().x()) - ui->SeekBarSlider->width() / 2);
        return true;
    }
    if (watched == ui->VolBoost && event->type() == QEvent::MouseButtonPress) {
        // A click on the boost label resets the volume to 100, which hides the label.
        m_core->setVolume(100);
        leavePaused();
        ui->VolBoost->setText(QStringLiteral("100%"));
        showVolume();
        return true;
    }
    if (watched == ui->VolSlider || watched == ui->VolFrame) {
        const int range = ui->VolFrame->contentsRect().width() - ui->VolSlider->width();
        if (event->type() == QEvent::MouseButtonPress && mouse()->button() == Qt::LeftButton) {
            m_volDragging = true;
            // On the bar, the grab point is the slider's middle, so the slider jumps to centre
            // under the mouse.
            m_dragOffset =
                watched == ui->VolSlider ? int(mouse()->position().x()) : ui->VolSlider->width() / 2;
        }
        // The press also falls through here, so the first press already sets the volume.
        if ((event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseMove) &&
            m_volDragging) {
            const int x = std::clamp(ui->VolFrame->mapFromGlobal(mouse()->globalPosition().toPoint()).x() -
                                         m_dragOffset,
                                     0, std::max(0, range));
            // The +1 matches the offset in showVolume.
            ui->VolSlider->move(x + 1, ui->VolSlider->y());
            // The volume is the slider's left over the travel: 60 of 120 gives 50; without travel
            // it is 100. It is sent only when it differs from the engine's volume.
            const int volume = range > 0 ? int(std::lround(x * 100.0 / range)) : 100;
            if (volume != m_core->volume()) {
                m_core->setVolume(volume);
                leavePaused();
            }
            return true;
        }
        if (event->type() == QEvent::MouseButtonRelease && m_volDragging) {
            m_volDragging = false;
            // On release, the slider snaps to the engine's volume.
            showVolume();
            return true;
        }
    }
    return false;
}
