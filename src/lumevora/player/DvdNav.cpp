/*
 * Keeps what mplayer's output tells about a played disc and builds the slave commands that
 * navigate it. readLine matches each line against a few patterns and updates the titles, the title
 * playing and the menu state. requestTitle records a title the player asked for, so that the next
 * title set mplayer names can be mapped back to it. With the disc's title table set, titleInSet
 * resolves a reported set into one title. The DvdNav functions only format command strings.
 */
#include "lumevora/player/DvdNav.h"

#include <QRegularExpression>

#include <algorithm>
#include <cstdlib>

// Chapter 1 and any chapter past the known list start at 0; any other chapter starts where the one
// before it ends, so ends {300, 900, 1500} give chapter 3 a start of 900.
int DvdTitle::chapterStart(int chapter) const
{
    if (chapter <= 1 || chapter - 2 >= chapterEnds.size())
        return 0;
    return chapterEnds.at(chapter - 2);
}

const DvdTitle *DvdDisc::title(int number) const
{
    for (const DvdTitle &t : m_titles)
        if (t.number == number)
            return &t;
    return nullptr;
}

// When no title has this number, an empty one is added so that m_titles stays in ascending order.
DvdTitle &DvdDisc::titleEntry(int number)
{
    for (DvdTitle &t : m_titles)
        if (t.number == number)
            return t;
    DvdTitle added;
    added.number = number;
    // Titles come in order; an odd one still goes to its place.
    qsizetype at = 0;
    while (at < m_titles.size() && m_titles.at(at).number < number)
        ++at;
    m_titles.insert(at, added);
    return m_titles[at];
}

// Returns the first chapter whose end lies after second: with ends {300, 900, 1500}, second 0 is
// chapter 1, second 300 is chapter 2, and anything from 1500 on stays in the last chapter, 3.
int DvdDisc::chapterAt(int second) const
{
    const DvdTitle *playing = title(m_currentTitle);
    if (!playing || playing->chapterEnds.isEmpty() || second < 0)
        return 0;
    for (int i = 0; i < playing->chapterEnds.size(); ++i)
        if (second < playing->chapterEnds.at(i))
            return i + 1;
    return int(playing->chapterEnds.size());
}

bool DvdDisc::setCurrent(int number)
{
    const bool changed = number != m_currentTitle;
    m_currentTitle = number;
    return changed;
}

bool DvdDisc::requestTitle(int number)
{
    // Without a table any positive number is accepted; with one, the number must be a row of it,
    // and that row's title set becomes the set playing.
    if (number < 1 || (!m_table.isEmpty() && number > m_table.size()))
        return false;
    m_requestedTitle = number;
    m_guessed = false;
    if (!m_table.isEmpty())
        m_playingSet = m_table.at(number - 1).titleSet;
    return setCurrent(number);
}

int DvdDisc::titleInSet(int titleSet) const
{
    QList<int> candidates;
    for (const IfoTitle &t : m_table)
        if (t.titleSet == titleSet)
            candidates << t.number;
    if (candidates.isEmpty())
        return 0;
    // A requested title in this set wins. Otherwise the first title whose running time is within a
    // second of the last reported length is chosen, and failing both, the set's first title.
    if (candidates.contains(m_requestedTitle))
        return m_requestedTitle;
    // Several titles share the set: the first whose running time is the
    // one mplayer reports for what plays.
    if (m_playingLength >= 0)
        for (int number : candidates)
            if (const DvdTitle *t = title(number); t && std::abs(t->seconds - m_playingLength) < 1.0)
                return number;
    return candidates.first();
}

