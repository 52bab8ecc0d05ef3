#pragma once

#include <algorithm>
#include <array>
#include <optional>

#include <QMap>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

/**
 * @brief Plays the navigation of a disc as a player would, from the commands
 * the DVD tools decompile (the "dvdauthor.xml" of dvdunauthor): the first
 * play, the menus' pre commands and button jump pads, the titles' post
 * commands, the general registers and the highlighted button.
 *
 * Only the statements such discs use are understood; anything else fails the
 * step with its text, so a command no test expected shows up at once.
 */
class DiscCommands
{
public:
    /** Where the player is: a menu with a highlighted button, or a title. */
    struct Place
    {
        bool menu = true;
        int number = 0;  ///< menu (pgc) or title number
        int chapter = 1; ///< titles: where it starts
        int button = 1;  ///< menus: the highlighted button
        QString error;   ///< a command that was not understood

        QString text() const
        {
            if (!error.isEmpty())
                return QStringLiteral("error: ") + error;
            return menu ? QStringLiteral("menu %1 button %2").arg(number).arg(button)
                        : QStringLiteral("title %1 chapter %2").arg(number).arg(chapter);
        }
    };

    explicit DiscCommands(const QString &xml)
    {
        const QString menus =
            xml.section(QStringLiteral("<menus"), 1).section(QStringLiteral("</menus>"), 0, 0);
        const QString titles =
            xml.section(QStringLiteral("<titles>"), 1).section(QStringLiteral("</titles>"), 0, 0);
        m_firstPlay = block(xml.section(QStringLiteral("<fpc>"), 1).section(QStringLiteral("</fpc>"), 0, 0));
        const QStringList menuPgcs = menus.split(QStringLiteral("<pgc"));
        for (int i = 1; i < menuPgcs.size(); ++i) {
            const QString &pgc = menuPgcs.at(i);
            m_menuPre[i] =
                block(pgc.section(QStringLiteral("<pre>"), 1).section(QStringLiteral("</pre>"), 0, 0));
            m_menuPost[i] =
                block(pgc.section(QStringLiteral("<post>"), 1).section(QStringLiteral("</post>"), 0, 0));
            if (pgc.contains(QStringLiteral("entry=\"root\"")))
                m_root = i;
            m_buttons[i] = int(pgc.count(QStringLiteral("<button ")));
        }
        const QStringList titlePgcs = titles.split(QStringLiteral("<pgc"));
        for (int i = 1; i < titlePgcs.size(); ++i)
            m_titlePost[i] = block(titlePgcs.at(i)
                                       .section(QStringLiteral("<post>"), 1)
                                       .section(QStringLiteral("</post>"), 0, 0));
    }

    /** Menus with pictures (the authoring tool adds a bare one of its own). */
    int menus() const
    {
        return int(std::count_if(m_buttons.begin(), m_buttons.end(), [](int b) { return b > 0; }));
    }
    int buttons(int menu) const { return m_buttons.value(menu); }

    /** Inserting the disc. */
    Place start() { return follow(run(m_firstPlay)); }
    /** Choosing button @p button on menu @p menu. */
    Place press(int menu, int button)
    {
        m_g[15] = button; // the button's own command: the jump pad's number
        return follow(run(m_menuPost.value(menu)));
    }
    /** Title @p title playing to its end. */
    Place end(int title) { return follow(run(m_titlePost.value(title))); }
    int g(int index) const { return m_g.at(size_t(index)); }

private:
    static QStringList block(const QString &text)
    {
        QStringList lines;
        for (const QString &line : text.split(QLatin1Char('\n'))) {
            QString t = line.trimmed();
            t.remove(QRegularExpression(QStringLiteral("<!--.*-->")));
            t = t.trimmed();
            if (!t.isEmpty())
                lines << t;
        }
        return lines;
    }

    int value(const QString &operand) const
    {
        if (operand.startsWith(QLatin1Char('g')))
            return m_g.at(size_t(operand.mid(1).toInt()));
        return operand.toInt();
    }

