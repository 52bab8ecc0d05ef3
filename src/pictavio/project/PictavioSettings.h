#pragma once

#include <QString>

class SettingsStore;

/**
 * @brief Pictavio's stored settings, read at start; a missing or empty value
 * is written with its default first.
 */
struct PictavioSettings
{
    int peach = 2;
    int tstep = 6;
    int crate = 1;
    int outputKind = 1; ///< "otype", held within 1..8 (7 and 8 the MP4 kinds)
    bool largePictureCheck = false;

    /** Reads every value. @p error gets the conversion error of a stored
     *  value that is not a number; the defaults are kept for it. */
    static PictavioSettings load(SettingsStore &store, QString *error = nullptr);
};
