/*
 * Runs mplayer as a child process in slave mode and turns its output into player state. start
 * builds the command line from the settings and target and launches an MplayerJob. Each output
 * chunk goes through handleOutput, which cuts it into lines for handleLine; that updates time,
 * position, video size, stream menus, disc state and the info record, and logs the rest. Commands
 * go back on the process's input only while it accepts them. When the process ends, onProcessEnded
 * settles the state and plays the next entry, retries or stops; m_generation keeps a delayed retry
 * away from a newer start.
 */
#include "lumevora/player/Core.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <limits>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>

#include "common/platform/ConsoleRunner.h"
#include "common/media/MediaInput.h"
#include "common/platform/TimeText.h"
#include "lumevora/player/MplayerJob.h"
#include "lumevora/player/plist.h"

namespace {

const QLatin1String kFormatDetected(" file format detected.");

// Gives nothing when the text is not a whole number or lies outside low..high; with 0..100, "101"
// gives nothing.
std::optional<int> wholeNumber(const QString &text, int low, int high)
{
    const auto n = DecimalText::toInt(text);
    if (!n || *n < low || *n > high)
        return std::nullopt;
    return n;
}

double realValue(const QString &value)
{
    // Tries a whole 64-bit number first, then a finite real; NaN, infinity and unreadable text all
    // give 0.
    if (const auto n = DecimalText::toInt64(value))
        return double(*n);
    if (const auto d = DecimalText::toDouble(value); d && std::isfinite(*d))
        return *d;
    return 0;
}

int intValue(const QString &value)
{
    if (const auto n = DecimalText::toInt(value))
        return *n;
    // Reached for texts that are not plain int values, such as fractions; the fraction is cut
    // toward zero, so 44.9 becomes 44.
    const double d = realValue(value);
    // Out-of-range numbers in the output must not become undefined conversions.
    if (d >= double(std::numeric_limits<int>::max()) || d <= double(std::numeric_limits<int>::min()))
        return 0;
    return int(d);
}

// Where mplayer writes its screenshots: the user's pictures, else the home folder.
QString workingFolder()
{
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    if (!pictures.isEmpty() && QFileInfo(pictures).isDir())
        return pictures;
    return QDir::homePath();
}

bool isAsciiDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

} // namespace

int StreamMenu::indexOf(int id) const
{
    // A linear search that returns -1 when the id is not listed; ids are unique in a menu because
    // addStream refuses duplicates.
    for (int i = 0; i < entries.size(); ++i)
        if (entries.at(i).id == id)
            return i;
    return -1;
}

Core::Core(TPlaylist *playlist, QObject *parent) : QObject(parent), m_playlist(playlist)
{
    // Without an application object the folder stays empty, and findProgram is then given an empty
    // folder.
    m_programFolder = QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QString();
}

Core::~Core()
{
    // Ends any running mplayer before the object and its job go away, waiting up to about two
    // seconds.
    stopAndWait();
}

// ---------------------------------------------------------------- command line

