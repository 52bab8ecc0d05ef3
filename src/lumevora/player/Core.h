#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include "lumevora/player/Config.h"
#include "lumevora/player/DvdNav.h"
#include "lumevora/player/Info.h"
#include "lumevora/player/Locale.h"
#include "lumevora/player/Log.h"
#include "lumevora/player/Target.h"

class MplayerJob;
class TPlaylist;

/** @brief The entries of the "Audio" or "Subtitle" menu. */
struct StreamMenu
{
    struct Entry
    {
        int id = 0;
        QString caption;
    };
    QList<Entry> entries;
    int checkedId = -1;
    bool enabled = false;

    int indexOf(int id) const;
};

/** What the command line is built from. */
struct PlayerCommandInput
{
    QString program; ///< path of mplayer
    PlayerSettings settings;
    quint64 windowId = 0; ///< video panel for "-wid"; 0 draws in mplayer's own window
    bool openGl = false;  ///< OpenGL video output instead of XVideo
    QString fontPath;     ///< OSD font; empty: none
    int audioStream = -1;
    int subtitleStream = -1;
    QStringList target; ///< PlayerTarget::arguments
    int rotation = 0;   ///< clockwise quarter turn that shows the video upright
};

/**
 * @brief The player engine: runs mplayer in slave mode with its video in the
 * player window's video panel, sends it commands and follows its output.
 *
 * At most one mplayer process runs at a time; it is a MplayerJob whose
 * output and end are handled on the thread that owns the Core (the GUI
 * thread). The window follows the engine through the signals; the engine
 * moves through the playlist it is given.
 */
class Core : public QObject
{
    Q_OBJECT
public:
    explicit Core(TPlaylist *playlist, QObject *parent = nullptr);
    /** Stops mplayer and waits for it. */
    ~Core() override;

    // --- setup
    PlayerSettings &settings() { return m_settings; }
    void setSettings(const PlayerSettings &settings) { m_settings = settings; }
    void setVideoWindowId(quint64 id) { m_windowId = id; }
    void setOpenGlMode(bool on) { m_openGl = on; }
    /** Folder looked in first for the program (default: the program's own folder). */
    void setProgramFolder(const QString &folder) { m_programFolder = folder; }
    /** Program name (default "mplayer"). */
    void setProgramName(const QString &name) { m_programName = name; }
    TPlaylist *playlist() const { return m_playlist; }
    PlayerLog &log() { return m_log; }

    // --- operations
    /** Stops what runs, resolves @p path and starts it. */
    void openTarget(const QString &path);
    /** Starts mplayer for the current target (nothing when one runs or there is none). */
    void start();
    /** Asks mplayer to end (a process that does not end within a second is killed). */
    void stop();
    /** Ends mplayer within about a second. */
    void stopAndWait();
    /** Restarts at the current position (only while mplayer runs). */
    void restart();
    /** Forgets the target (closing the file). */
    void clearTarget();
    /** Writes @p command and a line feed to mplayer; dropped when nothing runs. */
    void sendCommand(const QString &command);
    bool isRunning() const;

    // --- playlist
    /** Stops, steps the playlist (@p mark for the current entry) and plays the
     *  entry found; emits playlistEnded() when there is none. */
    void playEntry(int offset, quint8 mark);
    /** Plays playlist row @p row (the current one counts as skipped). */
    void playRow(int row);

    // --- volume and on-screen display
    int volume() const { return m_volume; }
    bool isMuted() const { return m_muted; }
    /** Sends the volume (unless muted); with software volume as a tenth. */
    void setVolume(int volume);
    /** Volume rule of the window's controls: a step above 100 counts 10/3
     *  times; above 100 only with software volume; 0..9999. */
    static int steppedVolume(int volume, int step, bool softVol);
    /** Changes the volume by @p step and sends it; returns the new volume. */
    int changeVolume(int step);
    void setMuted(bool muted);
    int osdLevel() const { return m_osdLevel; }
    /** A level below 0 steps to the next one. */
    void setOsd(int level);

    // --- streams
    const StreamMenu &audioMenu() const { return m_audioMenu; }
    const StreamMenu &subtitleMenu() const { return m_subtitleMenu; }
    /** Chooses an audio (subtitle) stream and restarts at the position. */
    void selectAudio(int id);
    void selectSubtitle(int id);
    /** With two or more audio streams: checks the next one and switches to it. */
    void nextAudioStream();

