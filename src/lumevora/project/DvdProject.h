#pragma once

#include <functional>

#include <optional>
#include <vector>

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>

/** @brief One title of the disc: its menu thumbnail and the video it plays. */
struct DvdVideoEntry
{
    QString thumbnailFile; ///< absolute path of the thumbnail bitmap ("temppic/<n>.bmp")
    QString videoFile;     ///< absolute path of the video as the user chose it
    QString sizeText;      ///< file size div 1024 + "k" (e.g. "52340k")
    QString durationText;  ///< running time as "hh:mm:ss"
    /** Shown under the thumbnail on the menu; empty: the video's file name
     *  without its extension (see shownTitle()). */
    QString title = {};

    /** The title the menu shows: title, or the file name without its extension. */
    QString shownTitle() const;
    /** "Beach picnic" for ".../Beach picnic.mp4". */
    static QString defaultTitle(const QString &videoFile);

    bool operator==(const DvdVideoEntry &) const = default;
};

/** @brief What a "tem.dat" file holds, independent of any project. */
struct DvdProjectFile
{
    QString header;
    QString footer;
    QString background;
    std::vector<DvdVideoEntry> entries;
};

/**
 * @brief The DVD project: ordered videos, video standard, aspect and the
 * menu texts and background that the project file keeps.
 *
 * Plain value type without windows; the main window owns one, the menu,
 * authoring and command-line code read it. Thumbnails live in the data
 * folder's "temppic" folder, the project file "tem.dat" is written to and
 * read from its "temp" folder. It shows nothing itself: outcomes come back
 * as texts for the caller to show, questions go to the callback it passes.
 */
class DvdProject
{
public:
    static constexpr const char *FileVersion = "ver 162";
    /** Volume limit used when the project file is saved on drive A. */
    static constexpr qint64 FloppyVolumeSize = 1400000;

    DvdProject();

    // --- videos --------------------------------------------------------
    int count() const { return int(m_entries.size()); }
    bool isEmpty() const { return m_entries.empty(); }
    const std::vector<DvdVideoEntry> &entries() const { return m_entries; }
    const DvdVideoEntry &entry(int index) const { return m_entries.at(size_t(index)); }
    QString thumbnailFile(int index) const { return entry(index).thumbnailFile; }
    QString videoFile(int index) const { return entry(index).videoFile; }
    QString sizeText(int index) const { return entry(index).sizeText; }
    QString durationText(int index) const { return entry(index).durationText; }
    /** The video files in disc order. */
    QStringList videoFiles() const;
    /** The titles the menu shows, in disc order (see DvdVideoEntry::shownTitle()). */
    QStringList shownTitles() const;
    /** Sets the title of entry @p index (trimmed; empty or the default goes
     *  back to the default); marks the menu dirty when it changes. */
    void setTitle(int index, const QString &title);

    /** Appends @p entry; selects it and marks the menu dirty. */
    void append(const DvdVideoEntry &entry);
    /** Inserts before @p index (count() appends); marks the menu dirty. */
    void insert(int index, const DvdVideoEntry &entry);
    /** Removes entry @p index (out of range: nothing); marks the menu dirty. */
    void remove(int index);
    /** Moves the entry at @p from to @p to keeping its four fields together. */
    void move(int from, int to);
    /** Empties the video list (thumbnail files stay on disk). */
    void clear();

    /**
     * @brief Creates an entry from a video file and appends it.
     *
     * Decodes the first video frame into a new thumbnail bitmap
     * "temppic/<n>.bmp" (never a file that exists), reads the file size and
     * the duration. Fails (with @p error set, project unchanged) when the
     * file is no local video or its duration is not above 0.
     */
    bool addVideo(const QString &videoFile, QString *error = nullptr);

    /** The thumbnail path for number @p n (data folder "temppic/<n>.bmp"). */
    static QString thumbnailPath(int n);
    /** A free thumbnail path: the lowest number that no entry uses, no file
     *  holds yet and is not in @p reserved (thumbnails still being made). */
    QString newThumbnailPath(const QStringList &reserved = {}) const;
    /** @p count distinct free thumbnail paths at once, by the same rule, with
     *  one look at the folder. */
    QStringList newThumbnailPaths(int count, const QStringList &reserved = {}) const;
    /**
     * @brief The entry addVideo() would append, without touching any project:
     * probes @p videoFile and writes its first frame to @p thumbnail, created
     * exclusively (when another program took that name meanwhile, the lowest
     * free number is used instead). Safe to call from any thread. nullopt
     * (with @p error) for a missing, empty or unreadable file or one without
     * running time.
     */
    static std::optional<DvdVideoEntry> createEntry(const QString &videoFile, const QString &thumbnail,
                                                    QString *error = nullptr);
    /** Removes the thumbnail files this project made (added videos, thumbnails
     *  put back on opening); for a run that has no further use for them. */
    void removeMadeThumbnails();
    /** The thumbnail files this project made so far. */
    QStringList madeThumbnails() const { return m_madeThumbnails; }

    int selectedIndex() const { return m_selected; }
    void setSelectedIndex(int index) { m_selected = index; }

