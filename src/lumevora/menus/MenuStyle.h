#pragma once

#include <QColor>
#include <QString>
#include <QStringList>

/** Names of the menu choices kept in the settings store ("1" or "0"). */
namespace MenuSettings {
constexpr const char *PlayAll = "MenuPlayAll";
constexpr const char *SceneMenus = "MenuScenes";
} // namespace MenuSettings

/** @brief A menu text font as the user picks it. */
struct MenuFont
{
    QString name;
    int size = 0; ///< points
    QColor color = Qt::black;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    int charset = 0; ///< Windows character set number, handed to the text renderer

    bool operator==(const MenuFont &) const = default;
};

/**
 * @brief The user's menu choices: page size, lines, background, texts,
 * fonts, shadows and arrows. Plain value; the main window owns one for the
 * program run (only header, footer and background go into project files).
 */
struct MenuStyle
{
    int perPage = 4;
    bool headerLine = true;
    bool footerLine = true;
    QString background; ///< picture file; empty or missing: the shipped default
    QString headerText;
    QString footerText;
    MenuFont headerFont;
    MenuFont footerFont;
    QColor headerShadow = Qt::black;
    QColor footerShadow = Qt::black;
    int arrowIndex = 0;
    QString previousArrow;  ///< picture file; empty: the shipped "menu/arrow1pre.bmp"
    QString nextArrow;      ///< picture file; empty: the shipped "menu/arrow1nex.bmp"
    bool playAll = true;    ///< "Play all" on the first page (two titles or more)
    bool sceneMenus = true; ///< scene pages for titles with two chapters or more
    QString music;          ///< music the pages loop; empty: silent menus
    bool dirty = false;

    /** The style a fresh program run starts with (shipped background and arrows). */
    static MenuStyle initial();
    /** The shipped default background "background.bmp". */
    static QString defaultBackground();
    /** The background to use: the chosen one when it exists, else the default. */
    QString effectiveBackground() const;
    QString effectivePreviousArrow() const;
    QString effectiveNextArrow() const;
    /** "arrow<k>nex.bmp" -> "arrow<k>pre.bmp": the name without its last 7
     *  characters, then "pre.bmp". */
    static QString previousArrowFor(const QString &nextArrowFile);
    /** The next-arrow pictures the user can choose from: the files
     *  "arrow*nex.*" of @p folder (default: the shipped "menu" folder) that
     *  are pictures, in name order. */
    static QStringList arrowChoices(const QString &folder = QString());
    /** Takes pair @p index of @p choices (next arrow and its previous arrow);
     *  an index outside the list keeps the current pair. */
    bool chooseArrows(const QStringList &choices, int index);
};
