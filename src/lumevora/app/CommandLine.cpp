#include "CommandLine.h"

#include "common/cli/CliParser.h"

namespace {

CliParser makeParser()
{
    CliParser parser(
        QStringLiteral("lumevora"), CommandLine::usage(),
        QStringLiteral("Without a mode option the main window opens (with FILE.lvp when given).\n"));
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
    parser.addOption(QStringLiteral("--quality"), QStringLiteral("fast|best"),
                     QStringLiteral("conversion quality; best takes two passes, about three times as long "
                                    "(default: the DVD Type window's choice)"));
    return parser;
}

} // namespace

std::optional<CommandLine> CommandLine::parse(const QStringList &arguments, QString *error)
{
    CommandLine cl;
    const auto bad = [error](const QString &text) -> std::optional<CommandLine> {
        if (error)
            *error = text;
        return std::nullopt;
    };
    CliParser parser = makeParser();
    QString why;
    if (!parser.parse(arguments, &why))
        return bad(why);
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
    if (build && save)
        return bad(QStringLiteral("--build and --save-project cannot be given together."));
    if (!build && !save) {
        // A lone project file opens the window; anything else is a mistake.
        const QStringList rest = parser.positional();
        if (parser.given().isEmpty() && rest.size() == 1 && !rest.first().startsWith(QLatin1Char('-'))) {
            cl.mode = Mode::Window;
            cl.project = rest.first();
            return cl;
        }
        return bad(parser.given().isEmpty() ? QStringLiteral("Unknown command: ") + arguments.first()
                                            : QStringLiteral("Give --build or --save-project."));
    }
    cl.mode = build ? Mode::Build : Mode::SaveProject;
    cl.videos = parser.positional();
    if (save) {
        cl.project = parser.value(QStringLiteral("--save-project"));
        if (cl.project.isEmpty())
            return bad(QStringLiteral("--save-project needs the project file to write."));
        if (parser.isSet(QStringLiteral("--project")))
            return bad(QStringLiteral("--project belongs to --build."));
        if (cl.videos.isEmpty())
            return bad(QStringLiteral("You have to add at least one video file."));
    } else if (parser.isSet(QStringLiteral("--project"))) {
        cl.project = parser.value(QStringLiteral("--project"));
    }
    if (parser.isSet(QStringLiteral("--standard"))) {
        const QString value = parser.value(QStringLiteral("--standard"));
        const QString upper = value.toUpper();
        if (upper != QLatin1String("NTSC") && upper != QLatin1String("PAL"))
            return bad(QStringLiteral("--standard takes NTSC or PAL, not ") + value);
        cl.standard = upper;
    }
    if (parser.isSet(QStringLiteral("--aspect"))) {
        const QString value = parser.value(QStringLiteral("--aspect"));
        if (value != QLatin1String("4:3") && value != QLatin1String("16:9"))
            return bad(QStringLiteral("--aspect takes 4:3 or 16:9, not ") + value);
        cl.aspect = value;
    }
    if (parser.isSet(QStringLiteral("--per-page"))) {
        const QString value = parser.value(QStringLiteral("--per-page"));
        if (value != QLatin1String("4") && value != QLatin1String("6") && value != QLatin1String("8"))
            return bad(QStringLiteral("--per-page takes 4, 6 or 8, not ") + value);
        cl.perPage = value.toInt();
    }
    if (parser.isSet(QStringLiteral("--quality"))) {
        const QString value = parser.value(QStringLiteral("--quality"));
        const QString lower = value.toLower();
        if (lower != QLatin1String("fast") && lower != QLatin1String("best"))
            return bad(QStringLiteral("--quality takes fast or best, not ") + value);
        if (save)
            return bad(QStringLiteral("--quality belongs to --build."));
        cl.quality = lower;
    }
    if (parser.isSet(QStringLiteral("--header")))
        cl.header = parser.value(QStringLiteral("--header"));
    if (parser.isSet(QStringLiteral("--footer")))
        cl.footer = parser.value(QStringLiteral("--footer"));
    if (parser.isSet(QStringLiteral("--background")))
        cl.background = parser.value(QStringLiteral("--background"));
    return cl;
}

QString CommandLine::usage()
{
    return QStringLiteral(
        "  lumevora [FILE.lvp]\n"
        "      Opens the main window.\n"
        "  lumevora --build [--project FILE.lvp] [VIDEO ...] [--standard NTSC|PAL] [--aspect 4:3|16:9]\n"
        "                   [--per-page 4|6|8] [--header TEXT] [--footer TEXT] [--background PICTURE]\n"
        "                   [--quality fast|best]\n"
        "      Converts the videos, makes the menus and authors a DVD folder; prints where it is.\n"
        "  lumevora --save-project FILE.lvp VIDEO ...\n"
        "      Makes the entries and thumbnails of the videos and saves them as a project.\n"
        "  lumevora --burn [--device N | --iso FILE] [--volume-id TEXT] [--verify] [--test-write]\n"
        "      Writes the DVD folder of the last build to a disc, or to a disc image file.\n"
        "  lumevora --list-devices\n"
        "      Lists the DVD writers.\n"
        "  lumevora --play [-fs] [-compact] [-autoquit] FILE|FOLDER|URL ...\n"
        "      Opens the preview player with those entries.\n");
}

QString CommandLine::help()
{
    return makeParser().helpText();
}

QString CommandLine::version()
{
    return makeParser().versionText();
}
