#pragma once

#include <vector>

#include <QString>
#include <QStringList>

/** @brief The standard and aspect choices of the "DVD Type" and "New DVD Mode Project" dialogs. */
namespace DvdTypeRules {

/** A country and the standard ("NTSC" or "PAL") its DVD players take. */
struct CountryStandard
{
    QString country;
    QString standard;
};

/** Today's countries by their ISO 3166 names, in name order. */
const std::vector<CountryStandard> &countries();
/** "---" and then every country of countries(), in that order. */
QStringList countryChoices();
/** The standard of a listed country; "NTSC" for "---", "PAL" for any other text. */
QString standardForCountry(const QString &country);
/** The two texts of the aspect boxes. */
QStringList aspectChoices();
/** Position in aspectChoices() + 2; a text not in the list gives 1. */
int aspectCodeFor(const QString &aspectText);

} // namespace DvdTypeRules
