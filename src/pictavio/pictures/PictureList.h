#pragma once

#include <optional>

#include <QList>
#include <QString>
#include <QStringList>

struct PictureInfo;

/**
 * @brief The per-picture data of a slideshow, held as parallel lists.
 *
 * Every list has exactly one element per picture, in show order; every
 * operation here keeps them aligned. Numbers are held as decimal text as the
 * user typed or the project file stored them, and converted where used.
 */
class PictureList
{
public:
    /** One picture's values, as they travel together in a move. */
    struct Entry
    {
        QString file;
        QString info;
        QString effect = QStringLiteral("0");
        QString transition = QStringLiteral("3");
        QString interval = QStringLiteral("3");
        QString caption;
        /** Pan and zoom: empty (none), "auto", or the start and end rectangles
         *  in the photo's pixels ("x,y,w,h>x,y,w,h"). */
        QString motion;
        /** Empty for a photo; for a video file played as a clip, its
         *  settings (see ClipSettings). */
        QString clip;

        bool operator==(const Entry &) const = default;
    };

    int count() const { return int(m_files.size()); }
    bool isEmpty() const { return m_files.isEmpty(); }

    /** Appends a picture; an empty @p entry.caption becomes the default record. */
    void append(Entry entry);
    Entry entry(int index) const;
    /** Removes the pictures at @p positions (any order, duplicates ignored),
     *  highest position first. Positions outside the list are ignored. */
    void removeAt(const QList<int> &positions);
    void clear();
    /** Moves the picture at @p from so that it ends at @p to; everything of it
     *  travels along. Positions outside the list change nothing. */
    void move(int from, int to);

    const QStringList &files() const { return m_files; }
    const QStringList &infos() const { return m_infos; }
    const QStringList &effects() const { return m_effects; }
    const QStringList &transitions() const { return m_transitions; }
    const QStringList &intervals() const { return m_intervals; }
    const QStringList &captions() const { return m_captions; }
    const QStringList &motions() const { return m_motions; }
    const QStringList &clips() const { return m_clips; }
    bool isClip(int index) const { return !m_clips.value(index).isEmpty(); }

    void setInfo(int index, const QString &info);
    void setEffect(int index, const QString &effect);
    void setTransition(int index, const QString &seconds);
    void setInterval(int index, const QString &seconds);
    void setCaption(int index, const QString &record);
    void setMotion(int index, const QString &motion);
    void setClip(int index, const QString &clip);

    /** Decimal values of picture @p index; nullopt for a text that is not a number. */
    std::optional<int> effectNumber(int index) const;
    std::optional<int> transitionSeconds(int index) const;
    std::optional<int> intervalSeconds(int index) const;

    /** "Add the picture name (no extension) as the text" and its sibling. */
    void setCaptionsToNames(bool cutAtFirstDot);
    /** Every caption back to the default record. */
    void clearCaptions();

    /** The thumbnail's bottom label, two lines: the file's name, then its
     *  times in words ("3 s in, 5 s shown"). nullopt for no such picture. */
    std::optional<QString> label(int index) const;
    /** The thumbnail's tip: the whole path, the times and the caption text. */
    QString toolTip(int index) const;

    /** "1024x768x24b" from a picture header. */
    static QString infoText(const PictureInfo &info);

    bool operator==(const PictureList &) const = default;

private:
    QStringList m_files;
    QStringList m_infos;
    QStringList m_effects;
    QStringList m_transitions;
    QStringList m_intervals;
    QStringList m_captions;
    QStringList m_motions;
    QStringList m_clips;
};

/**
 * @brief How a video file plays as a clip among the pictures: the part of it
 * shown and the loudness of its sound.
 *
 * Stored as text: "clip", or "clip=FROM,TO,VOLUME[,MUSIC]" with the start and
 * end in seconds of the file (an empty or 0 end: the file's end), the volume
 * in percent of the clip's own sound and the music's level under it in
 * percent (left out at its default, as files written before it have it);
 * numbers in the C locale.
 */
struct ClipSettings
{
    double from = 0;
    double to = 0; ///< 0: the end of the file
    int volume = 100;
    /** The music's loudness while the clip's sound plays, in percent (30 is
     *  about -10 dB: still there, but the clip is heard over it). */
    int music = DefaultMusic;
    static constexpr int DefaultMusic = 30;

    /** nullopt for a text that is not a clip's (a photo's empty one). */
    static std::optional<ClipSettings> parse(const QString &text);
    QString text() const;
    /** Seconds the clip plays in a file of @p duration seconds (at least a frame's worth). */
    double length(double duration) const;

    bool operator==(const ClipSettings &) const = default;
};
