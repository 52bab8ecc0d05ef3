#include "CommandLine.h"

std::optional<CommandLine> CommandLine::parse(const QStringList &arguments, QString *error)
{
    CommandLine cl;
    const auto bad = [error](const QString &text) -> std::optional<CommandLine> {
        if (error)
            *error = text;
        return std::nullopt;
    };
    if (arguments.isEmpty() || arguments.first() == QLatin1String("--help") ||
        arguments.first() == QLatin1String("-h"))
        return cl;

    int i = 0;
    const QString mode = arguments.at(i++);
    if (mode == QLatin1String("--build")) {
        cl.mode = Mode::Build;
    } else if (mode == QLatin1String("--save-project")) {
        cl.mode = Mode::SaveProject;
        if (i >= arguments.size() || arguments.at(i).startsWith(QLatin1String("--")))
            return bad(QStringLiteral("--save-project needs the project file to write."));
        cl.project = arguments.at(i++);
    } else {
        return bad(QStringLiteral("Unknown command: ") + mode);
    }

    bool optionsDone = false;
    while (i < arguments.size()) {
        const QString arg = arguments.at(i++);
        if (optionsDone || !arg.startsWith(QLatin1String("--"))) {
            cl.videos << arg;
            continue;
        }
        if (arg == QLatin1String("--")) {
            optionsDone = true;
            continue;
        }
        if (i >= arguments.size())
            return bad(arg + QStringLiteral(" needs a value."));
        const QString value = arguments.at(i++);
        if (arg == QLatin1String("--project") && cl.mode == Mode::Build) {
            cl.project = value;
        } else if (arg == QLatin1String("--standard")) {
            const QString upper = value.toUpper();
            if (upper != QLatin1String("NTSC") && upper != QLatin1String("PAL"))
                return bad(QStringLiteral("--standard takes NTSC or PAL, not ") + value);
            cl.standard = upper;
        } else if (arg == QLatin1String("--aspect")) {
            if (value != QLatin1String("4:3") && value != QLatin1String("16:9"))
                return bad(QStringLiteral("--aspect takes 4:3 or 16:9, not ") + value);
            cl.aspect = value;
        } else if (arg == QLatin1String("--per-page")) {
            if (value != QLatin1String("4") && value != QLatin1String("6") && value != QLatin1String("8"))
                return bad(QStringLiteral("--per-page takes 4, 6 or 8, not ") + value);
            cl.perPage = value.toInt();
        } else if (arg == QLatin1String("--header")) {
            cl.header = value;
        } else if (arg == QLatin1String("--footer")) {
            cl.footer = value;
        } else if (arg == QLatin1String("--background")) {
            cl.background = value;
        } else {
            return bad(QStringLiteral("Unknown option: ") + arg);
        }
    }
    if (cl.mode == Mode::SaveProject && cl.videos.isEmpty())
        return bad(QStringLiteral("You have to add at least one video file."));
    return cl;
}

QString CommandLine::usage()
{
    return QStringLiteral(
        "Usage:\n"
        "  lumevora --build [--project FILE.lvp] [VIDEO ...] [--standard NTSC|PAL] [--aspect 4:3|16:9]\n"
        "                   [--per-page 4|6|8] [--header TEXT] [--footer TEXT] [--background PICTURE]\n"
        "      Converts the videos, makes the menus and authors a DVD folder; prints where it is.\n"
        "  lumevora --save-project FILE.lvp VIDEO ...\n"
        "      Makes the entries and thumbnails of the videos and saves them as a project.\n"
        "  lumevora --burn [--device N | --iso FILE] [--volume-id TEXT] [--verify] [--test-write]\n"
        "      Writes the DVD folder of the last build to a disc, or to a disc image file.\n"
        "  lumevora --list-devices\n"
        "      Lists the DVD writers.\n");
}
