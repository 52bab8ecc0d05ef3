// The player on a real X screen of 1024 x 768 (Xvfb), read back from
// screenshots: what a person checking a disc before burning it would see.
#include <gtest/gtest.h>

#include <memory>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include "Mp4Rotation.h"
#include "lumevora/player/DvdIfo.h"
#include "lumevora/player/Core.h"
#include "lumevora/player/plist.h"
#include "lumevora/player/ui/TPlaylistForm.h"
#include "lumevora/player/ui/TvideoplayerForm.h"

namespace {

QString debianTool(const char *name)
{
    return QStandardPaths::findExecutable(QString::fromLatin1(name), {QStringLiteral("/usr/bin")});
}

/**
 * Starts Xvfb on a free display and the application on it. Without Xvfb
 * the application runs offscreen and every test here is skipped.
 */
class XvfbApp : public ::testing::Environment
{
public:
    static bool ready() { return s_ready; }

    void SetUp() override
    {
        const QString xvfb = debianTool("Xvfb");
        for (int display = 140; !xvfb.isEmpty() && display < 200 && !s_ready; ++display) {
            // A lock file means the display is taken (or was left by a crash).
            if (QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(display)))
                continue;
            auto server = std::make_unique<QProcess>();
            server->setProcessChannelMode(QProcess::ForwardedErrorChannel);
            server->start(xvfb, {QStringLiteral(":%1").arg(display), QStringLiteral("-screen"),
                                 QStringLiteral("0"), QStringLiteral("1024x768x24"),
                                 QStringLiteral("-nolisten"), QStringLiteral("tcp")});
            if (!server->waitForStarted(10000))
                break;
            const QString socket = QStringLiteral("/tmp/.X11-unix/X%1").arg(display);
            QElapsedTimer timer;
            timer.start();
            while (!QFile::exists(socket) && server->state() == QProcess::Running && timer.elapsed() < 10000)
                server->waitForFinished(50);
            if (server->state() != QProcess::Running || !QFile::exists(socket))
                continue; // another server took the display first
            qputenv("DISPLAY", QStringLiteral(":%1").arg(display).toLatin1());
            qputenv("QT_QPA_PLATFORM", "xcb");
            m_server = std::move(server);
            s_ready = true;
        }
        static int argc = 1;
        static char name[] = "player_screen_tests";
        static char *argv[] = {name, nullptr};
        m_app = std::make_unique<QApplication>(argc, argv);
        s_ready = s_ready && QGuiApplication::platformName() == QLatin1String("xcb");
    }
    void TearDown() override
    {
        m_app.reset();
        if (m_server) {
            m_server->terminate();
            m_server->waitForFinished(10000);
        }
    }

private:
    static inline bool s_ready = false;
    std::unique_ptr<QProcess> m_server;
    std::unique_ptr<QApplication> m_app;
};

const auto *const s_env = ::testing::AddGlobalTestEnvironment(new XvfbApp);

struct ToolRun
{
    int code = -1;
    QString out;
    QString err;
};

ToolRun run(const QString &program, const QStringList &args,
            const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment())
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(program, args);
    ToolRun r;
    if (!p.waitForStarted(-1) || !p.waitForFinished(300000))
        return r;
    r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromLocal8Bit(p.readAllStandardOutput());
    r.err = QString::fromLocal8Bit(p.readAllStandardError());
    return r;
}

QStringList clipArguments(const QString &source, const QStringList &encode, const QString &file)
{
    return QStringList{QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"),
                       QStringLiteral("error"),        QStringLiteral("-y"),
                       QStringLiteral("-f"),           QStringLiteral("lavfi"),
                       QStringLiteral("-i"),           source} +
           encode + QStringList{file};
}

