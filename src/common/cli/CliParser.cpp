/*
 * Parses a command line into option values, positional words and the order in which options were
 * given, and builds the help and version texts. The constructor registers --help and --version
 * before any addOption call, so both always head the help's option list. parse clears all three
 * result collections on each call. It looks up each "--name" among the declared options and takes
 * the value after "=" or from the next argument. decodeArguments turns argv into text beforehand
 * and refuses arguments whose bytes do not survive a round trip through the local encoding.
 */
#include "common/cli/CliParser.h"

#include "common/cli/ExitCode.h"

#ifndef ORVANTA_VERSION
#error "ORVANTA_VERSION must be set by the build"
#endif

// Must match the constants in ExitCode.h. CliParser::helpText appends this table to every help
// text.
QString ExitCode::helpText()
{
    return QStringLiteral("Exit codes:\n"
                          "  0    success\n"
                          "  1    the work failed\n"
                          "  2    bad arguments\n"
                          "  3    an input cannot be used (missing or unreadable file)\n"
                          "  130  interrupted (SIGINT or SIGTERM); partial outputs removed\n");
}

CliParser::CliParser(QString program, QString usage, QString notes)
    : m_program(std::move(program)), m_usage(std::move(usage)), m_notes(std::move(notes))
{
    addOption(QStringLiteral("--help"), QString(), QStringLiteral("print this help and exit"));
    addOption(QStringLiteral("--version"), QString(), QStringLiteral("print the version and exit"));
}

// Duplicates are not checked. A name added twice is listed twice in the help, and find returns the
// first one.
void CliParser::addOption(const QString &name, const QString &valueName, const QString &help)
{
    m_options.append({name, valueName, help});
}

// Searches in declaration order. The returned pointer is valid only until m_options changes,
// because appending may reallocate the list.
const CliParser::Option *CliParser::find(const QString &name) const
{
    for (const Option &option : m_options)
        if (option.name == name)
            return &option;
    return nullptr;
}

QString CliParser::value(const QString &name) const
{
    // Repeated options keep every value and this returns the last, so "--out a --out b" gives "b".
    // A flag stores an empty string, so isSet, not value, tells whether a flag was given.
    const QStringList list = m_values.value(name);
    return list.isEmpty() ? QString() : list.last();
}

bool CliParser::parse(const QStringList &arguments, QString *error)
{
    m_values.clear();
    m_positional.clear();
    m_given.clear();
    // Stores the message only when error is non-null and always returns false, so each failure can
    // end with return bad(...).
    const auto bad = [error](const QString &text) {
        if (error)
            *error = text;
        return false;
    };
    bool optionsDone = false;
    for (int i = 0; i < arguments.size(); ++i) {
        const QString arg = arguments.at(i);
        // A lone "-" is positional. After "--", every argument is positional, including a later
        // "--" or "-h".
        if (optionsDone || !arg.startsWith(QLatin1String("-")) || arg == QLatin1String("-")) {
            m_positional << arg;
            continue;
        }
        if (arg == QLatin1String("--")) {
            optionsDone = true;
            continue;
        }
        // "-h" is stored under "--help" with an empty value, so helpWanted and given() see it
        // exactly as they see the long form.
        if (arg == QLatin1String("-h")) {
            m_given << QStringLiteral("--help");
            m_values[QStringLiteral("--help")] << QString();
            continue;
        }
        // Any other single-dash word, such as "-x" or "-5", is kept as positional for the caller
        // to read.
        if (!arg.startsWith(QLatin1String("--"))) {
            m_positional << arg;
            continue;
        }
        // Splits at the first '=', so "--out=a=b" gives the name "--out" and the value "a=b".
        // "--=x" yields the name "--", which is reported as unknown.
        const qsizetype equals = arg.indexOf(QLatin1Char('='));
        const QString name = equals > 0 ? arg.left(equals) : arg;
        const Option *option = find(name);
        if (!option)
            return bad(QStringLiteral("Unknown option: ") + name);
        QString value;
        if (option->valueName.isEmpty()) {
            if (equals > 0)
                return bad(name + QStringLiteral(" takes no value."));
        } else if (equals > 0) {
            value = arg.mid(equals + 1);
        } else if (i + 1 < arguments.size()) {
            value = arguments.at(++i);
        } else {
            return bad(name + QStringLiteral(" needs a value."));
        }
        // A later failure returns false with the options parsed so far still stored.
        m_given << name;
        m_values[name] << value;
    }
    return true;
}

QString CliParser::helpText() const
{
    QString text = QStringLiteral("Usage:\n") + m_usage;
    if (!text.endsWith(QLatin1Char('\n')))
        text += QLatin1Char('\n');
    text += QStringLiteral("\nOptions:\n");
    // The width is that of the longest "name VALUE" head, and each head is padded to width + 2.
    // With "--help" and "--out FILE" (10 characters), every help text starts at column 2 + 12 =
    // 14.
    int width = 0;
    QStringList heads;
    for (const Option &o : m_options) {
        heads << (o.valueName.isEmpty() ? o.name : o.name + QLatin1Char(' ') + o.valueName);
        width = std::max(width, int(heads.last().size()));
    }
    for (int i = 0; i < m_options.size(); ++i)
        text += QStringLiteral("  ") + heads.at(i).leftJustified(width + 2) + m_options.at(i).help +
                QLatin1Char('\n');
    if (!m_notes.isEmpty()) {
        text += QLatin1Char('\n') + m_notes;
        if (!text.endsWith(QLatin1Char('\n')))
            text += QLatin1Char('\n');
    }
    // A blank line and the exit-code table end every help text.
    return text + QLatin1Char('\n') + ExitCode::helpText();
}

QString CliParser::versionText() const
{
    return m_program + QLatin1Char(' ') + QStringLiteral(ORVANTA_VERSION);
}

QStringList CliParser::decodeArguments(int argc, const char *const *argv, QString *error)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i) {
        const QByteArray bytes(argv[i]);
        const QString text = QString::fromLocal8Bit(bytes);
        // A byte sequence that is not valid in the local encoding decodes to U+FFFD and encodes
        // back to different bytes. Such an argument stops the loop and an empty list is returned.
        // A zero argc also gives an empty list, but with error cleared, so only error tells the
        // two apart.
        if (text.toLocal8Bit() != bytes) {
            QString shown = text;
            // The replacement characters are shown as '?' in the message.
            shown.replace(QChar::ReplacementCharacter, QLatin1Char('?'));
            if (error)
                *error = QStringLiteral("The name \"%1\" is not valid text in this system's encoding "
                                        "(UTF-8) and cannot be used. Rename it and try again.")
                             .arg(shown);
            return {};
        }
        arguments.append(text);
    }
    if (error)
        error->clear();
    return arguments;
}