QStringList Core::buildArguments(const PlayerCommandInput &in)
{
    const PlayerSettings &s = in.settings;
    // -slave makes mplayer read commands on its input, which sendCommand relies on, and -identify
    // makes it print the ID_ lines that handleLine and applyIdLine read.
    QStringList args{QStringLiteral("-slave"), QStringLiteral("-identify")};
    // With no window id, mplayer opens a window of its own.
    if (in.windowId != 0)
        args << QStringLiteral("-wid") << QString::number(in.windowId);
    args << QStringLiteral("-colorkey") << QStringLiteral("0x101010");
    args << QStringLiteral("-nokeepaspect") << QStringLiteral("-framedrop") << QStringLiteral("-autosync")
         << QStringLiteral("100") << QStringLiteral("-vf") << QStringLiteral("screenshot");
    if (!in.fontPath.isEmpty())
        args << QStringLiteral("-font") << in.fontPath;
    if (s.reIndex)
        args << QStringLiteral("-idx");
    if (s.softVol)
        args << QStringLiteral("-softvol") << QStringLiteral("-softvol-max") << QStringLiteral("1000");
    // PriorityBoost has no counterpart here: mplayer's -priority exists only on
    // Windows and a raised priority needs privileges.
    // The trailing comma lets mplayer fall back to another output.
    args << QStringLiteral("-vo") << (in.openGl ? QStringLiteral("gl,") : QStringLiteral("xv,"));
    // An audioDev of 0 selects the default device; any other number goes into the device text, so
    // ALSA with device 2 gives "alsa:device=hw=2.0,". Codes other than 0 to 2 take the PulseAudio
    // branch.
    switch (s.audioOut) {
    case PlayerSettings::NoSound:
        args << QStringLiteral("-nosound");
        break;
    case PlayerSettings::NullOutput:
        args << QStringLiteral("-ao") << QStringLiteral("null");
        break;
    case PlayerSettings::Alsa:
        args << QStringLiteral("-ao")
             << (s.audioDev > 0 ? QStringLiteral("alsa:device=hw=%1.0,").arg(s.audioDev)
                                : QStringLiteral("alsa,"));
        break;
    default:
        args << QStringLiteral("-ao")
             << (s.audioDev > 0 ? QStringLiteral("pulse::%1,").arg(s.audioDev) : QStringLiteral("pulse,"));
        break;
    }
    // An audio stream is chosen only when the output code is above 0, that is, when sound is not
    // switched off.
    if (in.audioStream >= 0 && s.audioOut > 0)
        args << QStringLiteral("-aid") << QString::number(in.audioStream);
    if (in.subtitleStream >= 0)
        args << QStringLiteral("-sid") << QString::number(in.subtitleStream);
    // Index 0 stays null and is never read, because only codes 1 to 3 pass the check; code 3 gives
    // "2.35".
    static const char *const aspects[] = {nullptr, "4:3", "16:9", "2.35"};
    if (s.aspect >= 1 && s.aspect <= 3)
        args << QStringLiteral("-aspect") << QString::fromLatin1(aspects[s.aspect]);
    // These filters follow the screenshot filter named by -vf above, in the order postprocessing,
    // deinterlacing, rotation.
    if (s.postproc == 1)
        args << QStringLiteral("-autoq") << QStringLiteral("10") << QStringLiteral("-vf-add")
             << QStringLiteral("pp");
    else if (s.postproc == 2)
        args << QStringLiteral("-vf-add") << QStringLiteral("pp=hb/vb/dr");
    if (s.deinterlace == 1)
        args << QStringLiteral("-vf-add") << QStringLiteral("lavcdeint");
    else if (s.deinterlace == 2)
        args << QStringLiteral("-vf-add") << QStringLiteral("kerndeint");
    if (const QString turn = rotationFilter(in.rotation); !turn.isEmpty())
        args << QStringLiteral("-vf-add") << turn;
    // Extra parameters are split like a command line with quoting, and come after all built
    // options and before the target.
    if (!s.params.trimmed().isEmpty())
        args << QProcess::splitCommand(s.params.trimmed());
    args << in.target;
    return args;
}

QString Core::rotationFilter(int degrees)
{
    // mplayer's rotate filter turns by a quarter (1 clockwise, 2 the other
    // way); half a turn is a flip upside down and a mirror.
    switch (degrees) {
    case 90:
        return QStringLiteral("rotate=1");
    case 180:
        return QStringLiteral("flip,mirror");
    case 270:
        return QStringLiteral("rotate=2");
    default:
        // Any other angle, including 0 and -90, gives an empty text, and buildArguments then adds
        // no filter.
        return QString();
    }
}

// Used for the log only: parts containing a space are wrapped in double quotes, with nothing
// inside escaped.
QString Core::commandLineText(const QString &program, const QStringList &arguments)
{
    QStringList parts;
    const auto quoted = [](const QString &text) {
        return text.contains(QLatin1Char(' ')) ? QLatin1Char('"') + text + QLatin1Char('"') : text;
    };
    parts << quoted(program);
    for (const QString &a : arguments)
        parts << quoted(a);
    return parts.join(QLatin1Char(' '));
}

QStringList Core::wrapCommandLine(const QString &text)
{
    QStringList lines;
    QString rest = text;
    // Texts under 72 characters stay whole. Each cut is made at the last space at or before
    // position 71, else at the first space after it. A 100-character text with spaces at 60 and 80
    // gives a line of 60 and a rest of 39. With no usable space, the rest stays one long line.
    while (rest.size() >= 72) {
        qsizetype cut = rest.lastIndexOf(QLatin1Char(' '), 71);
        if (cut <= 0)
            cut = rest.indexOf(QLatin1Char(' '), 1);
        if (cut <= 0)
            break;
        lines << rest.left(cut);
        rest = rest.mid(cut + 1);
    }
    lines << rest;
    return lines;
}

QString Core::osdFont()
{
    // Worked out once per process: fc-match is asked, with a five-second limit, for the file of
    // the font it matches to "Arial". A missing tool, a failed run or a path that is not a file
    // gives an empty text, and then no -font is passed.
    static const QString font = [] {
        const QString fcMatch = ConsoleRunner::findProgram(QStringLiteral("fc-match"));
        if (fcMatch.isEmpty())
            return QString();
        ConsoleRun run;
        run.program = fcMatch;
        run.arguments = {QStringLiteral("-f"), QStringLiteral("%{file}"), QStringLiteral("Arial")};
        run.timeLimitMs = 5000;
        const ConsoleResult result = ConsoleRunner::run(run);
        const QString path = result.output.trimmed();
        return result.exitCode == 0 && QFileInfo(path).isFile() ? path : QString();
    }();
    return font;
}

// ---------------------------------------------------------------- process

bool Core::isRunning() const
{
    return !m_job.isNull();
}

qint64 Core::processId() const
{
    return m_job ? m_job->processId() : 0;
}