    bool test(const QString &condition) const
    {
        static const QRegularExpression re(
            QStringLiteral("^(\\S+) (==|!=|eq|ne|le|lt|ge|gt|<=|>=|<|>) (\\S+)$"));
        const QRegularExpressionMatch m = re.match(condition);
        if (!m.hasMatch())
            return false;
        const int a = value(m.captured(1));
        const int b = value(m.captured(3));
        const QString op = m.captured(2);
        if (op == QLatin1String("==") || op == QLatin1String("eq"))
            return a == b;
        if (op == QLatin1String("!=") || op == QLatin1String("ne"))
            return a != b;
        if (op == QLatin1String("le") || op == QLatin1String("<="))
            return a <= b;
        if (op == QLatin1String("lt") || op == QLatin1String("<"))
            return a < b;
        if (op == QLatin1String("ge") || op == QLatin1String(">="))
            return a >= b;
        return a > b;
    }

    /** Runs @p lines to a jump; nullopt place when it falls off the end. */
    Place run(const QStringList &lines)
    {
        static const QRegularExpression assign(QStringLiteral("^(g\\d+|button) = (\\S+);$"));
        static const QRegularExpression ifOpen(QStringLiteral("^if \\((.*)\\) \\{$"));
        static const QRegularExpression jumpTitle(QStringLiteral("^jump title (\\d+)(?: chapter (\\d+))?;$"));
        static const QRegularExpression jumpMenu(QStringLiteral("^jump (?:pgc|menu) (\\d+);$"));
        Place place;
        place.number = 0;
        for (int pc = 0, steps = 0; pc < lines.size() && steps < 1000; ++pc, ++steps) {
            const QString &s = lines.at(pc);
            QRegularExpressionMatch m;
            if (s.endsWith(QLatin1Char(':')) || s == QLatin1String("}")) {
                continue;
            } else if ((m = assign.match(s)).hasMatch()) {
                if (m.captured(1) == QLatin1String("button"))
                    m_button = value(m.captured(2)) / 1024;
                else
                    m_g[size_t(m.captured(1).mid(1).toInt())] = value(m.captured(2));
            } else if ((m = ifOpen.match(s)).hasMatch()) {
                if (!test(m.captured(1))) {
                    // Skip to the matching closing brace.
                    int depth = 1;
                    while (depth > 0 && ++pc < lines.size())
                        depth += lines.at(pc).endsWith(QLatin1Char('{')) ? 1
                                 : lines.at(pc) == QLatin1String("}")    ? -1
                                                                         : 0;
                }
            } else if (s.startsWith(QLatin1String("goto "))) {
                const int target = int(lines.indexOf(s.mid(5).chopped(1) + QLatin1Char(':')));
                if (target < 0) {
                    place.error = s;
                    return place;
                }
                pc = target;
            } else if ((m = jumpTitle.match(s)).hasMatch()) {
                place.menu = false;
                place.number = m.captured(1).toInt();
                place.chapter = m.captured(2).isEmpty() ? 1 : m.captured(2).toInt();
                return place;
            } else if ((m = jumpMenu.match(s)).hasMatch()) {
                place.number = m.captured(1).toInt();
                return place;
            } else if (s.startsWith(QLatin1String("call menu entry root")) ||
                       s.startsWith(QLatin1String("jump titleset 1 menu entry root"))) {
                place.number = m_root;
                return place;
            } else if (s == QLatin1String("jump cell 1;")) {
                place.number = -1; // stays on the page
                return place;
            } else {
                place.error = s;
                return place;
            }
        }
        place.number = -1;
        return place;
    }

    /** Enters a menu: its pre commands run, which may pass on to another. */
    Place follow(Place place)
    {
        for (int hops = 0; place.error.isEmpty() && place.menu && place.number > 0 && hops < 10; ++hops) {
            m_current = place.number;
            const Place next = run(m_menuPre.value(place.number));
            if (!next.error.isEmpty())
                return next;
            if (next.number <= 0 || !next.menu) {
                if (!next.menu)
                    return next;
                place.button = m_button;
                return place;
            }
            place = next;
        }
        if (place.menu && place.number == -1) {
            place.number = m_current;
            place.button = m_button;
        }
        return place;
    }

    QStringList m_firstPlay;
    QMap<int, QStringList> m_menuPre;
    QMap<int, QStringList> m_menuPost;
    QMap<int, QStringList> m_titlePost;
    QMap<int, int> m_buttons;
    int m_root = 1;
    int m_current = 0;
    int m_button = 1;
    std::array<int, 16> m_g{};
};