    // --- disc settings -------------------------------------------------
    /** "NTSC" or "PAL"; any text other than "NTSC" counts as PAL. */
    QString standard() const { return m_standard; }
    void setStandard(const QString &standard);
    bool isNtsc() const { return m_standard == QLatin1String("NTSC"); }
    /** 720x480 for NTSC, 720x576 otherwise. */
    QSize frameSize() const;

    /** 2 = "4:3", 3 = "16:9", 1 = another text. */
    int aspectCode() const { return m_aspectCode; }
    QString aspectText() const { return m_aspectText; }
    /** Sets code and its text ("4:3" for 2, "16:9" otherwise). */
    void setAspectCode(int code);
    /** Sets text and its code (2 for "4:3", 3 for "16:9", 1 else). */
    void setAspectText(const QString &text);
    /** True for a 16:9 disc (any aspect code other than 2). */
    bool isWide() const { return m_aspectCode != 2; }

    // --- menu style fields that belong to the project file -------------
    QString header() const { return m_header; }
    QString footer() const { return m_footer; }
    QString background() const { return m_background; }
    void setHeader(const QString &text);
    void setFooter(const QString &text);
    void setBackground(const QString &path);

    bool menuDirty() const { return m_menuDirty; }
    void setMenuDirty(bool dirty) { m_menuDirty = dirty; }

    // --- running time --------------------------------------------------
    /** Sums the entries' duration texts into totalSeconds() and returns it. */
    qint64 recomputeTotal();
    qint64 totalSeconds() const { return m_totalSeconds; }

    /** "<bytes div 1024>k". */
    static QString sizeTextFor(qint64 bytes);
    /** "hh:mm:ss" of the whole seconds in @p microseconds. */
    static QString durationTextFor(qint64 microseconds);
    /** Seconds of a duration text read at its fixed positions (0 for junk). */
    static qint64 secondsOf(const QString &durationText);

    // --- project file --------------------------------------------------
    /** The line that opens the titles after the entries in "tem.dat". */
    static constexpr const char *TitlesLine = "titles";

    /**
     * @brief The "tem.dat" text of this project (CR LF line ends, UTF-8).
     *
     * Titles the user set follow the entries: the line "titles", then one
     * line per entry (empty for the default). A reader that knows only the
     * entries reads the lines it knows and stops before them; without a set
     * title the file ends after the entries, as it always did.
     */
    QByteArray temDatBytes() const;
    /**
     * @brief Parses "tem.dat" text (CR LF or LF).
     *
     * nullopt when the first line is not "ver 162", the count is not a
     * number, or the file ends before the entries it announces. The titles
     * after the entries are optional; what follows them is left alone.
     */
    static std::optional<DvdProjectFile> parseTemDat(const QByteArray &bytes);

    /** Folder of "tem.dat" and of restored thumbnails (data folder "temp/"). */
    static QString workFolder();
    /** Folder of the thumbnails (data folder "temppic/"). */
    static QString thumbnailFolder();

    /** Asked for a missing archive volume (number, file name); false cancels. */
    using VolumeQuestion = std::function<bool(int volume, const QString &volumeFile)>;

    /** The most titles a disc holds; a project with more is not opened. */
    static constexpr int MaxTitles = 99;

    /**
     * @brief Why @p projectFile must not receive this project, or empty.
     *
     * Only a new name or an existing project archive is replaced: never one
     * of the project's videos, a folder, a device or FIFO, or another file.
     */
    QString saveProblem(const QString &projectFile) const;
    /** The same for a project of the videos @p videoFiles. */
    static QString saveProblem(const QString &projectFile, const QStringList &videoFiles);

    /**
     * @brief Writes "tem.dat" and archives it with the thumbnails into
     * @p projectFile (refused, see saveProblem()). @p message receives "Saved DVD project successfully."
     * or "Saving DVD project failed or aborted".
     */
    bool save(const QString &projectFile, QString *message = nullptr);
    /**
     * @brief Replaces the project with the one in @p projectFile.
     *
     * Extracts "tem.dat" into a folder of its own below workFolder(), keeps
     * the entries whose thumbnail is a picture, and puts a thumbnail missing
     * in "temppic" back from the archive's copy (one copy for entries that
     * share it). Nothing else of the archive is written; the sizes are checked
     * against the free space first, a project of more than MaxTitles videos
     * is refused, and the extracted files go on every way out. A failed restore gives
     * "Open file failed or user has canceled" in @p message and leaves the
     * project as it was. Volumes beyond the first are asked for through
     * @p askVolume; without it they must lie beside the first.
     * Returns false when nothing could be read.
     */
    bool open(const QString &projectFile, QString *message = nullptr, VolumeQuestion askVolume = {});

private:
    /** Creates a thumbnail file that did not exist (@p preferred when it is a free
     *  name in our folder): @p picture as BMP or a copy of @p copyOf. */
    QString createThumbnail(const QImage &picture, const QString &copyOf, const QString &preferred,
                            QString *error);

    std::vector<DvdVideoEntry> m_entries;
    QStringList m_madeThumbnails;
    int m_selected = 0;
    QString m_standard = QStringLiteral("NTSC");
    int m_aspectCode = 2;
    QString m_aspectText = QStringLiteral("4:3");
    QString m_header;
    QString m_footer;
    QString m_background;
    qint64 m_totalSeconds = 0;
    bool m_menuDirty = false;
};
