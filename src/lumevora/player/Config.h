#pragma once

#include <QString>
#include <QStringList>

/**
 * @brief The player's settings: section "Veltro" of an INI file.
 *
 * Values are read key by key; a missing key or a text the player does not
 * know keeps the current value, so several files can be layered.
 */
struct PlayerSettings
{
    enum AudioOutput { NoSound = 0, NullOutput = 1, Alsa = 2, Pulse = 3 };

    int audioOut = Pulse;
    int audioDev = 0;    ///< device number; 0 is the system's default device
    int postproc = 1;    ///< 0 off, 1 auto, 2 max
    int deinterlace = 0; ///< 0 off, 1 simple, 2 adaptive
    int aspect = 0;      ///< 0 auto, 1 4:3, 2 16:9, 3 2.35:1
    bool reIndex = false;
    bool softVol = false;
    bool priorityBoost = true;
    QString params; ///< extra mplayer arguments
    bool fullscreen = false;
    bool autoQuit = false;

    /** Applies the "Veltro" section of @p file; false when the file cannot be read. */
    bool readIni(const QString &file);
    /** Applies INI text (the section and key names ignore case). */
    void readIniText(const QString &text);
    /** Writes the options window's keys into the "Veltro" section of @p file,
     *  keeping every other line; the file is replaced only when complete. */
    bool saveIni(const QString &file) const;

    /** Shipped defaults (resource folder), then the user's files (config
     *  folder); in each, "autorun.inf" before "Veltro.ini". */
    static PlayerSettings load();
    /** Where the options window saves: config folder + "Veltro.ini". */
    static QString userIniPath();

    /** The texts stored for the coded values, index = code. */
    static QStringList audioOutTexts();
    static QStringList postprocTexts();
    static QStringList deinterlaceTexts();
    static QStringList aspectTexts();

    bool operator==(const PlayerSettings &) const = default;
};
