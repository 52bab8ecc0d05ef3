#pragma once

#include <memory>

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>

#include "lumevora/menus/MenuGeometry.h"
#include "lumevora/menus/MenuPlan.h"
#include "lumevora/menus/MenuStyle.h"

/** @brief Where the menu steps report: the work log and the step counter. */
class MenuProgress
{
public:
    virtual ~MenuProgress() = default;
    /** Appends one line to the work log. */
    virtual void logLine(const QString &line) = 0;
    /** Advances the menu step counter by one. */
    virtual void step() = 0;
};

/**
 * @brief The menu steps of a build, in the order the authoring run calls
 * them: highlight masks, select masks, subpicture descriptions, the
 * authoring description, and the menu pictures with their videos.
 *
 * Each step writes its files, logs its message and advances the counter. A
 * step that cannot write its files returns false and leaves the reason in
 * error().
 */
class MenuBuilder
{
public:
    struct Input
    {
        QStringList thumbnails; ///< one per title, in disc order
        QStringList titles;     ///< under the thumbnails, one per title (missing or empty: none)
        QStringList ready;      ///< the DVD-ready list, one file per title
        QStringList chapters;   ///< chapter list per title (see MenuDocuments::DvdInput)
        /** Languages of the titles' sound streams (see MenuDocuments::DvdInput). */
        QStringList audioLanguages;
        /** Languages of the titles' subpicture streams and whether the first
         *  is shown (see MenuDocuments::DvdInput). */
        QStringList subtitleLanguages;
        bool showSubtitles = false;
        /** Per title, the 16 colours its carried DVD subtitles were made for; empty: none known. */
        QList<QList<QRgb>> subtitlePalettes;
        VideoStandard standard = VideoStandard::Ntsc;
        int aspectCode = 2; ///< 2 = 4:3, 3 = 16:9, 1 other
        MenuStyle style;
        QString workFolder; ///< gets spu<k>.xml, m<k>.mpg, dvd.xml ("/" at the end)
        QString maskFolder; ///< gets the masks ("/" at the end)
        QString dvdFolder;  ///< where dvdauthor writes the disc
        /** Per title with scene pages: one picture per chapter (see sceneFrameTimes()). */
        QList<QStringList> sceneThumbnails;
    };

    MenuBuilder(Input input, MenuProgress &progress);

    /** Empty when the input can be built; otherwise the message to show
     *  (no video, a DVD-ready list of another length, too many pages). */
    static QString checkInput(const Input &input);
    /** The menu pages of @p input's disc. */
    static MenuPlan::Plan planOf(const Input &input);
    /**
     * @brief Where the thumbnails of a title's chapters are taken, in
     * microseconds: a few seconds after each start, but never past the middle
     * of its chapter or the title's end (@p durationUs; 0 when unknown).
     */
    static QList<qint64> sceneFrameTimes(const QList<qint64> &chapterSeconds, qint64 durationUs);
    /** Every menu page: title pages, then scene pages. */
    int pages() const;
    const MenuPlan::Plan &plan() const { return m_plan; }

    bool writeHighlightMasks();
    bool writeSelectMasks();
    bool writeSubpictureDescriptions();
    bool writeDvdDescription();
    /** Page pictures and menu videos m<k>.mpg, one step per page. */
    bool writeMenuVideos();
    /** What every page's video shares (the background, the music): once,
     *  before writeMenuVideo(). */
    bool prepareMenuVideos();
    /**
     * @brief The picture and menu video of page @p index (0-based) alone,
     * without log or step. Several pages may be written at once from other
     * threads. Empty when written (@p note then gets the encoder's remark, if
     * any); otherwise why not.
     */
    QString writeMenuVideo(int index, QString *note = nullptr) const;

    QString error() const { return m_error; }
    const Input &input() const { return m_input; }

private:
    bool writeText(const QString &file, const QString &text);

    Input m_input;
    MenuPlan::Plan m_plan;
    MenuProgress &m_progress;
    QString m_error;
    QImage m_background;
    std::shared_ptr<const QByteArray> m_music;
};