    // --- values
    PlayerState state() const { return m_state; }
    void setState(PlayerState state);
    QString target() const { return m_targetPath; }
    QString displayName() const { return m_displayName; }
    bool hasAudio() const { return m_hasAudio; }
    bool hasVideo() const { return m_hasVideo; }
    int videoWidth() const { return m_videoWidth; }
    int videoHeight() const { return m_videoHeight; }
    int position() const { return m_position; }
    int lastSecond() const { return m_lastSecond; }
    QString lengthText() const { return m_lengthText; }
    /** "last second / length" while playing or paused, else empty. */
    QString timeDisplay() const;
    const StreamInfo &streamInfo() const { return m_info; }
    qint64 processId() const;
    /** The turn applied to the playing file (0, 90, 180, 270). */
    int rotation() const { return m_rotation; }

    // --- discs
    /** True while the target is a disc (folder or image). */
    bool isDisc() const { return m_target.isDvd; }
    /** What mplayer told about the playing disc: titles, chapters, menu. */
    const DvdDisc &disc() const { return m_disc; }
    /** True while a disc shows one of its menus. */
    bool inDiscMenu() const { return isRunning() && m_target.isDvd && m_disc.inMenu(); }
    /** Presses a button of the disc's navigation. */
    void discButton(DvdNav::Button button);
    /** Points at (@p click: and activates) the menu button under @p pixel of the video window. */
    void discPoint(const QPoint &pixel, bool click);
    /** The next (@p step > 0) or previous chapter of the playing title. */
    void stepChapter(int step);
    /** Plays title @p title of the playing disc from its start. */
    void playTitle(int title);
    /** Plays chapter @p chapter of the title playing. */
    void playChapter(int chapter);

    // --- output handling (public for tests and the fuzzer)
    /** Takes a chunk of mplayer's output; complete lines are handled. */
    void handleOutput(const QByteArray &chunk);
    void handleLine(const QString &line);

    /** The command line's arguments (without the program) for @p input. */
    static QStringList buildArguments(const PlayerCommandInput &input);
    /** The filter of mplayer that turns the picture clockwise by @p degrees; empty for none. */
    static QString rotationFilter(int degrees);
    /** The command line as the log shows it: names with blanks quoted. */
    static QString commandLineText(const QString &program, const QStringList &arguments);
    /** Breaks @p text into lines of at most 72 characters at blanks. */
    static QStringList wrapCommandLine(const QString &text);
    /** The OSD font fontconfig offers for "Arial" (looked up once); may be empty. */
    static QString osdFont();

signals:
    void stateChanged(PlayerState state);
    void playingControls();
    /** @p byRequest: stopped by the user or the program, or failed. */
    void stoppedControls(bool byRequest);
    void timeChanged();
    void positionChanged(int percent);
    void videoSizeChanged(int width, int height);
    void playbackStarted();
    void streamMenusChanged();
    void streamInfoChanged();
    void cacheStatus(const QString &line);
    /** The playlist has nothing more to play. */
    void playlistEnded();
    void volumeChanged(int volume);
    /** The disc's titles, the title playing or its menu state changed. */
    void discChanged();

private:
    void onProcessEnded(MplayerJob *job);
    /** After a file that could not be played: the next entry after a pause,
     *  or the end when every entry has failed in a row. */
    void moveOnAfterFailure();
    void resetForStart();
    void logLine(const QString &line);
    void applyIdLine(const QString &line);
    void addStream(StreamMenu &menu, int id, int selected);
    void captionStream(StreamMenu &menu, const QString &rest);
    void setClipTitle(const QString &value);

    TPlaylist *m_playlist;
    PlayerSettings m_settings;
    PlayerLog m_log;
    QPointer<MplayerJob> m_job;
    QString m_programFolder;
    QString m_programName = QStringLiteral("mplayer");
    quint64 m_windowId = 0;
    bool m_openGl = false;

    bool m_accepting = false;
    bool m_closingRequested = false;
    bool m_newFile = false;
    QString m_targetPath;
    PlayerTarget m_target;
    QString m_displayName;
    PlayerState m_state = PlayerState::None;

    bool m_hasAudio = true;
    bool m_hasVideo = true;
    int m_videoWidth = 0;
    int m_videoHeight = 0;
    int m_position = 0;
    int m_lastSecond = -1;
    int m_osdLevel = 1;
    QString m_lengthText = QStringLiteral("0:00:00");

    int m_volume = 100;
    bool m_muted = false;
    int m_lastVolume = -1;
    int m_audioStream = -1;
    int m_subtitleStream = -1;
    StreamMenu m_audioMenu;
    StreamMenu m_subtitleMenu;

    QString m_previousLine;
    int m_repeatCount = 0;
    QByteArray m_buffer;
    bool m_lastChunkEndedInCr = false;
    StreamInfo m_info;
    DvdDisc m_disc;
    int m_rotation = 0;

    int m_failuresInRow = 0; ///< files in a row that mplayer could not open
    int m_generation = 0;    ///< counts starts; stale delayed actions compare it
};