void Core::setState(PlayerState state)
{
    // The failure run counted by moveOnAfterFailure ends whenever something plays, even when the
    // state was already Playing; the signal fires only on a real change.
    if (state == PlayerState::Playing)
        m_failuresInRow = 0;
    if (m_state == state)
        return;
    m_state = state;
    emit stateChanged(state);
}

void Core::openTarget(const QString &path)
{
    // The old process must be gone before the target fields change, and stopAndWait marks its end
    // as requested, so it does not move the playlist on.
    stopAndWait();
    m_targetPath = path;
    m_target = PlayerTarget::resolve(path);
    m_displayName = m_target.displayName;
    // Tells start to reset the stream menus and disc state for this target. A restart leaves this
    // false and keeps them, so the chosen streams carry over through -aid and -sid.
    m_newFile = true;
    // mplayer does not turn a phone's video itself; the file says how.
    m_rotation = m_target.isDvd || m_target.isUrl || !m_target.refusal.isEmpty()
                     ? 0
                     : media::videoRotation(m_target.arguments.last());
    start();
}

void Core::clearTarget()
{
    // Forgets only the target; a running process is left alone.
    m_targetPath.clear();
    m_target = PlayerTarget();
    m_displayName.clear();
    m_rotation = 0;
}

void Core::resetForStart()
{
    // Runs on every start, restart included. Audio and video are assumed present until mplayer
    // says otherwise, the OSD goes back to level 1, and any partial output line from the last run
    // is dropped.
    m_hasAudio = true;
    m_hasVideo = true;
    m_videoWidth = 0;
    m_videoHeight = 0;
    m_position = 0;
    m_lastSecond = -1;
    m_osdLevel = 1;
    m_closingRequested = false;
    m_lengthText = QStringLiteral("0:00:00");
    m_info.clear();
    // For a DVD, the path as opened is shown instead of the last argument.
    m_info.fileName = m_target.arguments.isEmpty() ? QString() : m_target.arguments.last();
    if (m_target.isDvd)
        m_info.fileName = m_targetPath;
    m_previousLine.clear();
    m_repeatCount = 0;
    m_buffer.clear();
    m_lastChunkEndedInCr = false;
}

void Core::start()
{
    // Does nothing while a process runs or without a target, so callers stop first.
    if (isRunning() || m_target.isEmpty())
        return;
    if (m_newFile) {
        m_audioMenu = StreamMenu();
        m_subtitleMenu = StreamMenu();
        m_audioStream = -1;
        m_subtitleStream = -1;
        emit streamMenusChanged();
        m_disc.clear();
        // The table tells the titles of one title set apart; an image is
        // not opened here, so it plays without it.
        if (m_target.isDvd && !PlayerTarget::isDiscImage(m_targetPath))
            m_disc.setTitleTable(DvdIfo::readTitles(PlayerTarget::dvdDevice(m_targetPath)));
        emit discChanged();
    }
    setState(PlayerState::Opening);
    if (!m_target.refusal.isEmpty()) {
        // Not handed to mplayer at all: it would read a device without end
        // or wait for a FIFO's writer.
        ++m_generation;
        m_log.clear();
        m_log.addLine(m_target.refusal);
        m_newFile = false;
        setState(PlayerState::Error);
        m_displayName.clear();
        emit stoppedControls(true);
        m_closingRequested = false;
        // Counts as a failure, so a list of refused entries also ends after one pass.
        moveOnAfterFailure();
        return;
    }

    PlayerCommandInput input;
    input.program = ConsoleRunner::findProgram(m_programName, m_programFolder);
    input.settings = m_settings;
    input.windowId = m_windowId;
    input.openGl = m_openGl;
    input.fontPath = osdFont();
    input.audioStream = m_audioStream;
    input.subtitleStream = m_subtitleStream;
    input.target = m_target.arguments;
    input.rotation = m_rotation;
    const QStringList arguments = buildArguments(input);

    m_log.clear();
    m_log.addLine(QStringLiteral("command line:"));
    const QString shownProgram = input.program.isEmpty() ? m_programName : input.program;
    for (const QString &line : wrapCommandLine(commandLineText(shownProgram, arguments)))
        m_log.addLine(line);
    m_log.addLine(QString());

    resetForStart();
    // Incremented here, after the log and the reset, so any retry scheduled before this start no
    // longer matches.
    ++m_generation;

    auto *job = new MplayerJob(input.program, arguments, workingFolder(), this);
    // Set before the job starts, so sendCommand writes to the process from here on until a quit is
    // sent.
    m_accepting = true;
    m_job = job;
    connect(job, &MplayerJob::output, this, &Core::handleOutput);
    // Connected before start, so an immediate end, such as a missing program, still reaches
    // onProcessEnded.
    connect(job, &Job::finished, this, [this, job] { onProcessEnded(job); });
    job->start();
    if (m_job != job)
        return; // could not start; the end has been handled
    emit playingControls();

    // With PulseAudio the last level is taken as 100, or as -1 under soft volume, which matches no
    // level and so forces a send. With ALSA the level last sent is kept and is sent again only if
    // it changed.
    if (m_settings.audioOut == PlayerSettings::Alsa || m_settings.audioOut == PlayerSettings::Pulse) {
        // A new sound output starts at its own level: tell it ours.
        if (m_settings.audioOut == PlayerSettings::Pulse)
            m_lastVolume = m_settings.softVol ? -1 : 100;
        if (m_volume != m_lastVolume)
            setVolume(m_volume);
        if (m_muted)
            sendCommand(QStringLiteral("mute"));
    }
}

