/*
 * Drives the render dialogs and the preview window through their named child widgets, checking
 * what each accepts, refuses and stores in ConversionSettings. The WindowTest fixture supplies a
 * temporary folder (m_dir), picture files (makePictures) and m_dialogs, which collects the
 * messages the dialogs show and queues answers for their file dialogs. The preview tests build a
 * two-picture show in PreviewTest::SetUp and replace TForm4's playTrack and stopTrack with lambdas
 * that record calls. They act on the running exec loop through single-shot timers, so their checks
 * rest on wall-clock timings.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QElapsedTimer>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>
#include <QPainter>
#include <QProcess>
#include <QProgressBar>
#include <QTimer>

#include "WindowFixture.h"
#include "pictavio/pictures/CaptionRecord.h"
#include "pictavio/project/Slideshow.h"
#include "pictavio/render/ConversionJob.h"
#include "pictavio/render/ui/TForm4.h"
#include "pictavio/render/ui/TForm5.h"
#include "pictavio/render/ui/TcolordepthForm.h"
#include "pictavio/render/ui/Tfirstframeform.h"
#include "pictavio/render/ui/Toption_form.h"
#include "pictavio/render/ui/TprocessForm.h"
#include "pictavio/render/ui/PreviewTransition.h"
#include "pictavio/transitions/TransitionShow.h"

namespace {

// Looks a child up by object name; a missing one records a failed expectation naming it and still
// returns nullptr.
template <typename T> T *child(QWidget *w, const char *name)
{
    T *found = w->findChild<T *>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
}

TEST_F(WindowTest, ConversionDialogChecksTheOutputName)
{
    // The expected refusal text for any name without an .mpg or .mpeg extension.
    const QString extension = QStringLiteral("You have to type the .mpeg extension after the file name that "
                                             "you want to save after the conversion. "
                                             "Such as abc.mpg or abc.mpeg");
    struct Case
    {
        QString name;
        QString message; // empty: accepted
    };
    // Extension matching ignores case and a leading blank stays part of the name. A trailing
    // blank, another extension or a path with another extension is refused, and a name with no dot
    // or an empty name gets the general error.
    const Case cases[] = {
        {"show.MPEG", ""},
        {" show.mpg", ""}, // blanks are part of a name
        {"show.mpg ", extension},
        {"show.mp2", extension},
        {"show/a.b", extension},
        {"abc", "Output file name error."},
        {"", "Output file name error."},
    };
    for (const Case &c : cases) {
        // Clears the previous case's messages so each case sees only its own.
        m_dialogs->calls.clear();
        // Accepted names go to the temporary folder.
        ConversionSettings current;
        current.outputFile = c.message.isEmpty() ? m_dir.filePath(c.name) : c.name;
        Toption_form dialog(current);
        // accept() runs the name check directly, without a button click.
        dialog.accept();
        SCOPED_TRACE(c.name.toStdString());
        if (c.message.isEmpty()) {
            EXPECT_EQ(dialog.result(), int(QDialog::Accepted));
            EXPECT_TRUE(m_dialogs->messages().isEmpty());
            // On acceptance the settings carry the name exactly as entered, including a leading
            // blank.
            EXPECT_EQ(dialog.settings().outputFile, m_dir.filePath(c.name));
        } else {
            EXPECT_EQ(dialog.result(), int(QDialog::Rejected));
            EXPECT_EQ(m_dialogs->messages(), QStringList{c.message});
        }
    }
}

// Choosing an MP4 kind proposes an ".mp4" name, and an MPEG kind ".mpg":
// the name is not refused afterwards for the extension the other kind had.
TEST_F(WindowTest, ConversionDialogNameFollowsTheKind)
{
    struct Case
    {
        QString name;
        int kind;
        QString proposed;
    };
    // Only the last extension changes, so my.trip.mp4 becomes my.trip.mpg; an unknown extension
    // such as .txt is left alone, and a name that already suits the kind stays.
    const Case cases[] = {
        {"show.mpg", 7, "show.mp4"},       {"show.MPEG", 8, "show.mp4"},  {"show.mp4", 4, "show.mpg"},
        {"my.trip.mp4", 3, "my.trip.mpg"}, {"notes.txt", 7, "notes.txt"}, {"show.mp4", 8, "show.mp4"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        ConversionSettings current;
        // The dialog starts on a kind of the other family (4 for an MP4 case, 7 otherwise), so
        // checking the case's radio button is a real switch.
        current.kind = ConversionSettings::isMp4(c.kind) ? 4 : 7;
        current.outputFile = m_dir.filePath(c.name);
        Toption_form dialog(current);
        // Radio buttons are named RadioButton followed by the kind number.
        child<QRadioButton>(&dialog, QStringLiteral("RadioButton%1").arg(c.kind).toLatin1().constData())
            ->setChecked(true);
        EXPECT_EQ(child<QLineEdit>(&dialog, "Edit1")->text(), m_dir.filePath(c.proposed));
    }
}

TEST_F(WindowTest, ConversionDialogRefusesTheShowsOwnFiles)
{
    // A project saved as album.mpg and music called album.mp2: neither may be written over.
    const QStringList pictures = makePictures(1);
    Slideshow show;
    show.pictures.append(PictureList::Entry{pictures.first(), {}, "0", "1", "1", {}});
    show.fileName = m_dir.filePath(QStringLiteral("album.mpg"));
    const QString music = m_dir.filePath(QStringLiteral("album.mp2"));
    // Both files get content so the test can confirm afterwards that neither was overwritten or
    // removed.
    for (const QString &file : {show.fileName, music}) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("keep me");
    }
    show.audio = {AudioTrack{music, 0}};
    struct Case
    {
        QString output;
        bool separate;
        QString named;
    };
    // The first case uses the project file itself as output. The second writes separate streams
    // under a new video name, and the refusal is expected to name the music file album.mp2.
    const Case cases[] = {
        {show.fileName, false, QStringLiteral("album.mpg")},
        {m_dir.filePath(QStringLiteral("album.final.mpg")), true, QStringLiteral("album.mp2")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.output.toStdString());
        m_dialogs->calls.clear();
        ConversionSettings current;
        current.kind = 4;
        current.outputFile = c.output;
        current.separateStreams = c.separate;
        Toption_form dialog(current);
        // Routes the dialog's output check to ConversionJob::checkShow, which compares the chosen
        // output with the show's own files.
        dialog.outputCheck = [&show](const ConversionSettings &s) {
            return ConversionJob::checkShow(show, s);
        };
        dialog.accept();
        // A refusal leaves the dialog unaccepted, with exactly one message naming the clashing
        // file.
        EXPECT_NE(dialog.result(), int(QDialog::Accepted));
        ASSERT_EQ(m_dialogs->messages().size(), 1);
        EXPECT_TRUE(m_dialogs->messages().first().contains(c.named))
            << m_dialogs->messages().first().toStdString();
        EXPECT_TRUE(QFile::exists(show.fileName));
        EXPECT_TRUE(QFile::exists(music));
    }
}

TEST_F(WindowTest, ConversionDialogTakesItsControlsAndDeletesAnOldOutput)
{
    // A stale output file that accepting the dialog should delete.
    const QString output = m_dir.filePath(QStringLiteral("old.mpg"));
    QFile old(output);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old");
    old.close();

    ConversionSettings current;
    current.kind = 4;
    current.outputFile = output;
    Toption_form dialog(current);
    auto *dvdGroup = child<QGroupBox>(&dialog, "GroupBox1");
    auto *separate = child<QCheckBox>(&dialog, "CheckBox3");
    // Kind 4 shows as RadioButton4, with the DVD group enabled.
    EXPECT_TRUE(child<QRadioButton>(&dialog, "RadioButton4")->isChecked());
    EXPECT_TRUE(dvdGroup->isEnabled());

    // Only the DVD kinds offer separate streams and the DVD bit rates.
    const struct
    {
        const char *radio;
        bool dvd;
    } kinds[] = {{"RadioButton2", false}, {"RadioButton6", false}, {"RadioButton1", true}};
    for (const auto &k : kinds) {
        child<QRadioButton>(&dialog, k.radio)->setChecked(true);
        EXPECT_EQ(dvdGroup->isEnabled(), k.dvd) << k.radio;
        EXPECT_EQ(separate->isEnabled(), k.dvd) << k.radio;
    }
    // Control values map to settings: ComboBox1 index 5 gives resampleFilter 5, ComboBox2 index 2
    // gives aspect 3, ComboBox4 index 1 gives PanZoomChoice::Automatic, and unchecking CheckBox2
    // gives stopWhenPicturesEnd false.
    child<QComboBox>(&dialog, "ComboBox1")->setCurrentIndex(5);
    child<QComboBox>(&dialog, "ComboBox2")->setCurrentIndex(2);
    separate->setChecked(true);
    child<QCheckBox>(&dialog, "CheckBox2")->setChecked(false);
    child<QComboBox>(&dialog, "ComboBox4")->setCurrentIndex(1);
    child<QDoubleSpinBox>(&dialog, "SpinEdit6")->setValue(2.5);

    // Button1 is OK; the kind comes from RadioButton1, the last radio checked in the loop.
    QTest::mouseClick(child<QPushButton>(&dialog, "Button1"), Qt::LeftButton);
    ASSERT_EQ(dialog.result(), int(QDialog::Accepted));
    const ConversionSettings s = dialog.settings();
    EXPECT_EQ(s.kind, 1);
    EXPECT_EQ(s.resampleFilter, 5);
    EXPECT_EQ(s.aspect, 3);
    EXPECT_TRUE(s.separateStreams);
    EXPECT_FALSE(s.stopWhenPicturesEnd);
    EXPECT_EQ(s.panZoom, PanZoomChoice::Automatic);
    EXPECT_EQ(s.crossfadeSeconds, 2.5);
    // Accepting removed the old output file.
    EXPECT_FALSE(QFile::exists(output));
    EXPECT_FALSE(child<QComboBox>(&dialog, "ComboBox1")->isEditable());

    // Cancel never accepts, whatever the name.
    Toption_form cancelled(s);
    QTest::mouseClick(child<QPushButton>(&cancelled, "Button2"), Qt::LeftButton);
    EXPECT_EQ(cancelled.result(), int(QDialog::Rejected));
}

TEST_F(WindowTest, ProgressWindowCancelAsksToStop)
{
    TprocessForm form;
    // Sets the window up for a 352x288 frame.
    form.prepare(352, 288);
    QSignalSpy cancel(&form, &TprocessForm::cancelRequested);
    form.startClock();
    QImage frame(352, 288, QImage::Format_RGB32);
    frame.fill(Qt::red);
    // A frame shown with false keeps Cancel disabled; the next one, shown with true, enables it.
    form.showFrame(frame, false);
    auto *button = child<QPushButton>(&form, "Button1");
    EXPECT_FALSE(button->isEnabled()); // still frame being produced
    form.showFrame(frame, true);
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(cancel.count(), 1);
    form.close(); // closing during a run is a Cancel too
    EXPECT_EQ(cancel.count(), 2);
    // Closing during a run becomes a second cancelRequested, and the window stays visible.
    EXPECT_TRUE(form.isVisible());
    form.stopClock();
    // The clock ran for well under a second, so the time used reads zero.
    EXPECT_EQ(form.timeUsedText(), QStringLiteral("00:00:00"));
}

TEST_F(WindowTest, ProgressWindowShowsThePercentAndTheTimeLeft)
{
    TprocessForm form;
    form.prepare(352, 288);
    form.startClock();
    auto *bar = child<QProgressBar>(&form, "ProgressBar1");
    EXPECT_TRUE(form.timeLeftText().isEmpty()); // nothing known before the first frame
    // 125.2 s left shows as 2 min 6 s, so a fraction rounds the seconds up. 3700 s is 1 h 1 min 40
    // s, shown without the seconds once hours appear.
    const struct
    {
        int percent;
        double secondsLeft;
        const char *shown;
        const char *left;
    } cases[] = {
        {40, 125.2, "40 %", "2 min 6 s"},
        {7, 3700, "7 %", "1 h 1 min"},
        {55, 0, "55 %", ""},   // no estimate yet and no time used: nothing to tell
        {100, 4, "100 %", ""}, // done
    };
    for (const auto &c : cases) {
        form.setProgress(c.percent, c.secondsLeft);
        EXPECT_EQ(bar->text(), QString::fromLatin1(c.shown)) << c.percent;
        EXPECT_EQ(form.timeLeftText(), QString::fromLatin1(c.left)) << c.percent;
    }
    form.stopClock();
    form.hide();
}

TEST_F(WindowTest, ProgressWindowFitsEachRunsKind)
{
    TprocessForm form;
    form.prepare(720, 480); // a larger run first
    const QSize large = form.size();
    form.prepare(352, 240);
    // The window is the frame plus 8 px of width and 73 px of height, and it shrinks again after
    // the larger 720x480 run.
    EXPECT_EQ(form.size(), QSize(352 + 8, 240 + 73));
    EXPECT_GT(large.width(), form.width());
    // "Time Used:" and the time are apart, not run together.
    auto *label = child<QLabel>(&form, "Label1");
    auto *time = child<QLabel>(&form, "Label2");
    // Lets pending layout events run so the labels' geometry is final before it is measured.
    QCoreApplication::processEvents();
    EXPECT_GE(time->geometry().left() - label->geometry().right(), 4);
    form.hide();
}

class PreviewTest : public WindowTest
{
protected:
    // Two picture files with the same entry values, and two 5-second tracks, one.mp3 and two.wav,
    // whose names the playTrack lambdas record.
    void SetUp() override
    {
        WindowTest::SetUp();
        const QStringList files = makePictures(2);
        for (const QString &f : files)
            m_show.pictures.append({f, QString(), "118", "1", "0", QString()});
        m_show.audio = {AudioTrack{QStringLiteral("one.mp3"), 5}, AudioTrack{QStringLiteral("two.wav"), 5}};
    }
    Slideshow m_show;
};

TEST_F(PreviewTest, ATransitionLastsItsSecondsAtAnyLength)
{
    TTransitionShow display;
    display.resize(320, 240);
    display.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&display));
    // The same effect runs at 6 s and at 1 s, so its running time must follow the requested
    // duration.
    for (int durationMs : {6000, 1000}) {
        SCOPED_TRACE(durationMs);
        QElapsedTimer clock;
        clock.start();
        PreviewTransition::run(&display, m_show.pictures.files().at(0), 118, durationMs);
        ASSERT_TRUE(display.busy());
        // Waits while processing events so the effect can advance, giving up at three times the
        // duration.
        while (display.busy() && clock.elapsed() < 3 * durationMs)
            QTest::qWait(5);
        // The allowed error is 10% of the duration: 600 ms for 6 s, 100 ms for 1 s.
        EXPECT_NEAR(double(clock.elapsed()), double(durationMs), 0.1 * durationMs);
    }
}

// The preview shows the caption as the output will: at its place inside
// the display's safe area, whole.
TEST_F(PreviewTest, CaptionIsShownAsItWillBeRendered)
{
    const QString dark = m_dir.filePath(QStringLiteral("dark.png"));
    QImage black(400, 300, QImage::Format_RGB32);
    black.fill(Qt::black);
    ASSERT_TRUE(black.save(dark));
    TTransitionShow display;
    display.resize(320, 240);
    display.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&display));
    global_font font;
    font.text = QStringLiteral("A long caption that would never fit on one line of this small view");
    font.size = 36;
    font.color = 0xffffff;
    // Effect 0 and duration 0, with a caption record built from the font settings.
    PreviewTransition::run(&display, dark, 0, 0, CaptionRecord::format(font));
    const QImage shown = display.picture();
    ASSERT_EQ(shown.size(), QSize(320, 240));
    QRect ink;
    // ink becomes the bounding box of every pixel brighter than gray 100, which is the caption's
    // white text on the black picture.
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x)
            if (qGray(shown.pixel(x, y)) > 100)
                ink |= QRect(x, y, 1, 1);
    ASSERT_FALSE(ink.isEmpty());
    // The safe area is the middle 80% of the 320x240 view: 10% margins of 32 px and 24 px leave
    // 256x192.
    EXPECT_TRUE(QRect(32, 24, 256, 192).contains(ink))
        << ink.x() << "," << ink.y() << " " << ink.width() << "x" << ink.height();
    EXPECT_GT(ink.center().y(), 120); // at the bottom, as new captions are

    // Without a caption record nothing is drawn.
    PreviewTransition::run(&display, dark, 0, 0);
    const QImage plain = display.picture();
    // Samples every third pixel; each one must stay near black.
    for (int y = 0; y < plain.height(); y += 3)
        for (int x = 0; x < plain.width(); x += 3)
            ASSERT_LT(qGray(plain.pixel(x, y)), 30);
}

TEST_F(PreviewTest, CloseEndsALongShowAtOnce)
{
    // Picture 0 gets a long interval, so the show would run far longer than the test waits.
    m_show.pictures.setInterval(0, QStringLiteral("200"));
    TForm4 preview(m_show, true);
    QStringList played;
    int stops = 0;
    preview.playTrack = [&played](const QString &f) { played.append(f); };
    preview.stopTrack = [&stops] { ++stops; };
    // At 400 ms Button1 is clicked from inside the running exec loop.
    QTimer::singleShot(400, &preview, [&preview] {
        QTest::mouseClick(preview.findChild<QPushButton *>(QStringLiteral("Button1")), Qt::LeftButton);
    });
    QElapsedTimer clock;
    clock.start();
    preview.exec();
    EXPECT_LT(clock.elapsed(), 5000);
    EXPECT_TRUE(preview.closing());
    // Only the first track started, playback was stopped at least once, and the show never left
    // picture 0.
    EXPECT_EQ(played, QStringList{"one.mp3"});
    EXPECT_GE(stops, 1);
    EXPECT_EQ(preview.currentPicture(), 0);
}

// A picture that pans and zooms moves on in the preview after its
// transition; a still one stays as it is.
TEST_F(PreviewTest, APictureThatMovesMovesInThePreview)
{
    QImage photo(400, 300, QImage::Format_RGB32);
    photo.fill(qRgb(90, 90, 90));
    // A white square on grey gives the grabs a feature whose position changes if the view pans or
    // zooms.
    QPainter(&photo).fillRect(150, 100, 100, 100, Qt::white);
    const QString file = m_dir.filePath(QStringLiteral("marker.png"));
    ASSERT_TRUE(photo.save(file));
    for (const bool moves : {true, false}) {
        Slideshow show;
        // The seventh field is auto for the moving case and empty for the still one.
        show.pictures.append({file, QString(), "118", "1", "3", QString(), moves ? "auto" : ""});
        show.audio = {AudioTrack{QStringLiteral("one.mp3"), 5}};
        TForm4 preview(show, true);
        preview.playTrack = [](const QString &) {};
        preview.stopTrack = [] {};
        QImage early, late;
        // Grabs at 1.5 s and at 3.2 s, and the second grab also closes the preview; the two images
        // must differ only when the picture moves.
        QTimer::singleShot(1500, &preview, [&] { early = preview.display()->grab().toImage(); });
        QTimer::singleShot(3200, &preview, [&] {
            late = preview.display()->grab().toImage();
            QTest::mouseClick(preview.findChild<QPushButton *>(QStringLiteral("Button1")), Qt::LeftButton);
        });
        preview.exec();
        ASSERT_FALSE(early.isNull() || late.isNull());
        EXPECT_EQ(early != late, moves) << moves;
    }
}

// A clip plays in the preview for its own length after its transition,
// not held on its first frame.
TEST_F(PreviewTest, AClipPlaysInThePreviewForItsLength)
{
    const QString clip = m_dir.filePath(QStringLiteral("clip.mp4"));
    QProcess ffmpeg;
    // Makes a 3-second 320x240 test pattern at 25 fps with ffmpeg's lavfi source, which needs
    // ffmpeg at /usr/bin.
    ffmpeg.start(QStringLiteral("/usr/bin/ffmpeg"),
                 {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-f"),
                  QStringLiteral("lavfi"), QStringLiteral("-i"),
                  QStringLiteral("testsrc=size=320x240:rate=25"), QStringLiteral("-t"), QStringLiteral("3"),
                  QStringLiteral("-c:v"), QStringLiteral("mpeg4"), clip});
    ASSERT_TRUE(ffmpeg.waitForFinished(60000) && ffmpeg.exitCode() == 0);
    Slideshow show;
    // ShowEntry::forFile builds the entry for the clip file, and its transition is then set to 1.
    PictureList::Entry entry = *ShowEntry::forFile(clip);
    entry.transition = QStringLiteral("1");
    show.pictures.append(entry);
    show.audio = {AudioTrack{QStringLiteral("one.mp3"), 5}};
    TForm4 preview(show, true);
    preview.playTrack = [](const QString &) {};
    preview.stopTrack = [] {};
    QImage early, late;
    QElapsedTimer clock;
    clock.start();
    // No close click here: the preview ends on its own, and the two grabs must differ because the
    // clip plays.
    QTimer::singleShot(1500, &preview, [&] { early = preview.display()->grab().toImage(); });
    QTimer::singleShot(3200, &preview, [&] { late = preview.display()->grab().toImage(); });
    preview.exec();
    ASSERT_FALSE(early.isNull() || late.isNull());
    EXPECT_NE(early, late);
    // 1 s of transition and the clip's 3 s.
    EXPECT_GE(clock.elapsed(), 3900);
}

TEST_F(PreviewTest, TracksFollowEachOtherAndTheShowEndsWithThePictures)
{
    TForm4 preview(m_show, true);
    QStringList played;
    int stops = 0;
    preview.playTrack = [&played](const QString &f) { played.append(f); };
    preview.stopTrack = [&stops] { ++stops; };
    // The first track ends early, then the second: the pictures go on in silence.
    QTimer::singleShot(200, &preview, [&preview] { preview.trackEnded(); });
    QTimer::singleShot(400, &preview, [&preview] { preview.trackEnded(); });
    QElapsedTimer clock;
    clock.start();
    preview.exec();
    // The show must still run both pictures after the audio ran out: 2 s, less 100 ms of slack.
    EXPECT_GE(clock.elapsed(), 1900); // two pictures of 1 s each
    EXPECT_LT(clock.elapsed(), 8000);
    EXPECT_EQ(played, (QStringList{"one.mp3", "two.wav"}));
    // The preview ends on the second track and the second picture, without a close having been
    // requested.
    EXPECT_EQ(preview.currentTrack(), 1);
    EXPECT_EQ(preview.currentPicture(), 1);
    EXPECT_FALSE(preview.closing());
    EXPECT_GE(stops, 1);
}

TEST_F(PreviewTest, ReadyForPreviewCopiesItsChoices)
{
    ConversionSettings current;
    current.stopWhenPicturesEnd = true;
    // TForm5 gets the settings and the show; unchecking CheckBox1 and clicking Button1 must carry
    // stopWhenPicturesEnd false into its settings.
    TForm5 ready(current, m_show);
    child<QCheckBox>(&ready, "CheckBox1")->setChecked(false);
    QTest::mouseClick(child<QPushButton>(&ready, "Button1"), Qt::LeftButton);
    EXPECT_EQ(ready.result(), int(QDialog::Accepted));
    EXPECT_FALSE(ready.settings().stopWhenPicturesEnd);
    EXPECT_EQ(child<QLabel>(&ready, "Label1")->text(), QStringLiteral("12")); // 2 x (3 + 3)
}

TEST_F(WindowTest, FirstFrameDialogKeepsClearsOrLoads)
{
    const QString picture = makePictures(1).first();
    {
        Tfirstframeform dialog(picture);
        EXPECT_EQ(dialog.choice(), picture);
        // clearChoice empties the choice the dialog was opened with.
        dialog.clearChoice();
        EXPECT_TRUE(dialog.choice().isEmpty());
    }
    Tfirstframeform dialog{QString()};
    // Queues the answer that the file dialog opened by Button1 will return.
    m_dialogs->fileAnswers.push_back({picture});
    QTest::mouseClick(child<QPushButton>(&dialog, "Button1"), Qt::LeftButton);
    EXPECT_EQ(dialog.choice(), picture);
    // Loading the picture also puts a pixmap into the ImageEnView1 label.
    EXPECT_FALSE(child<QLabel>(&dialog, "ImageEnView1")->pixmap().isNull());
}

TEST(ColorDepth, WarnsOnlyForShallowDisplays)
{
    // Depths of 16 bits or fewer warn; 24 and 32 do not.
    const std::pair<int, bool> cases[] = {{8, true}, {15, true}, {16, true}, {24, false}, {32, false}};
    for (const auto &[depth, warn] : cases)
        EXPECT_EQ(TcolordepthForm::needsWarning(depth), warn) << depth;
}

} // namespace

namespace {

TEST_F(WindowTest, ConversionDialogOffersTheMp4Kinds)
{
    ConversionSettings current;
    // Starts on MPEG kind 4, with disc kind 4 and an .mpg name.
    current.kind = 4;
    current.discKind = 4;
    current.outputFile = m_dir.filePath(QStringLiteral("show.mpg"));
    Toption_form dialog(current);
    auto *hd = child<QRadioButton>(&dialog, "RadioButton7");
    auto *hd720 = child<QRadioButton>(&dialog, "RadioButton8");
    auto *rate = child<QComboBox>(&dialog, "ComboBox3");
    EXPECT_EQ(hd->text(), QStringLiteral("HD 1080p MP4 (1920*1080)"));
    EXPECT_EQ(hd720->text(), QStringLiteral("HD 720p MP4 (1280*720)"));
    // The frame rate list stays disabled while an MPEG kind is chosen.
    EXPECT_FALSE(rate->isEnabled());

    // The DVD controls and the aspect list are off for the MP4 kinds; the rate is on.
    hd->setChecked(true);
    EXPECT_FALSE(child<QGroupBox>(&dialog, "GroupBox1")->isEnabled());
    EXPECT_FALSE(child<QCheckBox>(&dialog, "CheckBox3")->isEnabled());
    EXPECT_FALSE(child<QComboBox>(&dialog, "ComboBox2")->isEnabled());
    EXPECT_TRUE(rate->isEnabled());
    // The rate follows the standard of the MPEG kind checked last.
    EXPECT_EQ(rate->currentText(), QStringLiteral("25"));
    // Checking RadioButton2 and then the 720p kind moves the followed rate from 25 to 30.
    child<QRadioButton>(&dialog, "RadioButton2")->setChecked(true);
    hd720->setChecked(true);
    EXPECT_EQ(rate->currentText(), QStringLiteral("30"));

    // The proposed name took the kind's extension; an MPEG name typed
    // afterwards is refused for an MP4 kind.
    EXPECT_TRUE(child<QLineEdit>(&dialog, "Edit1")->text().endsWith(QLatin1String(".mp4")));
    child<QLineEdit>(&dialog, "Edit1")->setText(m_dir.filePath(QStringLiteral("show.mpg")));
    dialog.accept();
    EXPECT_NE(dialog.result(), int(QDialog::Accepted));
    EXPECT_EQ(
        m_dialogs->messages(),
        QStringList{QStringLiteral("You have to type the .mp4 extension after the file name that you want "
                                   "to save after the conversion. Such as abc.mp4")});
    child<QLineEdit>(&dialog, "Edit1")->setText(m_dir.filePath(QStringLiteral("show.mp4")));
    dialog.accept();
    ASSERT_EQ(dialog.result(), int(QDialog::Accepted));
    ConversionSettings s = dialog.settings();
    // Kind 8 is the 720p button, discKind 2 records RadioButton2 as the last MPEG kind checked,
    // and mp4Rate reports 30 while mp4FramesPerSecond stays 0.
    EXPECT_EQ(s.kind, 8);
    EXPECT_EQ(s.discKind, 2);
    EXPECT_EQ(s.mp4Rate(), 30);
    EXPECT_EQ(s.mp4FramesPerSecond, 0); // no choice made: it keeps following
    EXPECT_EQ(s.outputKind().width, 1280);

    // A picked rate is kept, and shown at the next opening.
    Toption_form again(s);
    EXPECT_TRUE(child<QRadioButton>(&again, "RadioButton8")->isChecked());
    auto *againRate = child<QComboBox>(&again, "ComboBox3");
    againRate->setCurrentIndex(0);
    // Qt emits activated only for user choices, not for setCurrentIndex, so it is emitted here to
    // count as a pick.
    emit againRate->activated(0);
    child<QRadioButton>(&again, "RadioButton1")->setChecked(true);
    // Switching to an MPEG kind and back to 1080p keeps the picked 25 instead of following the
    // MPEG standard.
    child<QRadioButton>(&again, "RadioButton7")->setChecked(true);
    EXPECT_EQ(againRate->currentText(), QStringLiteral("25"));
    again.accept();
    ASSERT_EQ(again.result(), int(QDialog::Accepted));
    s = again.settings();
    EXPECT_EQ(s.kind, 7);
    // The pick is stored in mp4FramesPerSecond, and a third dialog opened from these settings
    // shows it.
    EXPECT_EQ(s.mp4FramesPerSecond, 25);
    Toption_form third(s);
    EXPECT_EQ(child<QComboBox>(&third, "ComboBox3")->currentText(), QStringLiteral("25"));
}

} // namespace