/** The player window drawing through X11 into its own video panel. */
class PlayerScreen : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!XvfbApp::ready())
            GTEST_SKIP() << "Xvfb is not installed";
        for (const char *tool : {"mplayer", "ffmpeg"})
            if (debianTool(tool).isEmpty())
                GTEST_SKIP() << tool << " is not installed";
        ASSERT_TRUE(dir.isValid());
        core.settings().audioOut = PlayerSettings::NullOutput;
        core.settings().postproc = 0;
        // Xvfb has no video overlay; plain X11 images it shows.
        core.settings().params = QStringLiteral("-vo x11");
        window = std::make_unique<TvideoplayerForm>(&core, &playlist);
    }
    void TearDown() override
    {
        if (window)
            core.stopAndWait();
        window.reset();
    }

    QString log() { return core.log().lines().join(QLatin1Char('\n')); }
    /** What the screen shows of the video panel. */
    QImage videoShot() const
    {
        QWidget *video = window->control("InnerPanel");
        const QPoint at = video->mapToGlobal(QPoint(0, 0));
        return QGuiApplication::primaryScreen()
            ->grabWindow(0, at.x(), at.y(), video->width(), video->height())
            .toImage()
            .convertToFormat(QImage::Format_Grayscale8);
    }

    QTemporaryDir dir;
    TPlaylist playlist;
    Core core{&playlist};
    std::unique_ptr<TvideoplayerForm> window;
};

/** The mean grey of a band of @p image (fractions of its size). */
double meanGrey(const QImage &image, double left, double top, double right, double bottom)
{
    const QRect r(QPoint(int(image.width() * left), int(image.height() * top)),
                  QPoint(int(image.width() * right) - 1, int(image.height() * bottom) - 1));
    double sum = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            sum += qGray(image.pixel(x, y));
    return r.isEmpty() ? 0 : sum / (double(r.width()) * r.height());
}

/** The words tesseract reads in @p image, upper case, blanks collapsed. */
QString ocr(const QImage &image, const QString &folder)
{
    const QString png = folder + QStringLiteral("/shot.png");
    // Twice the size: tesseract reads letters of 30 pixels and more best.
    if (!image.scaled(image.size() * 2, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).save(png))
        return QString();
    const ToolRun r = run(debianTool("tesseract"), {png, QStringLiteral("stdout")});
    return r.out.toUpper().simplified();
}

TEST_F(PlayerScreen, BuiltDiscShowsItsMenuAndPlaysItsTitles)
{
    for (const char *tool : {"tesseract", "dvdauthor", "spumux"})
        if (debianTool(tool).isEmpty())
            GTEST_SKIP() << tool << " is not installed";
    // Two titles told apart on the screen, a grey one and a white one, built
    // into a disc with one menu page. (mplayer names the title set that plays,
    // not the title, and both titles share one set.)
    QStringList clips;
    for (const char *colour : {"gray", "white"}) {
        const QString clip = dir.filePath(QStringLiteral("%1.avi").arg(QLatin1String(colour)));
        const ToolRun made =
            run(debianTool("ffmpeg"),
                clipArguments(
                    QStringLiteral("color=c=%1:size=320x240:rate=25:duration=5").arg(QLatin1String(colour)),
                    {QStringLiteral("-c:v"), QStringLiteral("mpeg4")}, clip));
        ASSERT_EQ(made.code, 0) << made.err.toStdString();
        clips << clip;
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_DATA_HOME"), dir.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
    const ToolRun build =
        run(QStringLiteral(LUMEVORA_EXE),
            QStringList{QStringLiteral("--build")} + clips +
                QStringList{QStringLiteral("--standard"), QStringLiteral("PAL"), QStringLiteral("--aspect"),
                            QStringLiteral("4:3"), QStringLiteral("--no-play-all"),
                            QStringLiteral("--header"), QStringLiteral("SUMMER HOLIDAY")},
            env);
    ASSERT_EQ(build.code, 0) << build.err.toStdString();
    const QString disc = build.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts).last().trimmed();
    ASSERT_TRUE(QFile::exists(disc + QStringLiteral("/VIDEO_TS/VIDEO_TS.IFO"))) << build.out.toStdString();

    // The disc's own title table: both titles in one title set, which is
    // all mplayer names while they play.
    const QList<IfoTitle> table = DvdIfo::readTitles(disc);
    ASSERT_EQ(table.size(), 2);
    EXPECT_EQ(table.at(0).titleSet, table.at(1).titleSet);
    EXPECT_EQ(table.at(0).titleInSet, 1);
    EXPECT_EQ(table.at(1).titleInSet, 2);

    // The folder opens as a disc, at its menu.
    window->openPaths({disc});
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return core.disc().titles().size() == 2 && core.inDiscMenu(); }, 20000))
        << log().toStdString();
    // The menu's header on the screen, as the person sees it.
    QString seen;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            seen = ocr(videoShot(), dir.path());
            return seen.contains(QStringLiteral("SUMMER HOLIDAY"));
        },
        30000))
        << "read: " << seen.toStdString();

    // Enter ("dvdnav select") presses the highlighted button, the first title's.
    const auto showing = [&](double low, double high) {
        if (core.inDiscMenu())
            return false;
        const double grey = meanGrey(videoShot(), 0.25, 0.25, 0.75, 0.75);
        return grey >= low && grey <= high;
    };
    QTest::keyClick(window.get(), Qt::Key_Return);
    EXPECT_TRUE(QTest::qWaitFor([&] { return showing(90, 170); }, 15000)) << log().toStdString();
    EXPECT_EQ(core.disc().currentTitle(), 1);

    // The playlist lists both titles; the second plays from there.
    window->togglePlaylist();
    QTreeWidget *titles = window->playlistForm()->discTitles();
    ASSERT_TRUE(QTest::qWaitFor([&] { return titles->topLevelItemCount() == 2; }, 5000));
    titles->setFocus();
    titles->setCurrentItem(titles->topLevelItem(1));
    QTest::keyClick(titles, Qt::Key_Return);
    EXPECT_TRUE(QTest::qWaitFor([&] { return showing(200, 255); }, 15000)) << log().toStdString();
    // ... and the playlist shows it playing, with its chapters under it.
    EXPECT_EQ(core.disc().currentTitle(), 2);
    EXPECT_EQ(titles->topLevelItem(0)->childCount(), 0);
    ASSERT_NE(core.disc().title(2), nullptr);
    EXPECT_EQ(titles->topLevelItem(1)->childCount(), core.disc().title(2)->chapterEnds.size());
    EXPECT_GT(titles->topLevelItem(1)->childCount(), 0);
}

