/*
 * Turns the lumevora arguments into a CommandLine value. makeParser() declares every option with
 * its argument name and help line. parse() runs that parser, picks the mode, then checks each
 * option's value and whether it belongs to the chosen mode, stopping at the first problem. Help or
 * an empty list gives Usage, a version request gives Version, and files alone give Window;
 * anything else needs exactly one of --build and --save-project. help() and version() build a new
 * parser only to read its texts.
 */
#include "CommandLine.h"

#include <algorithm>

#include "common/cli/CliParser.h"
#include "common/platform/TimeText.h"
#include "lumevora/authoring/DiscPlan.h"
#include "lumevora/menus/MenuVideo.h"

namespace {

CliParser makeParser()
{
    // Help lines that quote limits take the numbers from DiscPlan and MenuVideo, so the text
    // follows those constants.
    CliParser parser(
        QStringLiteral("lumevora"), CommandLine::usage(),
        QStringLiteral("Without a mode option the main window opens (with FILE.lvp, or with the VIDEO "
                       "files added, when given).\n"));
    parser.addOption(QStringLiteral("--build"), QString(),
                     QStringLiteral("convert the videos, make the menus and author a DVD folder"));
    parser.addOption(QStringLiteral("--save-project"), QStringLiteral("FILE.lvp"),
                     QStringLiteral("save the videos as a project"));
    parser.addOption(QStringLiteral("--project"), QStringLiteral("FILE.lvp"),
                     QStringLiteral("build from a saved project (videos given are added to it)"));
    parser.addOption(QStringLiteral("--standard"), QStringLiteral("NTSC|PAL"),
                     QStringLiteral("video standard"));
    parser.addOption(QStringLiteral("--aspect"), QStringLiteral("4:3|16:9"),
                     QStringLiteral("display aspect"));
    parser.addOption(QStringLiteral("--per-page"), QStringLiteral("4|6|8"),
                     QStringLiteral("thumbnails per menu page"));
    parser.addOption(QStringLiteral("--header"), QStringLiteral("TEXT"), QStringLiteral("menu header text"));
    parser.addOption(QStringLiteral("--footer"), QStringLiteral("TEXT"), QStringLiteral("menu footer text"));
    parser.addOption(QStringLiteral("--background"), QStringLiteral("PICTURE"),
                     QStringLiteral("menu background picture"));
    parser.addOption(QStringLiteral("--disc"), QStringLiteral("5|9"),
                     QStringLiteral("disc size: DVD-5 (4.7 GB) or DVD-9 (8.5 GB); video rates are "
                                    "lowered to fit it down to %1 kb/s, below that exit code 3")
                         .arg(DiscPlan::LowestVideoKbps));
    parser.addOption(QStringLiteral("--chapters"), QStringLiteral("MINUTES"),
                     QStringLiteral("a chapter every MINUTES minutes of a title (0 for none; default 5)"));
    parser.addOption(
        QStringLiteral("--dry-run"), QString(),
        QStringLiteral("print the disc plan (titles, lengths, rates, size) and convert nothing"));
    parser.addOption(QStringLiteral("--quality"), QStringLiteral("auto|fast|best"),
                     QStringLiteral("conversion quality; best takes two passes, about three times as long; "
                                    "auto is fast, or best when the video rate is lowered to fit the disc "
                                    "(default: the DVD Type window's choice, at first auto)"));
    parser.addOption(QStringLiteral("--no-play-all"), QString(),
                     QStringLiteral("leave the \"Play all\" button off the title menu"));
    parser.addOption(QStringLiteral("--no-scene-menus"), QString(),
                     QStringLiteral("no scene pages for the titles with chapters"));
    parser.addOption(QStringLiteral("--menu-music"), QStringLiteral("FILE"),
                     QStringLiteral("music the menu pages loop (at most %1 seconds of it; default silence)")
                         .arg(MenuVideo::MaxMusicSeconds));
    parser.addOption(QStringLiteral("--show-subtitles"), QString(),
                     QStringLiteral("show the first subtitles when a title starts (default: hidden until "
                                    "the viewer turns them on, unless the settings say otherwise)"));
    return parser;
}

} // namespace