bool DvdDisc::readLine(const QString &line)
{
    // A disc has at most 99 titles and 999 chapters per title; larger numbers
    // in the output are not believed.
    static const QRegularExpression titleValue(
        QStringLiteral("^ID_DVD_TITLE_(\\d{1,2})_(LENGTH|CHAPTERS)=(.*)$"));
    static const QRegularExpression chapterList(QStringLiteral("^TITLE (\\d{1,2}), CHAPTERS: (.*)$"));
    static const QRegularExpression switched(QStringLiteral("^DVDNAV, switched to title: (\\d{1,2})$"));
    // The title itself, printed with the player's verbose messages on.
    static const QRegularExpression newTitle(QStringLiteral("^DVDNAV, NEW TITLE (\\d{1,2})$"));
    static const QRegularExpression length(QStringLiteral("^(?:ID|ANS)_LENGTH=([0-9.]{1,12})$"));

    // A menu that starts drops the pending request, so the following set switch is resolved by
    // length instead of by an old request.
    if (line == QLatin1String("DVDNAV_TITLE_IS_MENU") || line == QLatin1String("DVDNAV_TITLE_IS_MOVIE")) {
        const bool menu = line.endsWith(QLatin1String("MENU"));
        const bool changed = menu != m_inMenu;
        m_inMenu = menu;
        if (menu && changed)
            m_requestedTitle = 0; // what plays next is the menu's choice
        return changed;
    }
    // A title printed directly is taken as it stands: it clears the request and the guess flag
    // and, with a table, sets the playing set.
    if (const auto m = newTitle.match(line); m.hasMatch()) {
        const int number = m.captured(1).toInt();
        // 0 while a menu plays: the title shown stays.
        if (number < 1 || (!m_table.isEmpty() && number > m_table.size()))
            return false;
        m_requestedTitle = 0;
        m_guessed = false;
        if (!m_table.isEmpty())
            m_playingSet = m_table.at(number - 1).titleSet;
        return setCurrent(number);
    }
    if (const auto m = switched.match(line); m.hasMatch()) {
        // mplayer names the title set here, not the title.
        const int set = m.captured(1).toInt();
        if (m_table.isEmpty())
            return setCurrent(set);
        // A new set forgets the old length. With no matching request the pick counts as guessed,
        // so a later length line can still correct it. A set absent from the table leaves the
        // current title unchanged.
        m_playingSet = set;
        m_playingLength = -1;
        const int number = titleInSet(set);
        // A request is answered by the first set mplayer names after it.
        m_guessed = number != m_requestedTitle;
        m_requestedTitle = 0;
        return number >= 1 && setCurrent(number);
    }
    if (const auto m = length.match(line); m.hasMatch()) {
        bool ok = false;
        const double seconds = m.captured(1).toDouble(&ok);
        if (!ok)
            return false;
        m_playingLength = seconds;
        // Only a guessed title is chosen again, now among its set's titles by this running time.
        if (!m_guessed || m_playingSet < 1)
            return false;
        return setCurrent(titleInSet(m_playingSet));
    }
    if (const auto m = titleValue.match(line); m.hasMatch()) {
        const int number = m.captured(1).toInt();
        if (number < 1)
            return false;
        DvdTitle &t = titleEntry(number);
        if (m.captured(2) == QLatin1String("LENGTH")) {
            bool ok = false;
            const double seconds = m.captured(3).trimmed().toDouble(&ok); // C locale, always '.'
            if (ok && seconds >= 0 && seconds < 1e7)
                t.seconds = seconds;
        }
        // Every title value line counts as a change; a CHAPTERS line only creates the title's
        // entry.
        return true;
    }
    if (const auto m = chapterList.match(line); m.hasMatch()) {
        const int number = m.captured(1).toInt();
        if (number < 1)
            return false;
        QList<int> ends;
        const QStringList times = m.captured(2).split(QLatin1Char(','), Qt::SkipEmptyParts);
        for (const QString &time : times) {
            const QStringList parts = time.trimmed().split(QLatin1Char(':'));
            if (parts.size() != 3 || ends.size() >= 999)
                return false;
            // Each hh:mm:ss entry adds up as ((h × 60) + m) × 60 + s, so 01:02:03 gives 3723. A
            // malformed entry, a part above 99 or more than 999 entries rejects the whole line and
            // keeps the title's old chapters.
            int seconds = 0;
            for (const QString &part : parts) {
                bool ok = false;
                const int n = part.toInt(&ok);
                if (!ok || n < 0 || n > 99)
                    return false;
                seconds = seconds * 60 + n;
            }
            ends << seconds;
        }
        titleEntry(number).chapterEnds = ends;
        return true;
    }
    return false;
}

namespace DvdNav {

QString buttonCommand(Button button)
{
    switch (button) {
    case Button::Up:
        return QStringLiteral("dvdnav up");
    case Button::Down:
        return QStringLiteral("dvdnav down");
    case Button::Left:
        return QStringLiteral("dvdnav left");
    case Button::Right:
        return QStringLiteral("dvdnav right");
    case Button::Select:
        return QStringLiteral("dvdnav select");
    case Button::Menu:
        return QStringLiteral("dvdnav menu");
    }
    return QString();
}

QString pointCommand(const QPoint &pixel)
{
    return QStringLiteral("set_mouse_pos %1 %2").arg(pixel.x()).arg(pixel.y());
}

QStringList clickCommands(const QPoint &pixel)
{
    return {pointCommand(pixel), buttonCommand(Button::Select)};
}

// Step -2 gives "seek_chapter -2 0" and step 3 gives "seek_chapter +3 0"; step 0 is written as +0.
QString chapterStepCommand(int step)
{
    // Relative chapter seek; mplayer stays inside the playing title.
    return QStringLiteral("seek_chapter %1%2 0")
        .arg(step < 0 ? QLatin1Char('-') : QLatin1Char('+'))
        .arg(std::abs(step));
}

// Chapter 3 gives "seek_chapter 2 1", and chapter 1 or less gives 0.
QString chapterCommand(int chapter)
{
    // mplayer counts chapters from 0 in an absolute seek.
    return QStringLiteral("seek_chapter %1 1").arg(std::max(0, chapter - 1));
}

QString titleCommand(int title)
{
    return QStringLiteral("switch_title %1").arg(title);
}

} // namespace DvdNav