/** The share of @p image's pixels that are near white. */
double whiteShare(const QImage &image)
{
    qint64 white = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            white += qGray(image.pixel(x, y)) > 200;
    return image.isNull() ? 0 : double(white) / (double(image.width()) * image.height());
}

TEST_F(PlayerScreen, ScenePageStartsItsTitleAtTheChosenChapter)
{
    for (const char *tool : {"dvdauthor", "spumux"})
        if (debianTool(tool).isEmpty())
            GTEST_SKIP() << tool << " is not installed";
    // One DVD-ready title of 2:10 with a chapter a minute, each chapter told
    // apart on the screen: grey, white, black. On a black background only
    // the second chapter's picture is white.
    const QString title = dir.filePath(QStringLiteral("title.mpg"));
    const ToolRun made =
        run(debianTool("ffmpeg"),
            {QStringLiteral("-hide_banner"),
             QStringLiteral("-loglevel"),
             QStringLiteral("error"),
             QStringLiteral("-y"),
             QStringLiteral("-f"),
             QStringLiteral("lavfi"),
             QStringLiteral("-i"),
             QStringLiteral("color=c=gray:size=720x576:rate=25:duration=60[a];"
                            "color=c=white:size=720x576:rate=25:duration=60[b];"
                            "color=c=black:size=720x576:rate=25:duration=10[c];[a][b][c]concat=n=3"),
             QStringLiteral("-f"),
             QStringLiteral("lavfi"),
             QStringLiteral("-i"),
             QStringLiteral("anullsrc=r=48000:cl=stereo"),
             QStringLiteral("-t"),
             QStringLiteral("130"),
             QStringLiteral("-target"),
             QStringLiteral("pal-dvd"),
             QStringLiteral("-b:v"),
             QStringLiteral("500k"),
             QStringLiteral("-aspect"),
             QStringLiteral("4:3"),
             QStringLiteral("-c:a"),
             QStringLiteral("ac3"),
             QStringLiteral("-b:a"),
             QStringLiteral("96k"),
             title});
    ASSERT_EQ(made.code, 0) << made.err.toStdString();
    const QString black = dir.filePath(QStringLiteral("black.png"));
    QImage background(720, 576, QImage::Format_RGB32);
    background.fill(Qt::black);
    ASSERT_TRUE(background.save(black));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_DATA_HOME"), dir.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
    const ToolRun build =
        run(QStringLiteral(LUMEVORA_EXE),
            {QStringLiteral("--build"), title, QStringLiteral("--standard"), QStringLiteral("PAL"),
             QStringLiteral("--aspect"), QStringLiteral("4:3"), QStringLiteral("--chapters"),
             QStringLiteral("1"), QStringLiteral("--background"), black},
            env);
    ASSERT_EQ(build.code, 0) << build.out.toStdString() << build.err.toStdString();
    const QString disc = build.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts).last().trimmed();

    window->openPaths({disc});
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return core.inDiscMenu(); }, 20000)) << log().toStdString();
    // The title page: the title's grey picture, nothing white to speak of.
    QTest::qWait(1500);
    EXPECT_LT(whiteShare(videoShot()), 0.015);

    // Its button opens the scene page: the white picture of the second chapter.
    QTest::keyClick(window.get(), Qt::Key_Return);
    double white = 0;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            white = whiteShare(videoShot());
            return core.inDiscMenu() && white > 0.02;
        },
        15000))
        << "white share " << white << "\n"
        << log().toStdString();

    // The second scene starts the title at its second chapter: white, a minute in.
    QTest::keyClick(window.get(), Qt::Key_Right);
    QTest::keyClick(window.get(), Qt::Key_Return);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return !core.inDiscMenu() && meanGrey(videoShot(), 0.25, 0.25, 0.75, 0.75) > 200; }, 15000))
        << log().toStdString();
    EXPECT_EQ(core.disc().currentTitle(), 1);
    EXPECT_GE(core.lastSecond(), 59);
    EXPECT_LT(core.lastSecond(), 120);
}

