/*
 * Tests reading and writing project files. A project file holds a line with the picture count, a
 * bar and the first frame, then a file line and an "effect|transition*interval!" line for each
 * picture, then an audio count with one file per track, then one caption line per picture. The
 * reader drops pictures that are missing or not pictures, together with their settings and
 * captions. On text it cannot read it fails and leaves the project untouched. File names are tried
 * as their raw bytes before being read as UTF-8, and the writer puts the same bytes back.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QImage>

#include <cstdio>
#include <QTemporaryDir>

#include "TestFiles.h"
#include "common/imaging/PictureInfo.h"
#include "pictavio/pictures/CaptionRecord.h"
#include "pictavio/project/ProjectReader.h"
#include "pictavio/project/ProjectWriter.h"
#include "pictavio/project/Slideshow.h"

namespace {
// Each test gets its own temporary folder with three pictures of different sizes and a 2.5 s WAV
// file.
class ProjectFile : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        a = TestFiles::picture(dir.filePath(QStringLiteral("a.png")), 64, 48);
        b = TestFiles::picture(dir.filePath(QStringLiteral("b b.jpg")), 30, 40);
        c = TestFiles::picture(dir.filePath(QStringLiteral("c.bmp")), 8, 8);
        music = TestFiles::wav(dir.filePath(QStringLiteral("music.wav")), 2.5);
    }

    // Parses into a fresh Slideshow and, when asked, hands back the reader's result too.
    Slideshow load(const QByteArray &text, ProjectReader::Result *result = nullptr)
    {
        Slideshow show;
        const ProjectReader::Result r = ProjectReader::parse(text, show);
        if (result)
            *result = r;
        return show;
    }

    QByteArray bytes(const QString &text) { return text.toUtf8(); }

    QTemporaryDir dir;
    QString a, b, c, music;
};
} // namespace

TEST_F(ProjectFile, RoundTripKeepsEverything)
{
    Slideshow show;
    show.firstFrame = c;
    global_font font;
    font.text = QStringLiteral("Grüße");
    show.pictures.append({a, QStringLiteral("64x48x24b"), QStringLiteral("118"), QStringLiteral("2"),
                          QStringLiteral("5"), CaptionRecord::format(font)});
    show.pictures.append(
        {b, QStringLiteral("30x40x24b"), QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0"), {}});
    // The second track names a file that does not exist, and the probe then gives it no length.
    show.audio = {AudioTrack::probe(music), AudioTrack::probe(dir.filePath(QStringLiteral("gone.mp3")))};
    // The 2.5 s file is reported as 2 whole seconds.
    EXPECT_EQ(show.audio.at(0).seconds, 2);
    EXPECT_FALSE(show.audio.at(1).seconds);

    const QString path = dir.filePath(QStringLiteral("show.psp"));
    ASSERT_EQ(ProjectWriter::write(show, path), QString());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray written = file.readAll();
    EXPECT_TRUE(written.startsWith(("2|" + c + "\r\n").toUtf8()));
    EXPECT_TRUE(written.contains("\r\n118|2*5!\r\n"));
    // One line for the count and first frame, two for each of the two pictures, one for the audio
    // count, two tracks and two captions: 10.
    EXPECT_EQ(written.count("\r\n"), 1 + 4 + 1 + 2 + 2);
    // Every line ends in CR LF, with no bare LF anywhere.
    EXPECT_EQ(written.count('\n'), written.count("\r\n"));

    Slideshow loaded;
    loaded.fileName = QStringLiteral("kept.psp");
    loaded.modified = true;
    const ProjectReader::Result result = ProjectReader::read(path, loaded);
    ASSERT_TRUE(result.ok) << result.error.toStdString();
    EXPECT_EQ(loaded.pictures, show.pictures);
    EXPECT_EQ(loaded.audio, show.audio);
    EXPECT_EQ(loaded.firstFrame, c);
    // Reading fills in the project contents but keeps the name the caller had already set.
    EXPECT_EQ(loaded.fileName, QStringLiteral("kept.psp")); // the caller remembers the name
}

TEST_F(ProjectFile, NoFirstFrameIsWrittenAsBarAlone)
{
    Slideshow show;
    for (const QString &p : {a, b, c, a, b})
        show.pictures.append(PictureList::Entry{p});
    // With no first frame the first line is the count and the bar with nothing after them.
    EXPECT_TRUE(ProjectWriter::text(show).startsWith(QStringLiteral("5|\r\n")));
    const Slideshow loaded = load(bytes(ProjectWriter::text(show)));
    EXPECT_EQ(loaded.firstFrame, QString());
    EXPECT_EQ(loaded.pictures.count(), 5);
}

TEST_F(ProjectFile, ReaderEdgeCases)
{
    const QString def = CaptionRecord::defaultRecord();
    struct Case
    {
        const char *name;
        QString text;
        QString firstFrame;
        QStringList files;
        QStringList settings; // "effect,transition,interval" per picture
        int audio;
        QStringList captionTexts;
    };
    const QString cap1 = CaptionRecord::withPictureName(QStringLiteral("one"), false);
    const QString cap2 = CaptionRecord::withPictureName(QStringLiteral("two"), false);
    const QString cap3 = CaptionRecord::withPictureName(QStringLiteral("three"), false);
    // A settings line with only the effect keeps transition and interval at 3, and a count line
    // without a bar is accepted. A missing or non-picture file takes its own settings and caption
    // with it, so later captions stay with their pictures. A count larger than the lines present
    // reads only what is there, an audio count that is not a number is used up as that line, and a
    // negative count loads nothing.
    const Case cases[] = {
        {"settings line with only the effect",
         QStringLiteral("1|\n%1\n7\n0\n").arg(a),
         {},
         {a},
         {"7,3,3"},
         0,
         {""}},
        {"first line without bar",
         QStringLiteral("1\r\n%1\r\n1|2*3!\r\n").arg(a),
         {},
         {a},
         {"1,2,3"},
         0,
         {""}},
        {"ends after the pictures",
         QStringLiteral("2|\r\n%1\r\n5|1*1!\r\n%2\r\n6|2*2!\r\n").arg(a, b),
         {},
         {a, b},
         {"5,1,1", "6,2,2"},
         0,
         {"", ""}},
        {"first frame trimmed",
         QStringLiteral("1|  %1 \t\r\n%2\r\n0|3*3!\r\n1\r\n%3\r\n%4\r\n").arg(c, a, music, cap1),
         c,
         {a},
         {"0,3,3"},
         1,
         {"one"}},
        {"missing picture drops its settings and caption",
         QStringLiteral("3|\n%1\n1|1*1!\n/nowhere/x.png\n2|2*2!\n%2\n3|3*3!\n1\n%3\n%4\n%5\n%6\n")
             .arg(a, b, music, cap1, cap2, cap3),
         {},
         {a, b},
         {"1,1,1", "3,3,3"},
         1,
         {"one", "three"}},
        {"a file that is no picture is dropped",
         QStringLiteral("2|\n%1\n1|1*1!\n%2\n2|2*2!\n0\n%3\n%4\n").arg(music, b, cap1, cap2),
         {},
         {b},
         {"2,2,2"},
         0,
         {"two"}},
        {"blank caption line gives the default",
         QStringLiteral("2|\n%1\n0|3*3!\n%2\n0|3*3!\n0\n   \n%3\n").arg(a, b, cap2),
         {},
         {a, b},
         {"0,3,3", "0,3,3"},
         0,
         {"", "two"}},
        {"audio count that is no number ends the section",
         QStringLiteral("1|\n%1\n0|3*3!\nmany\n%2\n").arg(a, cap1),
         {},
         {a},
         {"0,3,3"},
         0,
         {"one"}},
        {"huge count on a short file",
         QStringLiteral("2000000000|\n%1\n0|1*2!\n").arg(a),
         {},
         {a},
         {"0,1,2"},
         0,
         {""}},
        {"audio count past the end adds no phantom tracks",
         QStringLiteral("1|\n%1\n0|3*3!\n5\n%2\n").arg(a, music),
         {},
         {a},
         {"0,3,3"},
         1,
         {""}},
        {"separators out of order keep the text as read",
         QStringLiteral("1|\n%1\n!9*8|\n").arg(a),
         {},
         {a},
         {"!9*8,,"},
         0,
         {""}},
        {"negative count loads nothing", QStringLiteral("-3|\n%1\n").arg(a), {}, {}, {}, 0, {}},
    };
    for (const Case &k : cases) {
        ProjectReader::Result result;
        const Slideshow show = load(bytes(k.text), &result);
        SCOPED_TRACE(k.name);
        // Each of these texts must still load successfully.
        ASSERT_TRUE(result.ok) << result.error.toStdString();
        EXPECT_EQ(show.firstFrame, k.firstFrame);
        EXPECT_EQ(show.pictures.files(), k.files);
        ASSERT_EQ(show.pictures.count(), k.settings.size());
        for (int i = 0; i < show.pictures.count(); ++i) {
            const QStringList s = k.settings.at(i).split(QLatin1Char(','));
            EXPECT_EQ(show.pictures.effects().at(i), s.at(0));
            EXPECT_EQ(show.pictures.transitions().at(i), s.at(1));
            EXPECT_EQ(show.pictures.intervals().at(i), s.at(2));
            const QString caption = show.pictures.captions().at(i);
            if (k.captionTexts.at(i).isEmpty())
                EXPECT_EQ(caption, def);
            else
                EXPECT_EQ(CaptionRecord::parse(caption)->text, k.captionTexts.at(i));
        }
        EXPECT_EQ(show.audio.size(), k.audio);
        // Each picture carries its own size text, not a neighbour's.
        for (int i = 0; i < show.pictures.count(); ++i)
            EXPECT_EQ(show.pictures.infos().value(i),
                      PictureList::infoText(PictureFile::readInfo(show.pictures.files().at(i))));
    }
}

TEST_F(ProjectFile, EachLineIsDecodedOnItsOwn)
{
    // A UTF-8 picture name next to a caption written in a single-byte code
    // page: the odd caption must not turn the name into Latin-1 mojibake.
    const QString cafe = TestFiles::picture(dir.filePath(QStringLiteral("café.jpg")), 20, 10);
    global_font font;
    font.text = QStringLiteral("Grüße");
    const QByteArray latin1Caption = CaptionRecord::format(font).toLatin1();
    ASSERT_FALSE(latin1Caption.isEmpty());
    struct Case
    {
        const char *name;
        QByteArray ending;
    };
    // All three line endings must split the text into the same lines.
    for (const Case &k : {Case{"CR LF", "\r\n"}, Case{"LF", "\n"}, Case{"CR", "\r"}}) {
        SCOPED_TRACE(k.name);
        const QByteArray text = "2|" + k.ending + cafe.toUtf8() + k.ending + "0|1*2!" + k.ending +
                                a.toUtf8() + k.ending + "0|3*4!" + k.ending + "1" + k.ending +
                                music.toUtf8() + k.ending + latin1Caption + k.ending + "\xff" + k.ending;
        ProjectReader::Result result;
        const Slideshow show = load(text, &result);
        ASSERT_TRUE(result.ok) << result.error.toStdString();
        // No picture or track is counted as dropped, so the café name was read as UTF-8 and found.
        EXPECT_EQ(result.dropped, 0);
        EXPECT_EQ(show.pictures.files(), (QStringList{cafe, a}));
        ASSERT_EQ(show.audio.size(), 1);
        EXPECT_EQ(show.audio.at(0).fileName, music);
        ASSERT_EQ(show.pictures.count(), 2);
        EXPECT_EQ(CaptionRecord::parse(show.pictures.captions().at(0))->text, QStringLiteral("Grüße"));
        // Picture one's settings line "0|3*4!" gives transition 3, which shows the second picture
        // kept its own line.
        EXPECT_EQ(show.pictures.transitions(), (QStringList{"1", "3"}));
    }
}

TEST_F(ProjectFile, NamesThatAreNotUtf8OpenTheFileWithThoseBytes)
{
    // On disk: "caf\xE9.png" (8x8, single-byte name) and its UTF-8 twin "café.png" (20x10).
    const QByteArray folder = QFile::encodeName(dir.path());
    const QByteArray raw = folder + "/caf\xE9.png";
    const QByteArray rawMusic = folder + "/m\xFAsica.wav";
    ASSERT_EQ(::rename(QFile::encodeName(TestFiles::picture(dir.filePath("x.png"), 8, 8)).constData(),
                       raw.constData()),
              0);
    ASSERT_EQ(::rename(QFile::encodeName(TestFiles::wav(dir.filePath("x.wav"), 1.0)).constData(),
                       rawMusic.constData()),
              0);
    const QString twin = TestFiles::picture(dir.filePath(QStringLiteral("café.png")), 20, 10);

    // The raw name is both the first frame and picture one, picture two has a UTF-8 name, and one
    // raw-named track follows. The two caption lines are empty.
    const QByteArray text = "2|" + raw + "\r\n" + raw + "\r\n0|1*2!\r\n" + a.toUtf8() +
                            "\r\n0|1*1!\r\n1\r\n" + rawMusic + "\r\n\r\n\r\n";
    ProjectReader::Result result;
    const Slideshow show = load(text, &result);
    ASSERT_TRUE(result.ok) << result.error.toStdString();
    EXPECT_EQ(result.dropped, 0);
    ASSERT_EQ(show.pictures.count(), 2);
    // Picture one is the 8x8 raw-named file and not its 20x10 UTF-8 twin, which also exists.
    EXPECT_NE(show.pictures.files().at(0), twin);
    EXPECT_TRUE(show.pictures.infos().at(0).startsWith(QStringLiteral("8x8")))
        << show.pictures.infos().at(0).toStdString();
    EXPECT_EQ(QImage(show.pictures.files().at(0)).size(), QSize(8, 8));
    EXPECT_EQ(QImage(show.firstFrame).size(), QSize(8, 8));
    ASSERT_EQ(show.audio.size(), 1);
    EXPECT_EQ(show.audio.at(0).seconds, 1);

    // Saved again, the names are the same bytes.
    const QString path = dir.filePath(QStringLiteral("again.psp"));
    ASSERT_EQ(ProjectWriter::write(show, path), QString());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray written = file.readAll();
    EXPECT_TRUE(written.startsWith(QByteArray("2|" + raw + "\r\n" + raw + "\r\n")))
        << written.left(120).toStdString();
    EXPECT_TRUE(written.contains(QByteArray("\r\n" + rawMusic + "\r\n")));

    // A single-byte name with no such file on disk still means its UTF-8 twin, as older projects did.
    const QByteArray onlyTwin = "1|\r\n" + folder + "/caf\xE9.png.gone\r\n0|1*1!\r\n";
    // Neither the raw name nor its twin exists, so the picture is dropped.
    EXPECT_EQ(load(onlyTwin).pictures.count(), 0);
    const QString twinJpg = TestFiles::picture(dir.filePath(QStringLiteral("café.jpg")), 20, 10);
    // With no file under the raw bytes, "\xE9" is read as Latin-1 é and the UTF-8 twin is loaded.
    const Slideshow fallback = load(QByteArray("1|\r\n" + folder + "/caf\xE9.jpg\r\n0|1*1!\r\n"));
    EXPECT_EQ(fallback.pictures.files(), QStringList{twinJpg});
}

TEST_F(ProjectFile, FailedLoadLeavesTheProjectUnchanged)
{
    Slideshow before;
    before.firstFrame = c;
    before.pictures.append(PictureList::Entry{a, QStringLiteral("64x48x24b")});
    before.audio = {AudioTrack::probe(music)};

    // A count that is not a number, a count with trailing letters, an empty first line and an
    // empty text all fail.
    for (const char *text : {"five|x\r\n", "\r\n", "", "12abc\r\n"}) {
        Slideshow show = before;
        const ProjectReader::Result result = ProjectReader::parse(QByteArray(text), show);
        EXPECT_FALSE(result.ok) << text;
        EXPECT_FALSE(result.error.isEmpty());
        EXPECT_EQ(show, before) << text;
    }
    Slideshow show = before;
    const ProjectReader::Result missing = ProjectReader::read(dir.filePath(QStringLiteral("none.psp")), show);
    EXPECT_FALSE(missing.ok);
    // The error from a file that will not open names that file.
    EXPECT_TRUE(missing.error.contains(QStringLiteral("none.psp")));
    EXPECT_EQ(show, before);
}

TEST_F(ProjectFile, LargePictureCheckVisitsEveryLoadedPicture)
{
    QList<int> visited;
    Slideshow show;
    const QString text = QStringLiteral("3|\n%1\n0|3*3!\n/gone.png\n0|3*3!\n%2\n0|3*3!\n").arg(a, b);
    // The check is called once for each picture kept, with its index among the kept pictures and
    // their count. The missing "/gone.png" is left out, so the calls are 0 and 1 with count 2.
    ProjectReader::parse(bytes(text), show, [&](int position, int count) {
        EXPECT_EQ(count, 2);
        visited.append(position);
    });
    EXPECT_EQ(visited, (QList<int>{0, 1}));
    EXPECT_EQ(show.pictures.count(), 2);
}

// Pan and zoom rides on the settings line after the "!", where readers
// without it stop: files without it are written back byte for byte.
TEST_F(ProjectFile, PanAndZoomFollowsTheTimesAndOlderFilesStayAsTheyWere)
{
    // An older project: no motion after the "!", captions in the default record, and one track.
    const QString cap = CaptionRecord::defaultRecord();
    const QByteArray older = QStringLiteral("2|\r\n%1\r\n118|2*5!\r\n%2\r\n0|3*3!\r\n1\r\n%3\r\n%4\r\n%4\r\n")
                                 .arg(a, b, music, cap)
                                 .toUtf8();
    const Slideshow plain = load(older);
    ASSERT_EQ(plain.pictures.count(), 2);
    EXPECT_EQ(plain.pictures.motions(), QStringList({QString(), QString()}));
    // With no motion, the writer gives back the very same bytes it read.
    EXPECT_EQ(ProjectWriter::bytes(plain), older);

    Slideshow moving = plain;
    moving.pictures.setMotion(0, QStringLiteral("auto"));
    moving.pictures.setMotion(1, QStringLiteral("0,0,30,24>7.5,6,15,12"));
    moving.pictures.move(1, 0); // the motion travels with its picture
    // The move swaps the pictures, so the line with the explicit motion comes first.
    const QByteArray written = ProjectWriter::bytes(moving);
    // The motion text follows the "!" on the same settings line.
    EXPECT_TRUE(written.contains("\r\n0|3*3!0,0,30,24>7.5,6,15,12\r\n"));
    EXPECT_TRUE(written.contains("\r\n118|2*5!auto\r\n"));
    const Slideshow loaded = load(written);
    EXPECT_EQ(loaded.pictures, moving.pictures);
    EXPECT_EQ(loaded.pictures.transitions(), QStringList({QStringLiteral("3"), QStringLiteral("2")}));
    EXPECT_EQ(loaded.pictures.intervals(), QStringList({QStringLiteral("3"), QStringLiteral("5")}));
}