void Core::onProcessEnded(MplayerJob *job)
{
    // Deleted later in every case; beyond that, a job replaced by a newer start is ignored.
    job->deleteLater();
    if (job != m_job)
        return;
    m_job = nullptr;
    m_accepting = false;
    m_newFile = false;
    // A last line with no line ending is still handled before the state changes.
    if (!m_buffer.isEmpty()) {
        const QByteArray rest = m_buffer;
        m_buffer.clear();
        handleLine(QString::fromUtf8(rest));
    }
    const bool failedToStart = job->failedToStart();
    if (failedToStart) {
        m_log.addLine(QStringLiteral("Error %1 while call codec:").arg(job->startErrorCode()));
        m_log.addLine(job->startError());
        if (job->startErrorCode() == ENOENT)
            m_log.addLine(QStringLiteral("Please check if %1 is installed in the same directory as Veltro.")
                              .arg(m_programName));
    }
    const bool wasOpening = m_state == PlayerState::Opening;
    const bool requested = m_closingRequested;
    // Ending while still Opening means nothing played, so it counts as an error, just like a
    // nonzero exit code.
    setState(wasOpening || job->exitCode() != 0 ? PlayerState::Error : PlayerState::Stopped);
    m_displayName.clear();
    // An error counts as requested here. So only a clean end that nobody asked for plays the next
    // entry, marked Played. A requested stop, or an error after playback began, goes no further.
    const bool byRequest = requested || m_state == PlayerState::Error;
    emit stoppedControls(byRequest);
    m_closingRequested = false;

    if (!byRequest) {
        if (m_playlist)
            playEntry(1, TPlaylistEntry::Played);
        return;
    }
    if (failedToStart) {
        // Without mplayer nothing on the list can play.
        emit playlistEnded();
        return;
    }
    // mplayer ran but could not open the file: the error stays in view for a
    // moment, then the next entry plays.
    if (!requested && wasOpening)
        moveOnAfterFailure();
}

void Core::moveOnAfterFailure()
{
    if (!m_playlist)
        return;
    // A run of failures as long as the list ends it, so a list of bad files
    // under repeat does not spin.
    ++m_failuresInRow;
    // Consecutive failures with no Playing state between them. With three bad entries, the first
    // two retry and the third marks the current entry Skipped and ends the list. An empty list
    // ends at the first failure.
    if (m_failuresInRow >= m_playlist->count()) {
        m_failuresInRow = 0;
        const int current = m_playlist->currentIndex();
        if (current >= 0)
            m_playlist->setState(current, TPlaylistEntry::Skipped);
        emit playlistEnded();
        return;
    }
    const int generation = m_generation;
    QTimer::singleShot(1000, this, [this, generation] {
        // The retry runs only if no start happened in the meantime, nothing is running and the
        // error is still shown, so a choice the user makes during that second wins.
        if (generation == m_generation && !isRunning() && m_state == PlayerState::Error)
            playEntry(1, TPlaylistEntry::Skipped);
    });
}

void Core::stop()
{
    m_closingRequested = true;
    if (!m_job)
        return;
    setState(PlayerState::Closing);
    // A process that still takes commands is asked to quit; one that was already sent quit is
    // killed at once. Either way the end arrives later through onProcessEnded.
    if (m_accepting) {
        sendCommand(QStringLiteral("quit"));
        m_accepting = false;
    } else {
        m_job->kill();
    }
    // A process that does not answer "quit" still has to end.
    QPointer<MplayerJob> job = m_job;
    QTimer::singleShot(1000, this, [job] {
        if (job)
            job->kill();
    });
}

void Core::stopAndWait()
{
    // Unlike stop, this blocks: it waits up to a second after quit, then kills and waits up to
    // another second. m_closingRequested makes onProcessEnded treat the end as asked for.
    m_closingRequested = true;
    if (!m_job)
        return;
    MplayerJob *job = m_job;
    bool ended = false;
    if (m_accepting) {
        sendCommand(QStringLiteral("quit"));
        m_accepting = false;
        ended = job->waitForEnd(1000);
    }
    // When m_job no longer points to this job, its end has already been handled and no kill is
    // sent.
    if (!ended && m_job == job) {
        job->kill();
        job->waitForEnd(1000);
    }
}

