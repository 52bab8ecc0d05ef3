#pragma once

#include <QString>
#include <QStringList>

/** @brief The standard and aspect choices of the "DVD Type" and "New DVD Mode Project" dialogs. */
namespace DvdTypeRules {

/** The 45 countries that use NTSC. */
const QStringList &ntscCountries();
/** "---" and then all 86 countries the country box offers, in name order. */
QStringList countryChoices();
/** "NTSC" for an NTSC country and for "---", "PAL" for every other text. */
QString standardForCountry(const QString &country);
/** The two texts of the aspect boxes. */
QStringList aspectChoices();
/** Position in aspectChoices() + 2; a text not in the list gives 1. */
int aspectCodeFor(const QString &aspectText);

} // namespace DvdTypeRules
