/*
 * Resolves the file choices of a menu style against the shipped resources in the application's
 * resource folder. The background falls back when empty or not an existing file; the arrows fall
 * back only when empty. Arrow choices come as next/previous pairs, the previous file's name being
 * derived from the next one's.
 */
#include "lumevora/menus/MenuStyle.h"

#include <QDir>
#include <QFileInfo>

#include "common/imaging/PictureInfo.h"
#include "common/platform/AppFolders.h"

MenuStyle MenuStyle::initial()
{
    MenuStyle style;
    style.background = defaultBackground();
    // Light letters in a dark outline read on any background.
    style.headerFont.color = Qt::white;
    style.footerFont.color = Qt::white;
    style.previousArrow = AppFolders::resourcePath(QStringLiteral("menu/arrow1pre.bmp"));
    style.nextArrow = AppFolders::resourcePath(QStringLiteral("menu/arrow1nex.bmp"));
    return style;
}

QString MenuStyle::defaultBackground()
{
    return AppFolders::resourcePath(QStringLiteral("background.bmp"));
}

QString MenuStyle::effectiveBackground() const
{
    if (!background.isEmpty() && QFileInfo(background).isFile())
        return background;
    return defaultBackground();
}

QString MenuStyle::effectivePreviousArrow() const
{
    return previousArrow.isEmpty() ? AppFolders::resourcePath(QStringLiteral("menu/arrow1pre.bmp"))
                                   : previousArrow;
}

QString MenuStyle::effectiveNextArrow() const
{
    return nextArrow.isEmpty() ? AppFolders::resourcePath(QStringLiteral("menu/arrow1nex.bmp")) : nextArrow;
}

QString MenuStyle::previousArrowFor(const QString &nextArrowFile)
{
    // The last 7 characters are replaced by "pre.bmp": "arrow2nex.bmp" gives "arrow2pre.bmp",
    // "arrow2nex.png" likewise gives "arrow2pre.bmp", and a name shorter than 7 characters becomes
    // just "pre.bmp".
    return nextArrowFile.left(qMax(0, int(nextArrowFile.size()) - 7)) + QStringLiteral("pre.bmp");
}

QStringList MenuStyle::arrowChoices(const QString &folder)
{
    const QDir dir(folder.isEmpty() ? AppFolders::resourcePath(QStringLiteral("menu")) : folder);
    QStringList choices;
    // Sorting by name keeps an index pointing at the same file across calls while the folder is
    // unchanged.
    for (const QFileInfo &info : dir.entryInfoList({QStringLiteral("arrow*nex.*")}, QDir::Files, QDir::Name))
        if (PictureFile::isPicture(info.absoluteFilePath()))
            choices << info.absoluteFilePath();
    return choices;
}

bool MenuStyle::chooseArrows(const QStringList &choices, int index)
{
    // An index outside the list returns false and leaves arrowIndex and both arrows as they were.
    if (index < 0 || index >= choices.size())
        return false;
    arrowIndex = index;
    nextArrow = choices.at(index);
    previousArrow = previousArrowFor(nextArrow);
    return true;
}