void Core::restart()
{
    if (!isRunning())
        return;
    // Position and OSD level are saved first because resetForStart sets them back.
    const int position = m_position;
    const int osd = m_osdLevel;
    stopAndWait();
    start();
    // Sent straight after start; if the start failed, sendCommand drops these. Seek mode 1 takes a
    // percentage, which is what m_position holds.
    sendCommand(QStringLiteral("seek %1 1").arg(position));
    setOsd(osd);
    // The answer comes back as ANS_PERCENT_POSITION, which handleLine turns into m_position.
    sendCommand(QStringLiteral("get_percent_pos"));
}

void Core::sendCommand(const QString &command)
{
    // Dropped silently when there is no process or after quit was sent. Each command ends with a
    // newline.
    if (!m_job || !m_accepting)
        return;
    m_job->write(command.toUtf8() + '\n');
}

// ---------------------------------------------------------------- playlist

void Core::playEntry(int offset, quint8 mark)
{
    stopAndWait();
    if (!m_playlist)
        return;
    // A negative index means the list has nothing left to play.
    const int index = m_playlist->step(mark, offset);
    if (index < 0) {
        emit playlistEnded();
        return;
    }
    m_playlist->markPlaying(index);
    openTarget(m_playlist->entry(index).path);
}

void Core::playRow(int row)
{
    stopAndWait();
    // An invalid row is ignored; with an empty list, the end of the list is announced.
    if (!m_playlist || row < 0 || row >= m_playlist->count()) {
        if (m_playlist && m_playlist->count() == 0)
            emit playlistEnded();
        return;
    }
    const int current = m_playlist->currentIndex();
    // The entry playing so far is marked Skipped before the chosen one is marked playing.
    if (current >= 0)
        m_playlist->setState(current, TPlaylistEntry::Skipped);
    m_playlist->markPlaying(row);
    openTarget(m_playlist->entry(row).path);
}

// ---------------------------------------------------------------- volume, OSD, streams

void Core::setVolume(int volume)
{
    // The level is stored and announced even while muted, but sent only when not muted; the 1
    // makes it an absolute level. Under soft volume a tenth is sent, so 250 becomes 25.
    m_volume = volume;
    emit volumeChanged(volume);
    if (m_muted)
        return;
    m_lastVolume = volume;
    sendCommand(QStringLiteral("volume %1 1").arg(m_settings.softVol ? volume / 10 : volume));
}

int Core::steppedVolume(int volume, int step, bool softVol)
{
    // Above 100, or going up from 100, a step grows by 10/3 with integer division, so 5 becomes 16
    // and 100 goes to 116. Without soft volume that is held at 100. Going down from 116 by 5 gives
    // 100. The result stays within 0 to 9999.
    if (volume > 100 || (volume == 100 && step > 0))
        step = step * 10 / 3;
    int v = std::max(0, volume + step);
    if (v > 100 && !softVol)
        v = 100;
    return std::min(v, 9999);
}

int Core::changeVolume(int step)
{
    setVolume(steppedVolume(m_volume, step, m_settings.softVol));
    return m_volume;
}

void Core::setMuted(bool muted)
{
    // Unmuting sends the current level again through setVolume.
    m_muted = muted;
    if (muted)
        sendCommand(QStringLiteral("mute"));
    else
        setVolume(m_volume);
}

void Core::setOsd(int level)
{
    // A negative level steps to the next one. Either way the result is kept to 0 to 3, so 3 steps
    // to 0 and a request for 5 gives 1.
    m_osdLevel = (level < 0 ? m_osdLevel + 1 : level) & 3;
    sendCommand(QStringLiteral("osd %1").arg(m_osdLevel));
}

void Core::selectAudio(int id)
{
    m_audioStream = id;
    m_audioMenu.checkedId = id;
    emit streamMenusChanged();
    // Restarting applies the choice through -aid on the new command line; when no process runs,
    // restart does nothing.
    restart();
}

void Core::selectSubtitle(int id)
{
    m_subtitleStream = id;
    m_subtitleMenu.checkedId = id;
    emit streamMenusChanged();
    // Restarting applies the choice through -sid on the new command line.
    restart();
}

void Core::nextAudioStream()
{
    // Needs at least two streams. When the checked id is not listed, index is -1 and the first
    // entry is chosen; after the last entry comes the first.
    if (m_audioMenu.entries.size() < 2)
        return;
    const int index = m_audioMenu.indexOf(m_audioMenu.checkedId);
    const int next = int((index + 1) % m_audioMenu.entries.size());
    m_audioMenu.checkedId = m_audioMenu.entries.at(next).id;
    m_audioStream = m_audioMenu.checkedId;
    emit streamMenusChanged();
    sendCommand(QStringLiteral("switch_audio"));
}

void Core::discButton(DvdNav::Button button)
{
    if (m_target.isDvd)
        sendCommand(DvdNav::buttonCommand(button));
}

void Core::discPoint(const QPoint &pixel, bool click)
{
    // Pointer moves and clicks matter only while a disc menu is shown.
    if (!inDiscMenu())
        return;
    if (click) {
        for (const QString &command : DvdNav::clickCommands(pixel))
            sendCommand(command);
    } else {
        sendCommand(DvdNav::pointCommand(pixel));
    }
}

