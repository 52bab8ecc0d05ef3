#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

/** @brief One title of a disc's title table: where it lives on the disc. */
struct IfoTitle
{
    int number = 0;     ///< 1-based, as a player counts titles
    int titleSet = 0;   ///< the title set (VTS_xx) holding it
    int titleInSet = 0; ///< its number among the titles of that set
    int chapters = 0;
};

/**
 * @brief The title table of a disc, read from its VIDEO_TS.IFO.
 *
 * mplayer names the title set that plays, not the title; on a disc whose
 * titles share one set, this table tells which titles the set holds.
 * The file comes from the user: every size and offset is checked, and
 * anything that does not fit is refused as a whole.
 */
namespace DvdIfo {

/** Reads the table from the bytes of a VIDEO_TS.IFO; empty when they are not one. */
QList<IfoTitle> parseTitles(const QByteArray &ifo, QString *error = nullptr);
/** Reads "VIDEO_TS/VIDEO_TS.IFO" (or "VIDEO_TS.IFO") of the disc folder @p folder. */
QList<IfoTitle> readTitles(const QString &folder, QString *error = nullptr);

} // namespace DvdIfo
