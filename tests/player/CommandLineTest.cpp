/*
 * Tests how the player core builds its command line and how a path or address is turned into the
 * arguments that name what to play. buildArguments is run on a PlayerCommandInput with one or two
 * settings changed per case, and its output is compared as one space-joined string.
 * PlayerTarget::resolve is checked for plain files, option-like names, addresses, DVD folders and
 * images, and for the paths it refuses. The file also covers quoting and 72-column wrapping of the
 * logged command line, and volume stepping.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "lumevora/player/Core.h"

namespace {

// Joining with single spaces makes an argument list comparable with one string; an argument
// holding a blank, such as the font path, cannot be told apart from two arguments here.
QString joined(const QStringList &args)
{
    return args.join(QLatin1Char(' '));
}

TEST(PlayerCommandLine, EachSettingAddsItsPieceInOrder)
{
    // Every case's line starts with these options, so each case lists only what follows them.
    const QString fixed = QStringLiteral(
        "-slave -identify -colorkey 0x101010 -nokeepaspect -framedrop -autosync 100 -vf screenshot");
    struct Case
    {
        const char *name;
        std::function<void(PlayerCommandInput &)> change;
        QString expected; // the arguments after the fixed ones
    };
    // With no change the line holds the video output, the audio output, the postprocessing options
    // and then the target, and each case shows how one setting alters that tail.
    const Case cases[] = {
        {"defaults", [](PlayerCommandInput &) {},
         QStringLiteral("-vo xv, -ao pulse, -autoq 10 -vf-add pp -- /v/a.avi")},
        {"window", [](PlayerCommandInput &in) { in.windowId = 4242; }, QString()},
        {"font", [](PlayerCommandInput &in) { in.fontPath = QStringLiteral("/f/DejaVu Sans.ttf"); },
         QStringLiteral("-font /f/DejaVu Sans.ttf -vo xv, -ao pulse, -autoq 10 -vf-add pp -- /v/a.avi")},
        {"reindex", [](PlayerCommandInput &in) { in.settings.reIndex = true; },
         QStringLiteral("-idx -vo xv, -ao pulse, -autoq 10 -vf-add pp -- /v/a.avi")},
        {"softvol", [](PlayerCommandInput &in) { in.settings.softVol = true; },
         QStringLiteral("-softvol -softvol-max 1000 -vo xv, -ao pulse, -autoq 10 -vf-add pp -- /v/a.avi")},
        {"opengl", [](PlayerCommandInput &in) { in.openGl = true; },
         QStringLiteral("-vo gl, -ao pulse, -autoq 10 -vf-add pp -- /v/a.avi")},
        {"nosound with stream",
         [](PlayerCommandInput &in) {
             // With audioOut 0 the expected line has -nosound and no -aid, so stream 2 is dropped,
             // while the null case below keeps -aid 2.
             in.settings.audioOut = 0;
             in.audioStream = 2;
         },
         QStringLiteral("-vo xv, -nosound -autoq 10 -vf-add pp -- /v/a.avi")},
        {"null",
         [](PlayerCommandInput &in) {
             in.settings.audioOut = 1;
             in.audioStream = 2;
         },
         QStringLiteral("-vo xv, -ao null -aid 2 -autoq 10 -vf-add pp -- /v/a.avi")},
        {"alsa device",
         [](PlayerCommandInput &in) {
             // Output 2 with device 1 is expected as alsa:device=hw=1.0; the pulse case leaves
             // audioOut at its default and expects pulse::3 for device 3.
             in.settings.audioOut = 2;
             in.settings.audioDev = 1;
         },
         QStringLiteral("-vo xv, -ao alsa:device=hw=1.0, -autoq 10 -vf-add pp -- /v/a.avi")},
        {"pulse device", [](PlayerCommandInput &in) { in.settings.audioDev = 3; },
         QStringLiteral("-vo xv, -ao pulse::3, -autoq 10 -vf-add pp -- /v/a.avi")},
        {"subtitle", [](PlayerCommandInput &in) { in.subtitleStream = 0; },
         QStringLiteral("-vo xv, -ao pulse, -sid 0 -autoq 10 -vf-add pp -- /v/a.avi")},
        {"aspect 4:3", [](PlayerCommandInput &in) { in.settings.aspect = 1; },
         QStringLiteral("-vo xv, -ao pulse, -aspect 4:3 -autoq 10 -vf-add pp -- /v/a.avi")},
        {"aspect 2.35", [](PlayerCommandInput &in) { in.settings.aspect = 3; },
         QStringLiteral("-vo xv, -ao pulse, -aspect 2.35 -autoq 10 -vf-add pp -- /v/a.avi")},
        {"postproc off", [](PlayerCommandInput &in) { in.settings.postproc = 0; },
         QStringLiteral("-vo xv, -ao pulse, -- /v/a.avi")},
        {"postproc max, adaptive",
         [](PlayerCommandInput &in) {
             // Postproc 2 gives pp=hb/vb/dr without -autoq, and deinterlace 2 adds kerndeint after
             // it; with postproc 0, as in the next cases, neither -autoq nor pp appears.
             in.settings.postproc = 2;
             in.settings.deinterlace = 2;
         },
         QStringLiteral("-vo xv, -ao pulse, -vf-add pp=hb/vb/dr -vf-add kerndeint -- /v/a.avi")},
        {"simple deinterlace",
         [](PlayerCommandInput &in) {
             in.settings.postproc = 0;
             in.settings.deinterlace = 1;
         },
         QStringLiteral("-vo xv, -ao pulse, -vf-add lavcdeint -- /v/a.avi")},
        {"params",
         [](PlayerCommandInput &in) {
             in.settings.postproc = 0;
             // The extra parameters are split on blanks, so the leading, doubled and trailing
             // spaces leave no empty arguments in the expected line.
             in.settings.params = QStringLiteral(" -vo null  -cache 8192 ");
         },
         QStringLiteral("-vo xv, -ao pulse, -vo null -cache 8192 -- /v/a.avi")},
        // A phone's video turned upright, after the other filters.
        {"turned a quarter",
         [](PlayerCommandInput &in) {
             in.settings.deinterlace = 1;
             // Rotation 90 becomes rotate=1, 270 becomes rotate=2 and 180 becomes flip,mirror,
             // each added after pp and the deinterlace filter; 45 adds nothing.
             in.rotation = 90;
         },
         QStringLiteral(
             "-vo xv, -ao pulse, -autoq 10 -vf-add pp -vf-add lavcdeint -vf-add rotate=1 -- /v/a.avi")},
        {"turned half", [](PlayerCommandInput &in) { in.rotation = 180; },
         QStringLiteral("-vo xv, -ao pulse, -autoq 10 -vf-add pp -vf-add flip,mirror -- /v/a.avi")},
        {"turned back a quarter", [](PlayerCommandInput &in) { in.rotation = 270; },
         QStringLiteral("-vo xv, -ao pulse, -autoq 10 -vf-add pp -vf-add rotate=2 -- /v/a.avi")},
        {"no quarter turn", [](PlayerCommandInput &in) { in.rotation = 45; },
         QStringLiteral("-vo xv, -ao pulse, -autoq 10 -vf-add pp -- /v/a.avi")},
    };
    // Each case starts from a fresh input with the same two-item target, so no setting carries
    // over from one case to the next.
    for (const Case &c : cases) {
        PlayerCommandInput in;
        in.target = {QStringLiteral("--"), QStringLiteral("/v/a.avi")};
        c.change(in);
        const QString args = joined(Core::buildArguments(in));
        // The window id goes among the fixed options, right after -identify, so that case checks
        // only the start of the line.
        if (QString::fromLatin1(c.name) == QLatin1String("window")) {
            EXPECT_TRUE(args.startsWith(QStringLiteral("-slave -identify -wid 4242 -colorkey")))
                << args.toStdString();
            continue;
        }
        EXPECT_EQ(args, fixed + QLatin1Char(' ') + c.expected) << c.name;
    }
}

TEST(PlayerCommandLine, TargetsAreSingleArgumentsNeverOptions)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The file is not created; the test checks only that the whole path follows "--" as one item
    // and that the display name is the bare file name.
    const QString odd = dir.filePath(QStringLiteral("-x $(touch pwned) 'q\" ;.avi"));
    const PlayerTarget file = PlayerTarget::resolve(odd);
    EXPECT_EQ(file.arguments, (QStringList{QStringLiteral("--"), odd}));
    EXPECT_EQ(file.displayName, QStringLiteral("-x $(touch pwned) 'q\" ;.avi"));

    // A relative name that looks like an option becomes an absolute path.
    const PlayerTarget relative = PlayerTarget::resolve(QStringLiteral("-vo.avi"));
    // The expected value comes from the current folder, so the argument begins with a slash rather
    // than a dash.
    EXPECT_EQ(relative.arguments.last(), QDir::current().absoluteFilePath(QStringLiteral("-vo.avi")));

    const PlayerTarget url = PlayerTarget::resolve(QStringLiteral("http://example.invalid/v.flv"));
    // An address is passed on its own, with no "--" before it, and is marked as a URL.
    EXPECT_EQ(url.arguments, QStringList{QStringLiteral("http://example.invalid/v.flv")});
    EXPECT_TRUE(url.isUrl);

    // A folder holding VIDEO_TS, that VIDEO_TS folder itself and a .ISO file are each expected to
    // play as a DVD; for the VIDEO_TS path the device is its parent folder.
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("disc/VIDEO_TS")));
    const QString disc = dir.filePath(QStringLiteral("disc"));
    const QString image = dir.filePath(QStringLiteral("Holiday.ISO"));
    // The image is created empty, so nothing in its content is needed for it to count as a disc.
    QFile(image).open(QIODevice::WriteOnly);
    const struct
    {
        QString path;
        QString device;
    } discs[] = {{disc, disc}, {disc + QStringLiteral("/VIDEO_TS"), disc}, {image, image}};
    for (const auto &d : discs) {
        // Played through the navigation, so it starts at the disc's menu.
        const PlayerTarget dvd = PlayerTarget::resolve(d.path);
        EXPECT_EQ(dvd.displayName, QStringLiteral("DVD"));
        EXPECT_TRUE(dvd.isDvd);
        EXPECT_EQ(dvd.arguments, (QStringList{QStringLiteral("-nocache"), QStringLiteral("-msglevel"),
                                              QStringLiteral("cplayer=6"), QStringLiteral("-dvd-device"),
                                              d.device, QStringLiteral("dvdnav://")}))
            << d.path.toStdString();
    }
}

TEST(PlayerCommandLine, OnlyRegularFilesAndAddressesAreHandedOver)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A regular file, a symbolic link to it, a named pipe and a folder whose name ends in .avi.
    const QString clip = dir.filePath(QStringLiteral("clip.avi"));
    QFile(clip).open(QIODevice::WriteOnly);
    const QString link = dir.filePath(QStringLiteral("link.avi"));
    ASSERT_TRUE(QFile::link(clip, link));
    const QString fifo = dir.filePath(QStringLiteral("pipe.avi"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString folder = dir.filePath(QStringLiteral("folder.avi"));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder.avi")));

    // A link to a regular file is accepted like the file; a pipe, a folder, a device file and a
    // missing path each get a non-empty refusal text.
    for (const QString &playable : {clip, link, QStringLiteral("http://example.invalid/v.flv")})
        EXPECT_TRUE(PlayerTarget::resolve(playable).refusal.isEmpty()) << playable.toStdString();
    for (const QString &refused :
         {fifo, folder, QStringLiteral("/dev/zero"), dir.filePath(QStringLiteral("gone.avi"))})
        EXPECT_FALSE(PlayerTarget::resolve(refused).refusal.isEmpty()) << refused.toStdString();
}

TEST(PlayerCommandLine, LogQuotesBlanksAndWrapsAt72)
{
    // Only the argument with a blank is put in double quotes in the logged text.
    EXPECT_EQ(Core::commandLineText(QStringLiteral("/usr/bin/mplayer"),
                                    {QStringLiteral("-slave"), QStringLiteral("/my videos/a.avi")}),
              QStringLiteral("/usr/bin/mplayer -slave \"/my videos/a.avi\""));

    const QString shortText = QStringLiteral("mplayer -slave -identify");
    EXPECT_EQ(Core::wrapCommandLine(shortText), QStringList{shortText});
    // An 80-character word has no blank to break at, so it stays one line longer than 72.
    const QString longWord = QString(80, QLatin1Char('w'));
    EXPECT_EQ(Core::wrapCommandLine(longWord), QStringList{longWord});

    // 50 a's, a blank and 30 b's make 81 characters, over 72, so they break apart; the long word
    // takes a line alone, and "tail" goes on its own line because it would not fit after that
    // word.
    const QString text = QString(50, QLatin1Char('a')) + QLatin1Char(' ') + QString(30, QLatin1Char('b')) +
                         QLatin1Char(' ') + longWord + QStringLiteral(" tail");
    const QStringList lines = Core::wrapCommandLine(text);
    EXPECT_EQ(lines, (QStringList{QString(50, QLatin1Char('a')), QString(30, QLatin1Char('b')), longWord,
                                  QStringLiteral("tail")}));
    for (const QString &line : lines) {
        if (line != longWord) {
            EXPECT_LE(line.size(), 72);
        }
    }
    // Joining the lines with single blanks gives back the input, so wrapping only replaces blanks
    // and drops nothing.
    EXPECT_EQ(lines.join(QLatin1Char(' ')), text);
}

TEST(PlayerVolume, StepsAboveOneHundredAndSoftwareVolume)
{
    struct Case
    {
        int volume, step;
        bool softVol;
        int expected;
    };
    // 120 / 40 gives a step of 3. Above 100, or going up from 100, each unit moves 10 (100 + 3
    // gives 110, 130 − 3 gives 120), otherwise 1 (100 − 3 gives 97, 50 + 3 gives 53). Results are
    // clamped to 0 and 9999, and to 100 without software volume.
    const Case cases[] = {
        {100, 120 / 40, true, 110},  // one wheel notch up
        {100, 120 / 40, false, 100}, // above 100 needs software volume
        {130, -3, true, 120},        {50, 3, false, 53},  {2, -3, false, 0},
        {9995, 3, true, 9999},       {100, -3, true, 97},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Core::steppedVolume(c.volume, c.step, c.softVol), c.expected)
            << c.volume << " " << c.step << " " << c.softVol;
}

} // namespace