void Core::stepChapter(int step)
{
    if (m_target.isDvd && step != 0)
        sendCommand(DvdNav::chapterStepCommand(step));
}

void Core::playTitle(int title)
{
    // The title must be known to the disc state; discChanged fires only when requestTitle reports
    // a change.
    if (m_target.isDvd && m_disc.title(title)) {
        sendCommand(DvdNav::titleCommand(title));
        if (m_disc.requestTitle(title))
            emit discChanged();
    }
}

void Core::playChapter(int chapter)
{
    if (m_target.isDvd && chapter >= 1)
        sendCommand(DvdNav::chapterCommand(chapter));
}

QString Core::timeDisplay() const
{
    // Empty outside Playing and Paused.
    if (m_state != PlayerState::Playing && m_state != PlayerState::Paused)
        return QString();
    return PlayerTexts::timeText(m_lastSecond) + QStringLiteral(" / ") + m_lengthText;
}

// ---------------------------------------------------------------- output

void Core::handleOutput(const QByteArray &chunk)
{
    // Both CR and LF end a line, and CR LF together ends only one. Text after the last line end
    // waits in m_buffer for the next chunk. With chunks "A\r" and "\nB", "A" is handled, the LF is
    // dropped and "B" waits.
    QByteArray data = chunk;
    // A CR LF split over two reads ends one line, not two.
    if (m_lastChunkEndedInCr && data.startsWith('\n'))
        data.remove(0, 1);
    if (data.isEmpty())
        return;
    m_lastChunkEndedInCr = data.endsWith('\r');
    m_buffer += data;
    qsizetype from = 0;
    for (;;) {
        qsizetype end = -1;
        for (qsizetype i = from; i < m_buffer.size(); ++i) {
            const char c = m_buffer.at(i);
            if (c == '\r' || c == '\n') {
                end = i;
                break;
            }
        }
        if (end < 0)
            break;
        const QByteArray line = m_buffer.mid(from, end - from);
        from = end + 1;
        if (m_buffer.at(end) == '\r' && from < m_buffer.size() && m_buffer.at(from) == '\n')
            ++from;
        handleLine(QString::fromUtf8(line));
    }
    // Removed once after the loop rather than per line, so the scan positions stay valid.
    m_buffer.remove(0, from);
}

void Core::logLine(const QString &line)
{
    m_log.addLine(line);
}

