/*
 * Builds the playlist and steps through it. addPath() walks files, folders and m3u lists
 * recursively through add(), addFolder() and addList(). m_visited stops repeats, and the depth and
 * folder limits bound the walk. m_adding holds back changed() until the outer call ends. step()
 * and markPlaying() move the Playing state between rows, and the selection flags drive moving and
 * deleting rows.
 */
#include "lumevora/player/plist.h"

#include <algorithm>
#include <stdexcept>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSaveFile>

#include "lumevora/player/Locale.h"
#include "lumevora/player/Target.h"

namespace {

// A list that names itself, or folders linked in a ring, would otherwise add
// without end; deeper nesting than this is no real collection either.
constexpr int kMaxDepth = 64;

// Sorts in plain code-unit order, so upper case comes first: "Zoo" sorts before "apple".
QStringList sortedNames(QStringList names)
{
    std::sort(names.begin(), names.end(),
              [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseSensitive) < 0; });
    return names;
}

} // namespace

void TPlaylist::checkIndex(int index) const
{
    if (index < 0 || index >= m_entries.size())
        throw std::out_of_range("invalid playlist item");
}

void TPlaylist::notify()
{
    if (m_adding == 0)
        emit changed();
}

void TPlaylist::clear()
{
    m_entries.clear();
    notify();
}

int TPlaylist::addPath(const QString &path)
{
    if (m_adding == 0)
        m_visited.clear();
    ++m_adding;
    add(path, 0);
    --m_adding;
    notify();
    // Returns the index of the list's last row, not necessarily a row this call added; the result
    // is -1 when the list is still empty.
    return count() - 1;
}

void TPlaylist::add(const QString &path, int depth)
{
    const QFileInfo info(path);
    // Address text is never read as a folder. A DVD folder becomes one entry instead of its files.
    if (!PlayerTarget::isUrlText(path) && info.isDir()) {
        if (!PlayerTarget::dvdDevice(path).isEmpty()) {
            appendEntry({TPlaylistEntry::NotPlayed, 0, path, QStringLiteral("DVD")});
            return;
        }
        addFolder(path, depth);
        return;
    }
    // The list is opened once as a probe, so an unreadable .m3u file falls through and is added as
    // a plain entry.
    if (info.suffix().compare(QLatin1String("m3u"), Qt::CaseInsensitive) == 0 && info.isFile()) {
        QFile probe(path);
        if (probe.open(QIODevice::ReadOnly)) {
            probe.close();
            addList(path, depth);
            return;
        }
    }
    appendEntry({TPlaylistEntry::NotPlayed, 0, path, PlayerTarget::resolve(path).displayName});
}

void TPlaylist::addFolder(const QString &folder, int depth)
{
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    // Folders are keyed by canonical path, so a link back to a folder already read is skipped. An
    // empty canonical path means the folder does not exist. The limit also counts lists already
    // read.
    if (depth > kMaxDepth || canonical.isEmpty() || m_visited.contains(canonical) ||
        m_visited.size() >= m_folderLimit)
        return;
    m_visited.insert(canonical);
    const QDir dir(folder);
    QStringList folders;
    QStringList files;
    // Without QDir::Hidden hidden items are left out; dot names are skipped as well.
    const QFileInfoList items =
        dir.entryInfoList(QDir::Dirs | QDir::Files | QDir::NoDotAndDotDot, QDir::Unsorted);
    for (const QFileInfo &item : items) {
        if (item.fileName().startsWith(QLatin1Char('.')))
            continue;
        if (item.isDir())
            folders << item.fileName();
        else if (PlayerTexts::hasKnownExtension(item.fileName()))
            files << item.fileName();
    }
    // Subfolders come first, each expanded fully, then the folder's own files; both groups are
    // sorted.
    for (const QString &name : sortedNames(folders))
        add(dir.filePath(name), depth + 1);
    for (const QString &name : sortedNames(files))
        appendEntry({TPlaylistEntry::NotPlayed, 0, dir.filePath(name),
                     PlayerTarget::resolve(dir.filePath(name)).displayName});
}