std::optional<CommandLine> CommandLine::parse(const QStringList &arguments, QString *error)
{
    CommandLine cl;
    // Every failure returns through bad(), which fills error only when the caller passed one, so
    // parse() stops at the first problem it meets.
    const auto bad = [error](const QString &text) -> std::optional<CommandLine> {
        if (error)
            *error = text;
        return std::nullopt;
    };
    CliParser parser = makeParser();
    QString why;
    // The parser's own reason is passed on unchanged.
    if (!parser.parse(arguments, &why))
        return bad(why);
    // Help is checked before everything else, so it wins over any other option given with it; an
    // empty list also shows help because there is nothing to run.
    if (parser.helpWanted() || arguments.isEmpty()) {
        cl.mode = Mode::Usage;
        return cl;
    }
    if (parser.versionWanted()) {
        cl.mode = Mode::Version;
        return cl;
    }
    const bool build = parser.isSet(QStringLiteral("--build"));
    const bool save = parser.isSet(QStringLiteral("--save-project"));
    // The two modes exclude each other; with neither of them, only a plain list of files is
    // accepted.
    if (build && save)
        return bad(QStringLiteral("--build and --save-project cannot be given together."));
    if (!build && !save) {
        // Files alone open the window: one project, or videos to add.
        const QStringList rest = parser.positional();
        // A positional argument that starts with '-' rules out the window path; if no options were
        // given, the error then names the first argument as an unknown command.
        const bool files = std::none_of(rest.cbegin(), rest.cend(),
                                        [](const QString &f) { return f.startsWith(QLatin1Char('-')); });
        // Any given option without a mode leads to the message asking for --build or
        // --save-project.
        if (parser.given().isEmpty() && !rest.isEmpty() && files) {
            cl.mode = Mode::Window;
            const auto isProject = [](const QString &f) {
                return f.endsWith(QLatin1String(".lvp"), Qt::CaseInsensitive);
            };
            // A single .lvp file, in any case, opens as a project, and a .lvp among several files
            // is refused, so a project is never mixed with videos to add. For example "a.LVP"
            // opens the project, "a.lvp b.mp4" is an error, and "b.mp4 c.mkv" become videos.
            if (rest.size() == 1 && isProject(rest.first()))
                cl.project = rest.first();
            else if (std::any_of(rest.cbegin(), rest.cend(), isProject))
                return bad(QStringLiteral("Open one project on its own, or give videos to add."));
            else
                cl.videos = rest;
            return cl;
        }
        return bad(parser.given().isEmpty() ? QStringLiteral("Unknown command: ") + arguments.first()
                                            : QStringLiteral("Give --build or --save-project."));
    }
    // From here exactly one of build and save is set; in both modes the positional arguments are
    // the videos.
    cl.mode = build ? Mode::Build : Mode::SaveProject;
    cl.videos = parser.positional();
    if (save) {
        cl.project = parser.value(QStringLiteral("--save-project"));
        // An empty value is refused even when the parser accepted the option.
        if (cl.project.isEmpty())
            return bad(QStringLiteral("--save-project needs the project file to write."));
        if (parser.isSet(QStringLiteral("--project")))
            return bad(QStringLiteral("--project belongs to --build."));
        // Saving needs videos. A build may have none at this point because --project can supply
        // them, and the build checks for an empty project after reading it.
        if (cl.videos.isEmpty())
            return bad(QStringLiteral("You have to add at least one video file."));
        // Options that only shape a build are refused with save rather than silently dropped;
        // --quality is checked further down, after its value.
        for (const char *buildOnly : {"--disc", "--chapters", "--dry-run", "--no-play-all",
                                      "--no-scene-menus", "--menu-music", "--show-subtitles"})
            if (parser.isSet(QLatin1String(buildOnly)))
                return bad(QLatin1String(buildOnly) + QStringLiteral(" belongs to --build."));
    } else if (parser.isSet(QStringLiteral("--project"))) {
        cl.project = parser.value(QStringLiteral("--project"));
    }
    if (parser.isSet(QStringLiteral("--standard"))) {
        const QString value = parser.value(QStringLiteral("--standard"));
        // Case is ignored and the stored value is upper case, so "pal" becomes "PAL"; the error
        // quotes the text as typed.
        const QString upper = value.toUpper();
        if (upper != QLatin1String("NTSC") && upper != QLatin1String("PAL"))
            return bad(QStringLiteral("--standard takes NTSC or PAL, not ") + value);
        cl.standard = upper;
    }
    if (parser.isSet(QStringLiteral("--aspect"))) {
        const QString value = parser.value(QStringLiteral("--aspect"));
        // The aspect must match exactly, with no case folding and no surrounding blanks.
        if (value != QLatin1String("4:3") && value != QLatin1String("16:9"))
            return bad(QStringLiteral("--aspect takes 4:3 or 16:9, not ") + value);
        cl.aspect = value;
    }
    if (parser.isSet(QStringLiteral("--per-page"))) {
        const QString value = parser.value(QStringLiteral("--per-page"));
        // The text is compared before toInt(), so values such as "06" or " 6" are refused instead
        // of converted.
        if (value != QLatin1String("4") && value != QLatin1String("6") && value != QLatin1String("8"))
            return bad(QStringLiteral("--per-page takes 4, 6 or 8, not ") + value);
        cl.perPage = value.toInt();
    }
    if (parser.isSet(QStringLiteral("--disc"))) {
        const QString value = parser.value(QStringLiteral("--disc"));
        if (value != QLatin1String("5") && value != QLatin1String("9"))
            return bad(QStringLiteral("--disc takes 5 or 9, not ") + value);
        cl.disc = value.toInt();
    }
    if (parser.isSet(QStringLiteral("--chapters"))) {
        const QString value = parser.value(QStringLiteral("--chapters"));
        // DecimalText::toInt is strict, so "5min" or "2.5" fail. 0 is accepted and means no
        // chapters, and any value above DiscPlan::MaxChapterMinutes is refused.
        const std::optional<int> minutes = DecimalText::toInt(value);
        if (!minutes || *minutes < 0 || *minutes > DiscPlan::MaxChapterMinutes)
            return bad(QStringLiteral("--chapters takes minutes from 0 (no chapters) to %1, not %2")
                           .arg(DiscPlan::MaxChapterMinutes)
                           .arg(value));
        cl.chapterMinutes = *minutes;
    }
    // Save mode never gets here with --dry-run, because it already returned for that option above,
    // so this is false there.
    cl.dryRun = parser.isSet(QStringLiteral("--dry-run"));
    if (parser.isSet(QStringLiteral("--quality"))) {
        const QString value = parser.value(QStringLiteral("--quality"));
        const std::optional<DiscPlan::QualityChoice> choice = DiscPlan::qualityChoiceFromName(value);
        if (!choice)
            return bad(QStringLiteral("--quality takes auto, fast or best, not ") + value);
        // The value is checked first, so a misspelt quality is reported as a bad value even with
        // --save-project.
        if (save)
            return bad(QStringLiteral("--quality belongs to --build."));
        cl.quality = *choice;
    }
    cl.noPlayAll = parser.isSet(QStringLiteral("--no-play-all"));
    cl.noSceneMenus = parser.isSet(QStringLiteral("--no-scene-menus"));
    cl.showSubtitles = parser.isSet(QStringLiteral("--show-subtitles"));
    // These texts are not checked here, and an empty value still sets the optional, unlike an
    // option that is absent; LumevoraCli makes the paths absolute and checks the background.
    if (parser.isSet(QStringLiteral("--menu-music")))
        cl.menuMusic = parser.value(QStringLiteral("--menu-music"));
    if (parser.isSet(QStringLiteral("--header")))
        cl.header = parser.value(QStringLiteral("--header"));
    if (parser.isSet(QStringLiteral("--footer")))
        cl.footer = parser.value(QStringLiteral("--footer"));
    if (parser.isSet(QStringLiteral("--background")))
        cl.background = parser.value(QStringLiteral("--background"));
    return cl;
}