TEST_F(PlayerScreen, TurnedPhoneVideoShowsItsTopAtTheTop)
{
    // Upright, the picture has a white band along its top. The phone stores
    // it lying on its side (band at the left) and says to turn it a quarter
    // clockwise when shown.
    const QString file = dir.filePath(QStringLiteral("phone.mp4"));
    const ToolRun made =
        run(debianTool("ffmpeg"),
            clipArguments(QStringLiteral("color=c=black:size=240x320:rate=25:duration=20"),
                          {QStringLiteral("-vf"),
                           QStringLiteral("drawbox=x=0:y=0:w=iw:h=ih/4:color=white:t=fill,transpose=cclock"),
                           QStringLiteral("-c:v"), QStringLiteral("mpeg4"), QStringLiteral("-q:v"),
                           QStringLiteral("2")},
                          file));
    ASSERT_EQ(made.code, 0) << made.err.toStdString();
    ASSERT_TRUE(turnMp4Clockwise(file));

    window->openPaths({file});
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return core.state() == PlayerState::Playing && core.videoHeight() > 0; }, 15000))
        << log().toStdString();
    EXPECT_GT(core.videoHeight(), core.videoWidth()) << "a portrait picture";
    QImage shot;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            shot = videoShot();
            return meanGrey(shot, 0, 0, 1, 0.2) > 200;
        },
        10000))
        << "top " << meanGrey(shot, 0, 0, 1, 0.2) << ", left " << meanGrey(shot, 0, 0, 0.2, 1);
    EXPECT_LT(meanGrey(shot, 0, 0.3, 1, 1), 40) << "the rest of the picture is dark";
}

TEST_F(PlayerScreen, FullHdVideoWindowFitsA1024By768Screen)
{
    const QString file = dir.filePath(QStringLiteral("full hd.avi"));
    const ToolRun made =
        run(debianTool("ffmpeg"), clipArguments(QStringLiteral("testsrc2=size=1920x1080:rate=10:duration=8"),
                                                {QStringLiteral("-c:v"), QStringLiteral("mpeg4")}, file));
    ASSERT_EQ(made.code, 0) << made.err.toStdString();

    window->openPaths({file});
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return core.state() == PlayerState::Playing && core.videoWidth() == 1920; }, 15000))
        << log().toStdString();
    QTest::qWait(200); // the window system carries out the resize
    const QRect screen = window->screen()->availableGeometry();
    ASSERT_EQ(screen.size(), QSize(1024, 768));
    EXPECT_TRUE(screen.contains(window->frameGeometry()))
        << window->frameGeometry().width() << "x" << window->frameGeometry().height() << " at "
        << window->frameGeometry().x() << "," << window->frameGeometry().y();
    QWidget *controls = window->control("ControlPanel");
    EXPECT_TRUE(controls->isVisible());
    EXPECT_TRUE(screen.contains(QRect(controls->mapToGlobal(QPoint(0, 0)), controls->size())));
    // The display area keeps the video's 16:9 shape and uses the screen's width.
    const QSize display = window->control("OuterPanel")->size();
    EXPECT_NEAR(double(display.width()) / display.height(), 16.0 / 9.0, 0.02);
    EXPECT_GT(display.width(), 900);
}

} // namespace
