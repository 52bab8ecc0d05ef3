/*
 * Tests MenuBuilder's input check, the order in which its description steps report progress, the
 * files each step leaves behind, and its refusal to write the disc description for a short ready
 * list. RecordingProgress stores every progress call as one string, so a whole sequence can be
 * compared at once. input() builds matching thumbnail and ready lists for n videos with a given
 * page size; only names are made, no files.
 */
#include <gtest/gtest.h>

#include "QStringPrinter.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "lumevora/menus/MenuBuilder.h"
#include "lumevora/menus/MenuDocuments.h"

namespace {

// A progress sink that keeps each call in order. Log lines get a "log " prefix so they can be told
// apart from steps.
class RecordingProgress : public MenuProgress
{
public:
    void logLine(const QString &line) override { events << QStringLiteral("log ") + line; }
    void step() override { events << QStringLiteral("step"); }
    QStringList events;
};

// Thumbnails and ready files are numbered from 0 and always come out the same length; the standard
// and folders keep Input's defaults.
MenuBuilder::Input input(int videos, int perPage)
{
    MenuBuilder::Input in;
    for (int i = 0; i < videos; ++i) {
        in.thumbnails << QStringLiteral("/t/%1.bmp").arg(i);
        in.ready << QStringLiteral("/v/%1.mpg").arg(i);
    }
    in.style.perPage = perPage;
    return in;
}

// 99 titles pass at either page size and 100 are refused with the title message. 401 videos at 4
// per page need 101 pages, and 801 at 8 do too. No videos, or fewer ready files than thumbnails,
// are refused as well.
TEST(MenuBuilder, RefusesWhatCannotBecomeAMenu)
{
    // A DVD holds 99 titles: one more is refused before anything is made.
    EXPECT_TRUE(MenuBuilder::checkInput(input(99, 4)).isEmpty());
    EXPECT_TRUE(MenuBuilder::checkInput(input(99, 8)).isEmpty());
    for (int perPage : {4, 8}) {
        const QString titles = MenuBuilder::checkInput(input(100, perPage));
        EXPECT_TRUE(titles.startsWith(QStringLiteral("A DVD holds at most 99 titles")))
            << titles.toStdString();
    }
    const QString tooMany = MenuBuilder::checkInput(input(401, 4)); // 101 pages
    // 401 is also over the title limit, so the page wording is looked for anywhere in the message
    // rather than at its start.
    EXPECT_TRUE(tooMany.contains(QStringLiteral("at most 100 pages"))) << tooMany.toStdString();
    EXPECT_FALSE(MenuBuilder::checkInput(input(801, 8)).isEmpty());
    EXPECT_FALSE(MenuBuilder::checkInput(input(0, 4)).isEmpty());
    MenuBuilder::Input shortReady = input(3, 4);
    shortReady.ready.removeLast();
    EXPECT_FALSE(MenuBuilder::checkInput(shortReady).isEmpty());
}

// Five videos at four per page make two pages. Each step reports a step and then its log line, and
// it leaves one highlight and one select mask per page, one subpicture file per page and a single
// dvd.xml.
TEST(MenuBuilder, DescriptionStepsWriteTheirFilesInOrder)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    MenuBuilder::Input in = input(5, 4);
    in.workFolder = dir.path() + QStringLiteral("/work/");
    in.maskFolder = dir.path() + QStringLiteral("/temp/");
    in.dvdFolder = in.workFolder + QStringLiteral("dvd");
    ASSERT_TRUE(QDir().mkpath(in.workFolder) && QDir().mkpath(in.maskFolder));

    RecordingProgress progress;
    MenuBuilder builder(in, progress);
    EXPECT_EQ(builder.pages(), 2);
    ASSERT_TRUE(builder.writeHighlightMasks());
    ASSERT_TRUE(builder.writeSelectMasks());
    ASSERT_TRUE(builder.writeSubpictureDescriptions());
    ASSERT_TRUE(builder.writeDvdDescription());
    EXPECT_EQ(progress.events,
              (QStringList{QStringLiteral("step"), QStringLiteral("log Creating menu picture highlight"),
                           QStringLiteral("step"), QStringLiteral("log Creating menu picture select"),
                           QStringLiteral("step"), QStringLiteral("log Creating menu data"),
                           QStringLiteral("step"), QStringLiteral("log Creating dvd data.")}));
    // Only files are listed, so the dvd folder named in the description does not affect the
    // work-folder listing.
    EXPECT_EQ(QDir(in.maskFolder).entryList(QDir::Files, QDir::Name),
              (QStringList{QStringLiteral("menu1-highlight.png"), QStringLiteral("menu1-select.png"),
                           QStringLiteral("menu2-highlight.png"), QStringLiteral("menu2-select.png")}));
    EXPECT_EQ(
        QDir(in.workFolder).entryList(QDir::Files, QDir::Name),
        (QStringList{QStringLiteral("dvd.xml"), QStringLiteral("spu1.xml"), QStringLiteral("spu2.xml")}));

    QFile spu2(MenuDocuments::subpictureFile(in.workFolder, 2));
    ASSERT_TRUE(spu2.open(QIODevice::ReadOnly));
    // The builder writes exactly what MenuDocuments gives for page 2 of 5 videos at 4 per page.
    // This matches NTSC because input() never sets a standard.
    EXPECT_EQ(QString::fromUtf8(spu2.readAll()),
              MenuDocuments::subpictureXml(2, 5, 4, VideoStandard::Ntsc, in.maskFolder));
    QFile dvd(MenuDocuments::dvdXmlFile(in.workFolder));
    ASSERT_TRUE(dvd.open(QIODevice::ReadOnly));
    const QByteArray bytes = dvd.readAll();
    // The file ends with a CRLF after the closing tag, and its destination attribute carries the
    // dvd folder as given.
    EXPECT_TRUE(bytes.endsWith("</dvdauthor>\r\n"));
    EXPECT_TRUE(bytes.contains(QByteArray(QByteArray("<dvdauthor dest=\"") + in.dvdFolder.toUtf8() + "\">")));
}

// Three thumbnails but only two ready files: the call must fail, set an error and write no
// dvd.xml.
TEST(MenuBuilder, NoDvdDescriptionForAShortReadyList)
{
    QTemporaryDir dir;
    MenuBuilder::Input in = input(3, 4);
    in.ready.removeLast();
    in.workFolder = dir.path() + QLatin1Char('/');
    RecordingProgress progress;
    MenuBuilder builder(in, progress);
    EXPECT_FALSE(builder.writeDvdDescription());
    EXPECT_FALSE(builder.error().isEmpty());
    EXPECT_FALSE(QFile::exists(MenuDocuments::dvdXmlFile(in.workFolder)));
}

} // namespace