void Core::handleLine(const QString &rawLine)
{
    // Status line: "A: 123.4 V: 123.4 ..." gives the shown second.
    const QString status = rawLine.startsWith(QLatin1Char('\n')) ? rawLine.mid(1) : rawLine;
    // Status lines are never logged. Characters 2 to 5 are read as digits and anything else is
    // skipped, so "A: 123.4" gives 123 and "A:1234.5" gives 1234; a minus sign gives -1.
    // timeChanged fires only for a new second.
    if (status.size() > 7 &&
        (status.startsWith(QLatin1String("A:")) || status.startsWith(QLatin1String("V:")))) {
        int second = 0;
        for (int i = 2; i < 6; ++i) {
            const QChar c = status.at(i);
            if (c == QLatin1Char('-')) {
                second = -1;
                break;
            }
            if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
                second = second * 10 + (c.unicode() - '0');
        }
        if (second != m_lastSecond) {
            m_lastSecond = second;
            emit timeChanged();
        }
        return;
    }

    const QString line = rawLine.trimmed();
    // Recognised by a colon and a percent sign at fixed places; it is reported and returns before
    // the logging below.
    if (line.size() > 17 && line.at(10) == QLatin1Char(':') && line.at(17) == QLatin1Char('%') &&
        line.startsWith(QLatin1String("Cache fill"))) {
        emit cacheStatus(line);
        if (m_log.lastLine().startsWith(QLatin1String("Cache fill:")))
            m_log.replaceLastLine(line);
        return;
    }

    if (line.startsWith(QLatin1String("ANS_PERCENT_POSITION="))) {
        // Reads at most four characters after the '='; only values from 0 to 100 update the
        // position.
        if (const auto percent = wholeNumber(line.mid(21, 4), 0, 100)) {
            m_position = *percent;
            emit positionChanged(m_position);
        }
        return;
    }

    // For a DVD, each remaining line is also offered to the disc state.
    if (m_target.isDvd && m_disc.readLine(line))
        emit discChanged();

    // Repeated lines are folded into one count.
    if (!line.isEmpty() && line == m_previousLine) {
        ++m_repeatCount;
        return;
    }
    if (m_repeatCount == 1)
        logLine(m_previousLine);
    else if (m_repeatCount > 1)
        logLine(QStringLiteral("(last message repeated %1 times)").arg(m_repeatCount));
    m_previousLine = line;
    m_repeatCount = 0;
    logLine(line);

    // From "VO: [xv] 720x576 => 1024x576 Planar YV12", the size after " => " is taken up to the
    // next space, giving 1024 by 576. Each side must be 16 to 4095, and a valid size means
    // playback has begun.
    if (line.startsWith(QLatin1String("VO: [")) && line.contains(QLatin1String(" => "))) {
        QString size = line.mid(line.indexOf(QLatin1String(" => ")) + 4);
        size = size.left(size.indexOf(QLatin1Char(' ')));
        const qsizetype x = size.indexOf(QLatin1Char('x'));
        if (x > 0) {
            const auto w = wholeNumber(size.left(x), 16, 4095);
            const auto h = wholeNumber(size.mid(x + 1, 5), 16, 4095);
            if (w && h) {
                m_videoWidth = *w;
                m_videoHeight = *h;
                emit videoSizeChanged(m_videoWidth, m_videoHeight);
                setState(PlayerState::Playing);
            }
        }
    } else if (line == QLatin1String("Audio: no sound")) {
        m_hasAudio = false;
    } else if (line == QLatin1String("Video: no video")) {
        m_hasVideo = false;
    } else if (line == QLatin1String("Starting playback...")) {
        emit playbackStarted();
        // Without video no VO line comes, so the start of playback marks Playing instead.
        if (!m_hasVideo)
            setState(PlayerState::Playing);
    } else if (line.startsWith(QLatin1String("ID_AUDIO_ID="))) {
        // Audio ids may be 0 to 8190 and subtitle ids 0 to 255; each ID_ line also reaches
        // applyIdLine at the end.
        if (const auto id = wholeNumber(line.mid(12), 0, 8190))
            addStream(m_audioMenu, *id, m_audioStream);
    } else if (line.startsWith(QLatin1String("ID_AID_"))) {
        captionStream(m_audioMenu, line.mid(7));
    } else if (line.startsWith(QLatin1String("ID_SUBTITLE_ID="))) {
        if (const auto id = wholeNumber(line.mid(15), 0, 255))
            addStream(m_subtitleMenu, *id, m_subtitleStream);
    } else if (line.startsWith(QLatin1String("ID_SID_"))) {
        captionStream(m_subtitleMenu, line.mid(7));
    } else if (line.startsWith(QLatin1String("ID_LENGTH="))) {
        // Only ten characters after the '=' are read; the seconds are held to 0..1e12 and rounded.
        const double seconds = realValue(line.mid(10, 10));
        m_lengthText = PlayerTexts::timeText(std::llround(std::clamp(seconds, 0.0, 1e12)));
        emit timeChanged();
    } else if (line.endsWith(kFormatDetected)) {
        // The text before the fixed ending becomes the format; DEMUXER later fills it only when it
        // is still empty.
        m_info.fileFormat = line.left(line.size() - kFormatDetected.size());
    } else if (line.startsWith(QLatin1String("Opening ")) &&
               line.mid(12, 12) == QLatin1String("o decoder: [") &&
               line.indexOf(QLatin1String("] "), 24) >= 0) {
        // Position 8 starts "video" or "audio", whose 'o' sits at 12 in both, so the four letters
        // there tell the two apart. The decoder text is what follows the first "] " from 24.
        const QString kind = line.mid(8, 4);
        const QString value = line.mid(line.indexOf(QLatin1String("] "), 24) + 2);
        if (kind == QLatin1String("vide"))
            m_info.videoDecoder = value;
        else if (kind == QLatin1String("audi"))
            m_info.audioDecoder = value;
    } else if (line.startsWith(QLatin1String("Selected ")) &&
               line.mid(13, 10) == QLatin1String("o codec: [") &&
               line.indexOf(QLatin1String(" ("), 23) >= 0) {
        const QString kind = line.mid(9, 4);
        // The description is taken after " (" and its last character, the closing bracket, is
        // chopped.
        QString value = line.mid(line.indexOf(QLatin1String(" ("), 23) + 2);
        value.chop(1);
        if (kind == QLatin1String("vide"))
            m_info.videoCodec = value;
        else if (kind == QLatin1String("audi"))
            m_info.audioCodec = value;
    } else if (line.startsWith(QLatin1String("ICY Info: "))) {
        const qsizetype at = line.indexOf(QLatin1String("StreamTitle='"), 9);
        if (at >= 0) {
            // The title runs up to "';". Without that end, or with nothing inside, the clip title
            // stays as it was.
            const QString rest = line.mid(at + 13);
            const qsizetype end = rest.indexOf(QLatin1String("';"));
            const QString title = end >= 0 ? rest.left(end) : QString();
            if (!title.isEmpty())
                setClipTitle(title);
        }
    }

    if (line.startsWith(QLatin1String("ID_")))
        applyIdLine(line);
}

void Core::addStream(StreamMenu &menu, int id, int selected)
{
    // A repeated id is ignored. The entry is checked when it is the selected id, or when nothing
    // is selected and it is the first in the menu.
    if (menu.indexOf(id) >= 0)
        return;
    menu.entries.append({id, QString::number(id)});
    if (id == selected || (selected < 0 && menu.entries.size() == 1))
        menu.checkedId = id;
    menu.enabled = true;
    emit streamMenusChanged();
}

