#pragma once

#include <optional>

#include <QString>
#include <QStringList>

#include "lumevora/authoring/DiscPlan.h"

/** @brief What a `lumevora` command line asks for. */
struct CommandLine
{
    enum class Mode { Usage, Version, Window, Build, SaveProject };

    Mode mode = Mode::Usage;
    QString project;    ///< --project FILE.lvp (build), the archive to write (save) or to open (window)
    QStringList videos; ///< to convert (build), to save (save) or to add (window)
    std::optional<QString> standard; ///< "NTSC" or "PAL"
    std::optional<QString> aspect;   ///< "4:3" or "16:9"
    std::optional<int> perPage;      ///< 4, 6 or 8
    std::optional<QString> header;
    std::optional<QString> footer;
    std::optional<QString> background;
    std::optional<int> disc;                        ///< 5 or 9 (DVD-5, DVD-9)
    std::optional<int> chapterMinutes;              ///< 0: one chapter per title
    bool dryRun = false;                            ///< print the disc plan, convert nothing
    std::optional<DiscPlan::QualityChoice> quality; ///< unset: the DVD Type window's choice
    bool noPlayAll = false;                         ///< leave "Play all" off the menu
    bool noSceneMenus = false;                      ///< no scene pages for titles with chapters
    std::optional<QString> menuMusic;               ///< music the menu pages loop
    bool showSubtitles = false;                     ///< the first subtitles show when a title starts

    /** Parses the arguments after the program name; nullopt with @p error
     *  set when they make no sense. */
    static std::optional<CommandLine> parse(const QStringList &arguments, QString *error);
    /** The "Usage:" lines. */
    static QString usage();
    /** The whole --help text: usage, options, exit codes. */
    static QString help();
    static QString version();
};