// Also lists --burn, --list-devices and --play, which parse() does not declare; LumevoraCli::run
// takes --burn and --list-devices before parse() is called.
QString CommandLine::usage()
{
    return QStringLiteral(
        "  lumevora [FILE.lvp | VIDEO ...]\n"
        "      Opens the main window, with the project or with the videos added.\n"
        "  lumevora --build [--project FILE.lvp] [VIDEO ...] [--standard NTSC|PAL] [--aspect 4:3|16:9]\n"
        "                   [--per-page 4|6|8] [--header TEXT] [--footer TEXT] [--background PICTURE]\n"
        "                   [--disc 5|9] [--chapters MINUTES] [--dry-run] [--quality auto|fast|best]\n"
        "                   [--no-play-all] [--no-scene-menus] [--menu-music FILE] [--show-subtitles]\n"
        "      Converts the videos, makes the menus and authors a DVD folder; prints where it is.\n"
        "      With --dry-run prints how the titles fill the disc and converts nothing.\n"
        "  lumevora --save-project FILE.lvp VIDEO ...\n"
        "      Makes the entries and thumbnails of the videos and saves them as a project.\n"
        "  lumevora --burn [--device N | --iso FILE] [--volume-id TEXT] [--verify] [--test-write]\n"
        "      Writes the DVD folder of the last build to a disc, or to a disc image file.\n"
        "  lumevora --list-devices\n"
        "      Lists the DVD writers.\n"
        "  lumevora --play [-fs] [-compact] [-autoquit] FILE|FOLDER|URL ...\n"
        "      Opens the preview player with those entries.\n");
}

// A new parser is built on each call, because makeParser() holds the only copy of the option
// table.
QString CommandLine::help()
{
    return makeParser().helpText();
}

QString CommandLine::version()
{
    return makeParser().versionText();
}
