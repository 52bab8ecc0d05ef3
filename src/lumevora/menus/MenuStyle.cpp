#include "lumevora/menus/MenuStyle.h"

#include <QFileInfo>

#include "common/platform/AppFolders.h"

MenuStyle MenuStyle::initial()
{
    MenuStyle style;
    style.background = defaultBackground();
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
    return nextArrowFile.left(qMax(0, int(nextArrowFile.size()) - 7)) + QStringLiteral("pre.bmp");
}
