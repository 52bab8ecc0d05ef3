/*
 * Builds a DVD's menus from the chosen videos. The constructor replaces an invalid per-page count
 * with 4 and plans the menu pages once, and each write step uses that plan. The steps write
 * highlight and select masks, one subpicture XML per page, the dvd.xml description with its
 * palette files, and one encoded menu video per page; each step logs a line and advances the
 * progress. A failing step returns false and leaves the reason in m_error. writeMenuVideo needs
 * the music and background that prepareMenuVideos loads, and writeMenuVideos calls
 * prepareMenuVideos first.
 */
#include "lumevora/menus/MenuBuilder.h"

#include <QFile>
#include <QSaveFile>

#include "common/platform/DiskSpace.h"
#include "lumevora/menus/MenuDocuments.h"
#include "lumevora/menus/MenuMasks.h"
#include "lumevora/menus/MenuPages.h"
#include "lumevora/menus/MenuText.h"
#include "lumevora/menus/MenuVideo.h"

MenuBuilder::MenuBuilder(Input input, MenuProgress &progress)
    : m_input(std::move(input)), m_progress(progress)
{
    if (!MenuGeometry::isValidPerPage(m_input.style.perPage))
        m_input.style.perPage = 4;
    m_plan = planOf(m_input);
}

MenuPlan::Plan MenuBuilder::planOf(const Input &input)
{
    return MenuPlan::make(int(input.thumbnails.size()), input.style.perPage, input.chapters,
                          input.style.playAll, input.style.sceneMenus);
}

// Picks one frame time per chapter, in microseconds: SceneFrameSeconds into the chapter, or its
// midpoint if the chapter is shorter than twice that. The last chapter ends at durationUs; a
// chapter whose end is not after its start counts as twice SceneFrameSeconds long, so it gets
// start plus SceneFrameSeconds. A 4 s chapter gets its 2 s midpoint whenever SceneFrameSeconds
// exceeds 2.
QList<qint64> MenuBuilder::sceneFrameTimes(const QList<qint64> &chapterSeconds, qint64 durationUs)
{
    QList<qint64> times;
    for (int c = 0; c < chapterSeconds.size(); ++c) {
        const qint64 start = chapterSeconds.at(c) * 1000000;
        qint64 end = c + 1 < chapterSeconds.size() ? chapterSeconds.at(c + 1) * 1000000 : durationUs;
        if (end <= start)
            end = start + 2 * qint64(MenuPlan::SceneFrameSeconds) * 1000000;
        times << start + qMin<qint64>(qint64(MenuPlan::SceneFrameSeconds) * 1000000, (end - start) / 2);
    }
    return times;
}

// Returns an empty string when the input can be built, else the first problem found. An invalid
// per-page count is judged as 4, matching the constructor; %2 in the message is MaxPages times
// that count.
QString MenuBuilder::checkInput(const Input &input)
{
    const int videos = int(input.thumbnails.size());
    if (videos == 0)
        return QStringLiteral("You have to add at least one video file.");
    if (input.ready.size() != input.thumbnails.size())
        return QStringLiteral("Not every video is ready for the DVD; the menus were not made.");
    const int per = MenuGeometry::isValidPerPage(input.style.perPage) ? input.style.perPage : 4;
    if (MenuGeometry::pageCount(videos, per) > MenuGeometry::MaxPages)
        return QStringLiteral(
                   "Too many videos: a DVD menu holds at most %1 pages (%2 videos at %3 per page).")
            .arg(MenuGeometry::MaxPages)
            .arg(MenuGeometry::MaxPages * per)
            .arg(per);
    return MenuGeometry::checkTitleCount(videos);
}

int MenuBuilder::pages() const
{
    return int(m_plan.pages.size());
}

bool MenuBuilder::writeHighlightMasks()
{
    m_progress.step();
    m_progress.logLine(QStringLiteral("Creating menu picture highlight"));
    // Highlight and select masks differ only in the Kind passed.
    return MenuMasks::write(m_input.maskFolder, m_plan, m_input.style, m_input.standard,
                            MenuMasks::Kind::Highlight, &m_error);
}

bool MenuBuilder::writeSelectMasks()
{
    m_progress.step();
    m_progress.logLine(QStringLiteral("Creating menu picture select"));
    return MenuMasks::write(m_input.maskFolder, m_plan, m_input.style, m_input.standard,
                            MenuMasks::Kind::Select, &m_error);
}

bool MenuBuilder::writeSubpictureDescriptions()
{
    m_progress.step();
    m_progress.logLine(QStringLiteral("Creating menu data"));
    // One subpicture file per planned page, named by the page's menu; the first write error stops
    // the loop and keeps earlier files.
    for (const MenuPlan::Page &page : m_plan.pages) {
        const QString text = MenuDocuments::subpictureXml(
            m_plan, page, m_input.standard, MenuMasks::textButtonRect(page, m_input.style, m_input.standard),
            m_input.maskFolder);
        if (!writeText(MenuDocuments::subpictureFile(m_input.workFolder, page.menu), text))
            return false;
    }
    return true;
}

