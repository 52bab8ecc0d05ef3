/*
 * Exercises TPlaylist through small fixtures built on disk or in memory, then reads the resulting
 * entry paths back. Folders and m3u lists go in through addPath, whose return value is the index
 * of the last entry added. Playback order is driven by markPlaying followed by step, which records
 * how the current entry ended and picks the next one under the repeat and shuffle settings.
 * Selection edits, range errors and save/reload round trips are checked last.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>

#include "lumevora/player/plist.h"

namespace {

void touch(const QString &path, const QByteArray &bytes = QByteArray())
{
    // Creates any missing parent folders first, so nested fixture paths such as "b/x.mpg" can be
    // written in one call.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// When base is given, it is stripped together with the following separator, so "/v/3.avi" with
// base "/v" becomes "3.avi"; paths outside base are left whole.
QStringList paths(const TPlaylist &list, const QString &base = QString())
{
    QStringList out;
    for (int i = 0; i < list.count(); ++i) {
        QString p = list.entry(i).path;
        if (!base.isEmpty() && p.startsWith(base))
            p = p.mid(base.size() + 1);
        out << p;
    }
    return out;
}

void fill(TPlaylist &list, int n)
{
    // Entry i has the path "/v/i.avi" and the display name "i.avi", which lets paths(list, "/v")
    // show the order as plain names.
    for (int i = 0; i < n; ++i)
        list.appendEntry({0, 0, QStringLiteral("/v/%1.avi").arg(i), QStringLiteral("%1.avi").arg(i)});
}

TEST(Playlist, FolderOrderSkipsHiddenAndUnknownFiles)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString root = dir.filePath(QStringLiteral("show"));
    touch(root + QStringLiteral("/b.avi"));
    touch(root + QStringLiteral("/a.AVI"));
    touch(root + QStringLiteral("/notes.txt"));
    touch(root + QStringLiteral("/.hidden.avi"));
    touch(root + QStringLiteral("/b/x.mpg"));
    touch(root + QStringLiteral("/A/y.mkv"));
    touch(root + QStringLiteral("/.secret/z.avi"));
    touch(root + QStringLiteral("/disc/VIDEO_TS/VIDEO_TS.IFO"));
    TPlaylist list;
    const int last = list.addPath(root);
    // Subfolders come before loose files, in case-insensitive order ("A" before "b"), and the
    // extension check ignores case ("a.AVI"). Text files and dot-named files or folders are
    // dropped. A folder holding VIDEO_TS becomes one entry, "disc".
    EXPECT_EQ(paths(list, root),
              (QStringList{QStringLiteral("A/y.mkv"), QStringLiteral("b/x.mpg"), QStringLiteral("disc"),
                           QStringLiteral("a.AVI"), QStringLiteral("b.avi")}));
    // Five entries were added, so the index of the last one is 4.
    EXPECT_EQ(last, 4);
    EXPECT_EQ(list.entry(2).displayName, QStringLiteral("DVD"));
    EXPECT_EQ(list.entry(3).displayName, QStringLiteral("a.AVI"));
}

TEST(Playlist, M3uLinesRelativeToTheListAndUnreadableLinesKept)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString listFile = dir.filePath(QStringLiteral("lists/show.M3U"));
    touch(listFile,
          "\xEF\xBB\xBF#EXTM3U\r\nclip.mpg\r\n\r\nC:\\x.avi\r\n#EXTINF:1,x\r\n../up.avi\r\n/abs/z.vob\r\n");
    TPlaylist list;
    list.addPath(listFile);
    // The BOM, CRLF endings, blank lines and "#" lines are skipped. "clip.mpg" resolves against
    // the list's own folder and "../up.avi" against its parent. The lines "C:\x.avi" and
    // "/abs/z.vob" are kept as written.
    EXPECT_EQ(paths(list),
              (QStringList{dir.filePath(QStringLiteral("lists/clip.mpg")), QStringLiteral("C:\\x.avi"),
                           dir.filePath(QStringLiteral("up.avi")), QStringLiteral("/abs/z.vob")}));
    EXPECT_EQ(list.entry(0).displayName, QStringLiteral("clip.mpg"));

    // A list that cannot be read stays one ordinary entry.
    TPlaylist missing;
    missing.addPath(dir.filePath(QStringLiteral("gone.m3u")));
    EXPECT_EQ(missing.count(), 1);
}

TEST(Playlist, ListsAndFoldersThatLoopEndOnce)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString a = dir.filePath(QStringLiteral("a.m3u"));
    const QString b = dir.filePath(QStringLiteral("b.m3u"));
    touch(a, "one.avi\nb.m3u\na.m3u\n");
    touch(b, "two.avi\na.m3u\n");
    TPlaylist list;
    list.addPath(a);
    // a.m3u pulls in b.m3u, which pulls in a.m3u again. Each list is expanded only once, so the
    // result is just one.avi and two.avi.
    EXPECT_EQ(paths(list, dir.path()), (QStringList{QStringLiteral("one.avi"), QStringLiteral("two.avi")}));

    touch(dir.filePath(QStringLiteral("ring/v.avi")));
    // The link makes ring/loop point back at ring, so a walk that followed it without checks would
    // never end.
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("ring")), dir.filePath(QStringLiteral("ring/loop"))));
    TPlaylist ring;
    ring.addPath(dir.filePath(QStringLiteral("ring")));
    EXPECT_EQ(paths(ring, dir.path()), QStringList{QStringLiteral("ring/v.avi")});

    // One add reads a bounded number of folders (a list line "/" must not walk the disk).
    for (const char *name : {"tree/a/v.avi", "tree/b/v.avi", "tree/c/v.avi"})
        touch(dir.filePath(QString::fromLatin1(name)));
    TPlaylist bounded;
    bounded.setFolderLimit(3);
    bounded.addPath(dir.filePath(QStringLiteral("tree")));
    // The limit of 3 covers tree, tree/a and tree/b, so tree/c is never read.
    EXPECT_EQ(paths(bounded, dir.path()),
              (QStringList{QStringLiteral("tree/a/v.avi"), QStringLiteral("tree/b/v.avi")}));

    // A long list reads every line.
    QByteArray many;
    for (int i = 0; i < 1000; ++i)
        many += "clip" + QByteArray::number(i) + ".avi\n";
    touch(dir.filePath(QStringLiteral("many.m3u")), many);
    TPlaylist big;
    // 1000 lines give 1000 entries, and the last index is 999.
    EXPECT_EQ(big.addPath(dir.filePath(QStringLiteral("many.m3u"))), 999);
}

TEST(Playlist, StepWithoutShuffle)
{
    TPlaylist list;
    fill(list, 3);
    // step(state, direction) marks the current entry with state and returns the next index, or -1
    // at the end. With nothing current, the first entry is returned.
    EXPECT_EQ(list.step(TPlaylistEntry::Skipped, 0), 0); // nothing current: start at the first
    list.markPlaying(2);
    EXPECT_EQ(list.step(TPlaylistEntry::Played, 1), -1); // repeat off: the end
    EXPECT_EQ(list.entry(2).state, TPlaylistEntry::Played);
    list.setRepeat(true);
    list.markPlaying(2);
    EXPECT_EQ(list.step(TPlaylistEntry::Played, 1), 0);
    list.markPlaying(0);
    EXPECT_EQ(list.step(TPlaylistEntry::Skipped, -1), 2); // previous on the first wraps
    EXPECT_EQ(list.entry(0).state, TPlaylistEntry::Skipped);
    list.setRepeat(false);
    list.markPlaying(0);
    EXPECT_EQ(list.step(TPlaylistEntry::Skipped, -1), -1);
    // Reaching the end also clears the current entry.
    EXPECT_EQ(list.currentIndex(), -1);
}

TEST(Playlist, ShuffleWithoutRepeatPlaysEachEntryOnce)
{
    // Twenty rounds, because shuffle order is random. Every round must visit all six indices once
    // before step returns -1.
    for (int round = 0; round < 20; ++round) {
        TPlaylist list;
        fill(list, 6);
        list.setShuffle(true);
        QSet<int> seen;
        int index = list.step(TPlaylistEntry::Skipped, 0);
        while (index >= 0) {
            EXPECT_FALSE(seen.contains(index)) << index;
            seen.insert(index);
            list.markPlaying(index);
            index = list.step(TPlaylistEntry::Played, 1);
        }
        EXPECT_EQ(seen.size(), 6);
    }
    TPlaylist empty;
    empty.setShuffle(true);
    empty.setRepeat(true);
    // An empty list ends at once, even with shuffle and repeat both on.
    EXPECT_EQ(empty.step(TPlaylistEntry::Played, 1), -1);
}

TEST(Playlist, MoveSelectedBlocksDeleteAndRangeErrors)
{
    TPlaylist list;
    fill(list, 5);
    list.setSelectedFlag(0, true);
    list.setSelectedFlag(2, true);
    list.setSelectedFlag(3, true);
    // Entry 0 is already at the top and stays there; the block of 2 and 3 moves up past 1, giving
    // 0, 2, 3, 1, 4.
    list.moveSelectedUp();
    EXPECT_EQ(paths(list, QStringLiteral("/v")),
              (QStringList{QStringLiteral("0.avi"), QStringLiteral("2.avi"), QStringLiteral("3.avi"),
                           QStringLiteral("1.avi"), QStringLiteral("4.avi")}));
    list.moveSelectedDown();
    list.moveSelectedDown();
    list.moveSelectedDown();
    // Three steps down leave 0, 2 and 3 packed at the bottom, in their original relative order.
    EXPECT_EQ(paths(list, QStringLiteral("/v")),
              (QStringList{QStringLiteral("1.avi"), QStringLiteral("4.avi"), QStringLiteral("0.avi"),
                           QStringLiteral("2.avi"), QStringLiteral("3.avi")}));
    list.deleteSelected();
    EXPECT_EQ(paths(list, QStringLiteral("/v")),
              (QStringList{QStringLiteral("1.avi"), QStringLiteral("4.avi")}));

    try {
        list.entry(2);
        FAIL() << "no range error";
    } catch (const std::out_of_range &e) {
        EXPECT_STREQ(e.what(), "invalid playlist item");
    }
    EXPECT_THROW(list.setSelectedFlag(-1, true), std::out_of_range);
}

TEST(Playlist, SaveWritesOnePathPerLineAndReadsBack)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    TPlaylist list;
    // A path containing a space and a URL must both survive one line per entry unchanged.
    list.appendEntry({0, 0, dir.filePath(QStringLiteral("my clip.avi")), QString()});
    list.appendEntry({0, 0, QStringLiteral("http://example.invalid/a.flv"), QString()});
    const QString file = dir.filePath(QStringLiteral("saved.m3u"));
    ASSERT_TRUE(list.save(file));
    TPlaylist back;
    back.addPath(file);
    EXPECT_EQ(paths(back), paths(list));
    EXPECT_FALSE(list.save(dir.filePath(QStringLiteral("no/such/folder/x.m3u"))));
}

} // namespace
