/*
 * Tests DvdIfo's reading of the title table from a disc's information file. vmgIfo builds a
 * minimal file in memory: a header sector with its identifier and the table's sector, then a table
 * with a title count, an end offset and one 12-byte entry per title holding its chapter count,
 * title set and place in that set. parseTitles reads such bytes, readTitles finds the file from a
 * disc folder or its VIDEO_TS folder, and every damaged input must give an empty list and an error
 * text.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "lumevora/player/DvdIfo.h"

namespace {

// Writes the low size bytes of value, most significant first: value 0x0102 with size 2 gives the
// bytes 01 then 02.
void putBigEndian(QByteArray &bytes, int at, quint32 value, int size)
{
    for (int i = size - 1; i >= 0; --i, value >>= 8)
        bytes[at + i] = char(value & 0xFF);
}

/** A disc's information file with a title table of @p sets.size() titles:
 *  title i in set sets[i].first as its set's title sets[i].second. */
QByteArray vmgIfo(const QList<QPair<int, int>> &sets)
{
    // Three 2048-byte sectors: the header in sector 0 and the table in sector 1, which the field
    // at 0xC4 points to.
    QByteArray bytes(3 * 2048, '\0');
    bytes.replace(0, 12, "DVDVIDEO-VMG");
    putBigEndian(bytes, 0xC4, 1, 4); // the table's sector
    const int table = 2048;
    putBigEndian(bytes, table, quint32(sets.size()), 2);
    // The end field is the offset of the table's last byte: for two titles 8 + 2 × 12 − 1 = 23.
    putBigEndian(bytes, table + 4, quint32(8 + sets.size() * 12 - 1), 4);
    for (int i = 0; i < sets.size(); ++i) {
        const int at = table + 8 + i * 12;
        bytes[at] = 0x3C;
        bytes[at + 1] = 1;
        // Title i gets i + 2 chapters, read back below as 2, 3 and 4.
        putBigEndian(bytes, at + 2, quint32(i + 2), 2); // chapters
        bytes[at + 6] = char(sets.at(i).first);
        bytes[at + 7] = char(sets.at(i).second);
    }
    return bytes;
}

TEST(DiscTitleTable, ReadsTitlesAndTheirSets)
{
    const QList<IfoTitle> titles = DvdIfo::parseTitles(vmgIfo({{1, 1}, {1, 2}, {2, 1}}));
    ASSERT_EQ(titles.size(), 3);
    // Columns: title number, title set, place in the set, chapters.
    const int expected[][4] = {{1, 1, 1, 2}, {2, 1, 2, 3}, {3, 2, 1, 4}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(titles.at(i).number, expected[i][0]);
        EXPECT_EQ(titles.at(i).titleSet, expected[i][1]);
        EXPECT_EQ(titles.at(i).titleInSet, expected[i][2]);
        EXPECT_EQ(titles.at(i).chapters, expected[i][3]);
    }

    // From a disc folder, and from the VIDEO_TS folder itself.
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("VIDEO_TS")));
    QFile file(dir.filePath(QStringLiteral("VIDEO_TS/VIDEO_TS.IFO")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(vmgIfo({{1, 1}, {1, 2}}));
    file.close();
    EXPECT_EQ(DvdIfo::readTitles(dir.path()).size(), 2);
    EXPECT_EQ(DvdIfo::readTitles(dir.filePath(QStringLiteral("VIDEO_TS"))).size(), 2);
    QString error;
    // A folder that does not exist gives no titles and fills the error text.
    EXPECT_TRUE(DvdIfo::readTitles(dir.filePath(QStringLiteral("missing")), &error).isEmpty());
    EXPECT_FALSE(error.isEmpty());
}

TEST(DiscTitleTable, DamagedFilesAreRefused)
{
    const QByteArray good = vmgIfo({{1, 1}, {1, 2}});
    const auto edited = [&](int at, quint32 value, int size) {
        QByteArray bytes = good;
        putBigEndian(bytes, at, value, size);
        return bytes;
    };
    // Each case damages one part of a good two-title file. edited rewrites one big-endian field in
    // a copy: the table sector at 0xC4, the title count at 2048, the end offset at 2048 + 4 (19
    // holds only one of the two entries), or the set and place bytes of an entry.
    const struct
    {
        const char *what;
        QByteArray bytes;
    } cases[] = {
        {"empty", QByteArray()},
        {"garbage", QByteArray(4096, '\xA5')},
        {"cut in the header", good.left(0xC6)},
        {"cut before the table", good.left(2048 + 4)},
        {"cut inside the entries", good.left(2048 + 8 + 12)},
        {"another file's header", QByteArray(good).replace(0, 12, "DVDVIDEO-VTS")},
        {"table in the header sector", edited(0xC4, 0, 4)},
        {"table far past the end", edited(0xC4, 0xFFFFFFFF, 4)},
        {"no titles", edited(2048, 0, 2)},
        {"too many titles", edited(2048, 0xFFFF, 2)},
        {"more titles than the table's end holds", edited(2048 + 4, 8 + 12 - 1, 4)},
        {"title set 0", edited(2048 + 8 + 6, 0, 1)},
        {"set's title 0", edited(2048 + 8 + 12 + 7, 0, 1)},
    };
    for (const auto &c : cases) {
        QString error;
        EXPECT_TRUE(DvdIfo::parseTitles(c.bytes, &error).isEmpty()) << c.what;
        EXPECT_FALSE(error.isEmpty()) << c.what;
    }
    EXPECT_EQ(DvdIfo::parseTitles(good).size(), 2) << "the cases above start from a good file";
}

} // namespace
