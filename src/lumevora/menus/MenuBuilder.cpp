#include "lumevora/menus/MenuBuilder.h"

#include <QFile>
#include <QSaveFile>

#include "common/platform/DiskSpace.h"
#include "lumevora/menus/MenuDocuments.h"
#include "lumevora/menus/MenuMasks.h"
#include "lumevora/menus/MenuPages.h"
#include "lumevora/menus/MenuVideo.h"

MenuBuilder::MenuBuilder(Input input, MenuProgress &progress)
    : m_input(std::move(input)), m_progress(progress)
{
    if (!MenuGeometry::isValidPerPage(m_input.style.perPage))
        m_input.style.perPage = 4;
}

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
    return MenuGeometry::pageCount(int(m_input.thumbnails.size()), m_input.style.perPage);
}

bool MenuBuilder::writeHighlightMasks()
{
    m_progress.step();
    m_progress.logLine(QStringLiteral("Creating menu picture highlight"));
    return MenuMasks::write(m_input.maskFolder, int(m_input.thumbnails.size()), m_input.style.perPage,
                            m_input.standard, MenuMasks::Kind::Highlight, &m_error);
}

bool MenuBuilder::writeSelectMasks()
{
    m_progress.step();
    m_progress.logLine(QStringLiteral("Creating menu picture select"));
    return MenuMasks::write(m_input.maskFolder, int(m_input.thumbnails.size()), m_input.style.perPage,
                            m_input.standard, MenuMasks::Kind::Select, &m_error);
}

bool MenuBuilder::writeSubpictureDescriptions()
{
    m_progress.step();
    m_progress.logLine(QStringLiteral("Creating menu data"));
    const int videos = int(m_input.thumbnails.size());
    for (int k = 1; k <= pages(); ++k) {
        const QString text = MenuDocuments::subpictureXml(k, videos, m_input.style.perPage, m_input.standard,
                                                          m_input.maskFolder);
        if (!writeText(MenuDocuments::subpictureFile(m_input.workFolder, k), text))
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
    return writeText(MenuDocuments::dvdXmlFile(m_input.workFolder), MenuDocuments::dvdXml(dvd));
}

bool MenuBuilder::writeMenuVideos()
{
    m_progress.logLine(QStringLiteral("Creating menu picture"));
    for (int k = 1; k <= pages(); ++k) {
        MenuVideo::Request request;
        request.page = MenuPages::pagePicture(k, m_input.thumbnails, m_input.style, m_input.standard,
                                              m_input.aspectCode == 3);
        request.output = MenuDocuments::menuVideoFile(m_input.workFolder, k);
        request.standard = m_input.standard;
        request.aspectCode = m_input.aspectCode;
        request.style = m_input.style;
        m_progress.logLine(QStringLiteral("Creating menu mpeg ") + request.output);
        m_progress.step();
        QFile::remove(request.output);
        QString error;
        if (!MenuVideo::encode(request, &error)) {
            m_error = QStringLiteral("The menu video ") + request.output + QStringLiteral(" was not made: ") +
                      error;
            return false;
        }
        if (!error.isEmpty())
            m_progress.logLine(error);
    }
    return true;
}

bool MenuBuilder::writeText(const QString &file, const QString &text)
{
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly) || out.write(text.toUtf8()) < 0 || !out.commit()) {
        m_error = QStringLiteral("Cannot write ") + file + QStringLiteral(": ") +
                  DiskSpace::writeErrorText(file, out.errorString());
        return false;
    }
    return true;
}
