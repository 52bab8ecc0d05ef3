#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

/**
 * @brief The one argument parser of both programs' command lines.
 *
 * Options are "--name" flags or "--name VALUE" / "--name=VALUE"; a value is
 * always the next argument, whatever it looks like (a caption may start with
 * "--"). Everything else is positional; after "--" every argument is.
 * "-h" is "--help". Single-dash words other than "-h" are positional, so a
 * mode may read its own short switches from positional().
 */
class CliParser
{
public:
    /** @p usage: the "Usage:" lines, @p notes: text printed after the options. */
    CliParser(QString program, QString usage, QString notes = QString());

    /** Declares an option; an empty @p valueName makes it a flag. */
    void addOption(const QString &name, const QString &valueName, const QString &help);
    /** --help and --version are always known. */

    /** False with @p error set for an unknown option or a missing value. */
    bool parse(const QStringList &arguments, QString *error);

    bool isSet(const QString &name) const { return m_values.contains(name); }
    /** The last value given for @p name (empty when not given). */
    QString value(const QString &name) const;
    QStringList values(const QString &name) const { return m_values.value(name); }
    QStringList positional() const { return m_positional; }
    /** Option names in the order given (repeats included). */
    QStringList given() const { return m_given; }

    bool helpWanted() const { return isSet(QStringLiteral("--help")); }
    bool versionWanted() const { return isSet(QStringLiteral("--version")); }
    /** Usage, options with their help, notes and the exit codes. */
    QString helpText() const;
    /** "<program> <version>". */
    QString versionText() const;

    /**
     * The arguments as text, or an error naming the first one whose bytes are
     * not text in the system's encoding: such a name would turn into another
     * name (with U+FFFD) that no file has, so it is refused before any work.
     */
    static QStringList decodeArguments(int argc, const char *const *argv, QString *error);

private:
    struct Option
    {
        QString name;
        QString valueName;
        QString help;
    };
    const Option *find(const QString &name) const;

    QString m_program;
    QString m_usage;
    QString m_notes;
    QList<Option> m_options;
    QHash<QString, QStringList> m_values;
    QStringList m_positional;
    QStringList m_given;
};