void Core::captionStream(StreamMenu &menu, const QString &rest)
{
    // rest: <number>_LANG=<language>
    const qsizetype at = rest.indexOf(QLatin1String("_LANG="));
    // For "1_LANG=eng" the id is 1 and the caption is "1 (eng)". The language is cut to eight
    // characters, and ids not yet listed by addStream get no caption.
    if (at <= 0 || at > 20)
        return;
    const auto id = wholeNumber(rest.left(at), 0, 255);
    if (!id)
        return;
    const int index = menu.indexOf(*id);
    if (index < 0)
        return;
    menu.entries[index].caption = QStringLiteral("%1 (%2)").arg(*id).arg(rest.mid(at + 6).left(8));
    emit streamMenusChanged();
}

void Core::setClipTitle(const QString &value)
{
    auto &clipSlots = m_info.clip;
    auto it = std::find_if(clipSlots.begin(), clipSlots.end(), [](const StreamInfo::ClipSlot &s) {
        // The title goes into the first slot that is empty or already named Title; when every slot
        // holds another name, the last one is overwritten.
        return s.name.isEmpty() || s.name == QLatin1String("Title");
    });
    if (it == clipSlots.end())
        it = clipSlots.end() - 1;
    const bool changed = it->value != value || it->name != QLatin1String("Title");
    it->name = QStringLiteral("Title");
    it->value = value;
    // Signals only when the name or the value actually changed.
    if (changed)
        emit streamInfoChanged();
}

void Core::applyIdLine(const QString &line)
{
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    if (eq < 0)
        return;
    // The key is the text between "ID_" and the first '='.
    const QString key = line.mid(3, eq - 3);
    const QString value = line.mid(eq + 1).trimmed();
    StreamInfo &info = m_info;
    if (key == QLatin1String("FILENAME")) {
        info.fileName = value;
    } else if (key == QLatin1String("VIDEO_BITRATE")) {
        info.videoBitrate = intValue(value);
    } else if (key == QLatin1String("VIDEO_WIDTH")) {
        info.videoWidth = intValue(value);
    } else if (key == QLatin1String("VIDEO_HEIGHT")) {
        info.videoHeight = intValue(value);
    } else if (key == QLatin1String("VIDEO_FPS")) {
        info.videoFps = realValue(value);
    } else if (key == QLatin1String("VIDEO_ASPECT")) {
        info.videoAspect = realValue(value);
    } else if (key == QLatin1String("AUDIO_BITRATE")) {
        info.audioBitrate = intValue(value);
    } else if (key == QLatin1String("AUDIO_RATE")) {
        info.audioRate = intValue(value);
    } else if (key == QLatin1String("AUDIO_NCH")) {
        info.audioChannels = intValue(value);
    } else if (key == QLatin1String("DEMUXER")) {
        // These ID_ values for format, decoders and codecs fill only fields the readable lines
        // above left empty.
        if (info.fileFormat.isEmpty())
            info.fileFormat = value;
    } else if (key == QLatin1String("VIDEO_FORMAT")) {
        if (info.videoDecoder.isEmpty())
            info.videoDecoder = value;
    } else if (key == QLatin1String("VIDEO_CODEC")) {
        if (info.videoCodec.isEmpty())
            info.videoCodec = value;
    } else if (key == QLatin1String("AUDIO_FORMAT")) {
        if (info.audioDecoder.isEmpty())
            info.audioDecoder = value;
    } else if (key == QLatin1String("AUDIO_CODEC")) {
        if (info.audioCodec.isEmpty())
            info.audioCodec = value;
    } else if (key == QLatin1String("LENGTH")) {
        // Lengths up to 0.001 seconds leave the text unchanged. 5025.37 gives 5025 whole seconds
        // and 370 ms, so ".370" is appended. 59.9996 rounds to 1000 ms, which carries into 60
        // seconds with no suffix.
        const double seconds = std::min(realValue(value), 1e12);
        if (seconds > 0.001) {
            qint64 whole = qint64(std::floor(seconds));
            const double fraction = seconds - double(whole);
            qint64 millis = std::llround(fraction * 1000);
            if (millis >= 1000) {
                ++whole;
                millis = 0;
            }
            info.lengthText = PlayerTexts::timeText(whole);
            if (fraction > 0.0009 && millis > 0)
                info.lengthText += QStringLiteral(".%1").arg(millis, 3, 10, QLatin1Char('0'));
        }
    } else if (key.startsWith(QLatin1String("CLIP_INFO_NAME")) && key.size() == 15 &&
               isAsciiDigit(key.at(14))) {
        // The single digit after the name picks the slot, 0 to 9.
        info.clip[key.at(14).unicode() - '0'].name = value;
    } else if (key.startsWith(QLatin1String("CLIP_INFO_VALUE")) && key.size() == 16 &&
               isAsciiDigit(key.at(15))) {
        info.clip[key.at(15).unicode() - '0'].value = value;
    }
}
