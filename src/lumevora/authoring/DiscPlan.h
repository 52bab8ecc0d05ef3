#pragma once

#include <algorithm>
#include <optional>
#include <vector>

#include <QList>
#include <QString>
#include <QStringList>

#include "common/media/DvdVideo.h"

/**
 * @brief How the titles fill the disc, worked out before anything is
 * converted, and where their chapters start.
 *
 * A title that is DVD-ready goes on the disc as it is (or keeps its picture
 * and only gets its sound converted) and takes its file size. A converted title takes its running time at its
 * video rate plus the AC-3 sound, with the program stream's packing on top. Part of the disc stays free for
 * the menus, the disc's tables and the encoder overshooting its average rate. When the converted titles would
 * not fit at the usual video rate, all of them get one lower rate (the same picture quality for every title),
 * never below the lowest rate that still looks acceptable; below that the plan refuses the disc.
 * The plan also settles the conversions' quality: the automatic choice takes two passes exactly when the
 * rate is lowered, where bits are scarce and the second pass pays for its time.
 *
 * Plain arithmetic on what probing found: the build, the dry run and the
 * main window's capacity gauge all come here, so they always agree.
 */
namespace DiscPlan {

enum class Disc { Dvd5, Dvd9 };

constexpr qint64 Dvd5Bytes = 4700000000;
constexpr qint64 Dvd9Bytes = 8500000000;
constexpr int DefaultVideoKbps = 6000;
/** Below this the pictures of a converted title are too blocky to offer. */
constexpr int LowestVideoKbps = 2000;
constexpr int AudioKbps = 448;
/** What one subtitle stream takes on average: a few pictures a minute. */
constexpr int SubtitleKbps = 10;
/** Share of the disc kept for menus, tables and rate overshoot, in percent. */
constexpr int ReservePercent = 3;
/** Pack and packet headers around a converted title's streams, in percent. */
constexpr int MuxOverheadPercent = 2;
constexpr int DefaultChapterMinutes = 5;
/** The longest chapter interval the settings accept. */
constexpr int MaxChapterMinutes = 999;
/** Names of the two values in the settings store ("5"/"9", minutes). */
constexpr const char *DiscSetting = "DiscSize";
constexpr const char *ChapterSetting = "ChapterMinutes";
/** Name of the conversion quality in the settings store ("auto", "fast", "best"). */
constexpr const char *QualitySetting = "VideoQuality";

/**
 * @brief The conversion quality a person chose. Automatic, the default, is
 * Fast (one pass) while the titles fit at the usual rate and Best (two
 * passes, about three times as long) when the plan lowers the rate.
 */
enum class QualityChoice { Automatic, Fast, Best };

/** "auto", "fast" or "best" (as the command line and the settings write it). */
QString qualityChoiceName(QualityChoice choice);
/** The choice named @p name (any case); nullopt for anything else. */
std::optional<QualityChoice> qualityChoiceFromName(const QString &name);
/** The quality the conversions use for @p choice when the plan has @p lowered the video rate. */
media::dvd::Quality resolveQuality(QualityChoice choice, bool lowered);

qint64 capacity(Disc disc);
/** "DVD-5 (4.7 GB)" or "DVD-9 (8.5 GB)". */
QString discName(Disc disc);
/** "5" or "9" (as the command line and the settings write it); nullopt for anything else. */
std::optional<Disc> discFromText(const QString &text);
QString discText(Disc disc);

/** Average rate of a menu page's held picture (an intra picture per GOP) with its sound and packing. */
constexpr int MenuPageKbps = 2600;

/** The menus a disc gets, as far as their size goes. */
struct MenuLoad
{
    int perPage = 4;
    bool playAll = true;
    bool sceneMenus = true;
    int chapterMinutes = DefaultChapterMinutes;
    double pageSeconds = 0.6; ///< how long each page's video lasts (one GOP; the music's length with music)
};

struct Title
{
    QString name;          ///< how the printed plan names it (the video file)
    qint64 durationUs = 0; ///< running time; 0 when unknown
    qint64 fileSize = 0;   ///< bytes; what a DVD-ready title takes
    bool copied = false;   ///< its picture is not encoded again (DVD-ready, or only the sound converted)
    /** Its converted sound streams together, in kb/s. */
    int audioKbps = AudioKbps;
    /** Subtitle streams added to it (a copied title's own are in its file size). */
    int subtitleStreams = 0;

    /** Sound and subtitles together, in kb/s. */
    int streamsKbps() const { return std::max(0, audioKbps) + std::max(0, subtitleStreams) * SubtitleKbps; }
};

struct PlannedTitle
{
    Title title;
    int videoKbps = 0; ///< the converted title's average video rate; 0 for a copied one
    qint64 estimatedBytes = 0;
};

struct Plan
{
    Disc disc = Disc::Dvd5;
    qint64 capacityBytes = Dvd5Bytes;
    qint64 usableBytes = 0; ///< capacity less the reserve
    std::vector<PlannedTitle> titles;
    qint64 totalUs = 0;
    qint64 estimatedBytes = 0;
    int videoKbps = DefaultVideoKbps; ///< of every converted title (the lowest rate when refused)
    bool lowered = false;             ///< below the usual rate so that the titles fit
    bool fits = true;
    QString refusal; ///< why the disc cannot be made (when it does not fit)
    QualityChoice qualityChoice = QualityChoice::Automatic;
    media::dvd::Quality quality = media::dvd::Quality::Fast; ///< what the conversions use (resolveQuality)
    int menuPages = 0;                                       ///< title pages and scene pages
    qint64 menuBytes = 0; ///< what the menu pages take; part of estimatedBytes

    /** The video rate title @p index (disc order) is converted at; 0 for a copied title. */
    int videoKbpsOf(int index) const;
};

/** Plans @p titles (disc order) onto @p disc, converted at @p quality, beside
 *  the menu pages of @p menus (none: the titles alone). */
Plan make(const std::vector<Title> &titles, Disc disc, QualityChoice quality = QualityChoice::Automatic,
          const std::optional<MenuLoad> &menus = std::nullopt);

/** Menu pages and their bytes for @p titles with @p menus. */
int menuPages(const std::vector<Title> &titles, const MenuLoad &menus);
qint64 menuBytes(int pages, double pageSeconds);

/** Bytes a converted title of @p durationUs takes at @p videoKbps with
 *  @p audioKbps of sound, packing included. */
qint64 convertedBytes(qint64 durationUs, int videoKbps, int audioKbps = AudioKbps);

/** The plan for a person: the disc, one line per title, the total against the disc. */
QStringList describe(const Plan &plan);
/** "Quality: best (two passes), because the video rate is lowered to fit": the plan's quality and why. */
QString describeQuality(const Plan &plan);

/** "4.56 GB": @p bytes in decimal gigabytes, two decimals. */
QString gigabytes(qint64 bytes);

/**
 * @brief Where the chapters of a title of @p durationUs start, in seconds:
 * 0 and every @p minutes after it while at least a second of the title is
 * left. @p minutes 0 (or less) gives the start alone.
 */
QList<qint64> chapterStarts(qint64 durationUs, int minutes);
/** The chapter list dvdauthor takes: "00:00:00.00,00:05:00.00,...". */
QString chapterList(qint64 durationUs, int minutes);
/** One chapter list per title of @p plan, in disc order. */
QStringList chapterLists(const Plan &plan, int minutes);

} // namespace DiscPlan