bool MenuBuilder::writeDvdDescription()
{
    m_progress.step();
    m_progress.logLine(QStringLiteral("Creating dvd data."));
    if (m_input.ready.size() != m_input.thumbnails.size()) {
        // A partial description would give titles that do not match the menu.
        m_error = QStringLiteral("Not every video is ready for the DVD; dvd.xml was not written.");
        return false;
    }
    MenuDocuments::DvdInput dvd;
    dvd.destination = m_input.dvdFolder;
    dvd.workFolder = m_input.workFolder;
    dvd.ready = m_input.ready;
    dvd.chapters = m_input.chapters;
    dvd.perPage = m_input.style.perPage;
    dvd.standard = m_input.standard;
    dvd.aspectCode = m_input.aspectCode;
    dvd.audioLanguages = m_input.audioLanguages;
    dvd.subtitleLanguages = m_input.subtitleLanguages;
    dvd.showSubtitles = m_input.showSubtitles;
    // Palettes stay aligned with titles: a title without colours gets an empty path, and files are
    // numbered from 1, so title index 0 writes palette 1.
    for (int t = 0; t < m_input.subtitlePalettes.size(); ++t) {
        const QList<QRgb> &colours = m_input.subtitlePalettes.at(t);
        if (colours.isEmpty()) {
            dvd.palettes << QString();
            continue;
        }
        const QString file = MenuDocuments::paletteFile(m_input.workFolder, t + 1);
        if (!writeText(file, MenuDocuments::paletteText(colours)))
            return false;
        dvd.palettes << file;
    }
    dvd.playAll = m_input.style.playAll;
    dvd.sceneMenus = m_input.style.sceneMenus;
    // Menus loop only when there is background music.
    dvd.loopMenus = !m_input.style.music.isEmpty();
    return writeText(MenuDocuments::dvdXmlFile(m_input.workFolder), MenuDocuments::dvdXml(dvd));
}

bool MenuBuilder::writeMenuVideos()
{
    m_progress.logLine(QStringLiteral("Creating menu picture"));
    if (!prepareMenuVideos())
        return false;
    for (int i = 0; i < pages(); ++i) {
        m_progress.logLine(QStringLiteral("Creating menu mpeg ") +
                           MenuDocuments::menuVideoFile(m_input.workFolder, m_plan.pages.at(i).menu));
        m_progress.step();
        QString note;
        // Assigned on every page, so success leaves m_error empty; an encoder note is logged
        // without failing.
        m_error = writeMenuVideo(i, &note);
        if (!m_error.isEmpty())
            return false;
        if (!note.isEmpty())
            m_progress.logLine(note);
    }
    return true;
}

bool MenuBuilder::prepareMenuVideos()
{
    // Cleared first, so a style without music never keeps earlier samples; an empty load result
    // fails with m_error set by loadMusic.
    m_music.reset();
    if (!m_input.style.music.isEmpty()) {
        QByteArray samples = MenuVideo::loadMusic(m_input.style.music, &m_error);
        if (samples.isEmpty())
            return false;
        m_music = std::make_shared<const QByteArray>(std::move(samples));
    }
    // Resampled once: every page has the same background.
    m_background = MenuPages::backgroundPicture(m_input.style, m_input.standard);
    return true;
}

QString MenuBuilder::writeMenuVideo(int index, QString *note) const
{
    const MenuPlan::Page &page = m_plan.pages.at(index);
    MenuPages::PageContent content;
    content.previous = page.hasPrevious();
    content.next = page.hasNext();
    if (page.kind == MenuPlan::Kind::Titles) {
        content = MenuPages::titlePageContent(page, m_input.thumbnails, m_input.titles);
    } else {
        // Scene pages list one title's chapters: page.title is 1-based, and page.first and
        // page.count select the chapters. Missing scene thumbnails leave the list empty, and
        // captions stop at the last known chapter start.
        const int t = page.title - 1;
        if (t < m_input.sceneThumbnails.size())
            content.thumbnails = m_input.sceneThumbnails.at(t).mid(page.first, page.count);
        const QList<qint64> &starts = m_plan.chapters.at(t);
        for (int c = page.first; c < page.first + page.count && c < starts.size(); ++c)
            content.captions << MenuPlan::startText(starts.at(c));
        content.textButton = MenuText::backText();
    }
    MenuVideo::Request request;
    request.page = MenuPages::pagePicture(m_background, content, m_input.style, m_input.standard,
                                          m_input.aspectCode == 3);
    request.output = MenuDocuments::menuVideoFile(m_input.workFolder, page.menu);
    request.standard = m_input.standard;
    request.aspectCode = m_input.aspectCode;
    request.style = m_input.style;
    request.music = m_music;
    request.stillGops = MenuVideo::DiscStillGops;
    // The old output is removed first, so a failed encode leaves no earlier video behind under
    // this name.
    QFile::remove(request.output);
    QString error;
    if (!MenuVideo::encode(request, &error))
        return QStringLiteral("The menu video ") + request.output + QStringLiteral(" was not made: ") + error;
    // After a successful encode, any error text from the encoder is passed back only as a note.
    if (note)
        *note = error;
    return QString();
}

bool MenuBuilder::writeText(const QString &file, const QString &text)
{
    // QSaveFile replaces the file only on commit, so a failed write keeps the previous file; the
    // message adds DiskSpace's reading of the error.
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly) || out.write(text.toUtf8()) < 0 || !out.commit()) {
        m_error = QStringLiteral("Cannot write ") + file + QStringLiteral(": ") +
                  DiskSpace::writeErrorText(file, out.errorString());
        return false;
    }
    return true;
}