void TPlaylist::addList(const QString &file, int depth)
{
    const QFileInfo info(file);
    const QString canonical = info.canonicalFilePath();
    if (depth > kMaxDepth || m_visited.contains(canonical))
        return;
    m_visited.insert(canonical);
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return;
    const QByteArray bytes = f.readAll();
    QString text = QString::fromUtf8(bytes);
    // Bytes that are not valid UTF-8 are read again as Latin-1, which maps every byte to one
    // character.
    if (text.contains(QChar::ReplacementCharacter))
        text = QString::fromLatin1(bytes);
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    const QDir base = info.absoluteDir();
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (QString line : lines) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        // A line with a colon or a leading slash or backslash is kept as written. Other lines
        // resolve against the list's folder: "sub/../a.mp3" beside "/m/list.m3u" becomes
        // "/m/a.mp3".
        const bool absolute =
            line.size() > 1 && (line.contains(QLatin1Char(':')) || line.startsWith(QLatin1Char('/')) ||
                                line.startsWith(QLatin1Char('\\')));
        add(absolute ? line : QDir::cleanPath(base.absoluteFilePath(line)), depth + 1);
    }
}

void TPlaylist::appendEntry(const TPlaylistEntry &entry)
{
    m_entries.append(entry);
    notify();
}

TPlaylistEntry TPlaylist::entry(int index) const
{
    checkIndex(index);
    return m_entries.at(index);
}

bool TPlaylist::selectedFlag(int index) const
{
    checkIndex(index);
    return m_entries.at(index).selected != 0;
}

void TPlaylist::setSelectedFlag(int index, bool value)
{
    checkIndex(index);
    m_entries[index].selected = value ? 1 : 0;
}

void TPlaylist::setState(int index, quint8 state)
{
    checkIndex(index);
    m_entries[index].state = state;
    notify();
}

int TPlaylist::currentIndex() const
{
    for (int i = 0; i < m_entries.size(); ++i)
        if (m_entries.at(i).state == TPlaylistEntry::Playing)
            return i;
    return -1;
}

int TPlaylist::step(quint8 mark, int offset)
{
    const int n = count();
    const int current = currentIndex();
    int start = 0;
    // The current row gets its mark before the next row is chosen, so shuffle no longer sees it as
    // NotPlayed. With no current row, counting starts at row 0.
    if (current >= 0) {
        m_entries[current].state = mark;
        start = current;
    }
    int next = -1;
    if (n == 0) {
        next = -1;
    } else if (!m_shuffle) {
        // Example: with 5 rows, current 4 and offset 1, next is 5, which becomes 0 with repeat and
        // -1 without.
        next = start + offset;
        if (next >= n)
            next = m_repeat ? 0 : -1;
        else if (next < 0)
            next = m_repeat ? n - 1 : -1;
    } else if (m_repeat) {
        next = int(QRandomGenerator::global()->bounded(n));
    } else {
        const bool anyLeft = std::any_of(m_entries.cbegin(), m_entries.cend(), [](const TPlaylistEntry &e) {
            return e.state == TPlaylistEntry::NotPlayed;
        });
        // The loop ends because at least one NotPlayed row exists. If none is left, -1 reports
        // that every row has been played or skipped.
        if (anyLeft) {
            do {
                next = int(QRandomGenerator::global()->bounded(n));
            } while (m_entries.at(next).state != TPlaylistEntry::NotPlayed);
        }
    }
    notify();
    return next;
}

void TPlaylist::markPlaying(int index)
{
    if (index < 0 || index >= m_entries.size())
        return;
    m_entries[index].state = TPlaylistEntry::Playing;
    notify();
    emit playingRowChanged(index);
}

void TPlaylist::moveSelectedUp()
{
    // One upward pass: each selected row moves past an unselected neighbour above it, so a block
    // of selected rows moves up as a whole.
    for (int i = 0; i + 1 < m_entries.size(); ++i)
        if (m_entries.at(i + 1).selected && !m_entries.at(i).selected)
            m_entries.swapItemsAt(i, i + 1);
    notify();
}

void TPlaylist::moveSelectedDown()
{
    for (int i = int(m_entries.size()) - 2; i >= 0; --i)
        if (m_entries.at(i).selected && !m_entries.at(i + 1).selected)
            m_entries.swapItemsAt(i, i + 1);
    notify();
}

void TPlaylist::deleteSelected()
{
    m_entries.removeIf([](const TPlaylistEntry &e) { return e.selected != 0; });
    notify();
}

bool TPlaylist::save(const QString &file) const
{
    QSaveFile f(file);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Text))
        return false;
    // Writes one UTF-8 path per line, which addList() reads back. A DVD entry saves its folder, so
    // it reloads as a DVD entry.
    for (const TPlaylistEntry &e : m_entries)
        f.write((e.path + QLatin1Char('\n')).toUtf8());
    return f.commit();
}
