/*
 * Gives the DVD choices that depend on a country and on an aspect ratio: which video standard a
 * country's players take, and a numeric code for an aspect text. A constant table of UTF-8 names,
 * each with a two-way flag, is turned once into a cached list of QString pairs. countryChoices and
 * standardForCountry both read that list, so the choice list and the lookup always agree on order
 * and spelling. Aspect codes come from positions in aspectChoices, so the two aspect functions
 * must keep the same order.
 */
#include "lumevora/wizard/DvdTypeRules.h"

namespace DvdTypeRules {

namespace {

// Named booleans make each table row read as a standard, not a bare true or false. Because the
// flag has only two values, every country maps to exactly NTSC or PAL.
constexpr bool Ntsc = true;
constexpr bool Pal = false;

// Raw rows use plain char pointers so that the whole table is constexpr and needs no construction
// at run time. Conversion to QString waits until countries() first runs.
struct Entry
{
    // Several names hold non-ASCII letters, such as "Åland Islands", "Côte d'Ivoire" and
    // "Réunion". They must therefore be read with fromUtf8; reading them as Latin-1 would garble
    // them and break exact matching.
    const char *name; ///< UTF-8
    // True for NTSC and false for PAL, as given by the Ntsc and Pal constants above.
    bool ntsc;
};

// Today's countries and territories by their ISO 3166 names, in name order,
// with the standard their DVD players take: NTSC where television had 525
// lines at 60 Hz (Brazil's PAL-M included), PAL everywhere else, SECAM
// countries included, whose players play PAL discs.
constexpr Entry Countries[] = {
    {"Afghanistan", Pal},
    {"Åland Islands", Pal},
    {"Albania", Pal},
    {"Algeria", Pal},
    {"American Samoa", Ntsc},
    {"Andorra", Pal},
    {"Angola", Pal},
    {"Anguilla", Ntsc},
    {"Antigua and Barbuda", Ntsc},
    {"Argentina", Pal},
    {"Armenia", Pal},
    {"Aruba", Ntsc},
    {"Australia", Pal},
    {"Austria", Pal},
    {"Azerbaijan", Pal},
    {"Bahamas", Ntsc},
    {"Bahrain", Pal},
    {"Bangladesh", Pal},
    {"Barbados", Ntsc},
    {"Belarus", Pal},
    {"Belgium", Pal},
    {"Belize", Ntsc},
    {"Benin", Pal},
    {"Bermuda", Ntsc},
    {"Bhutan", Pal},
    {"Bolivia", Ntsc},
    {"Bonaire, Sint Eustatius and Saba", Ntsc},
    {"Bosnia and Herzegovina", Pal},
    {"Botswana", Pal},
    {"Brazil", Ntsc},
    {"Brunei Darussalam", Pal},
    {"Bulgaria", Pal},
    {"Burkina Faso", Pal},
    {"Burundi", Pal},
    {"Cabo Verde", Pal},
    {"Cambodia", Ntsc},
    {"Cameroon", Pal},
    {"Canada", Ntsc},
    {"Cayman Islands", Ntsc},
    {"Central African Republic", Pal},
    {"Chad", Pal},
    {"Chile", Ntsc},
    {"China", Pal},
    {"Christmas Island", Pal},
    {"Cocos (Keeling) Islands", Pal},
    {"Colombia", Ntsc},
    {"Comoros", Pal},
    {"Congo", Pal},
    {"Congo, The Democratic Republic of the", Pal},
    {"Cook Islands", Pal},
    {"Costa Rica", Ntsc},
    {"Côte d'Ivoire", Pal},
    {"Croatia", Pal},
    {"Cuba", Ntsc},
    {"Curaçao", Ntsc},
    {"Cyprus", Pal},
    {"Czechia", Pal},
    {"Denmark", Pal},
    {"Djibouti", Pal},
    {"Dominica", Ntsc},
    {"Dominican Republic", Ntsc},
    {"Ecuador", Ntsc},
    {"Egypt", Pal},
    {"El Salvador", Ntsc},
    {"Equatorial Guinea", Pal},
    {"Eritrea", Pal},
    {"Estonia", Pal},
    {"Eswatini", Pal},
    {"Ethiopia", Pal},
    {"Falkland Islands (Malvinas)", Pal},
    {"Faroe Islands", Pal},
    {"Fiji", Pal},
    {"Finland", Pal},
    {"France", Pal},
    {"French Guiana", Pal},
    {"French Polynesia", Pal},
    {"Gabon", Pal},
    {"Gambia", Pal},
    {"Georgia", Pal},
    {"Germany", Pal},
    {"Ghana", Pal},
    {"Gibraltar", Pal},
    {"Greece", Pal},
    {"Greenland", Pal},
    {"Grenada", Ntsc},
    {"Guadeloupe", Pal},
    {"Guam", Ntsc},
    {"Guatemala", Ntsc},
    {"Guernsey", Pal},
    {"Guinea", Pal},
    {"Guinea-Bissau", Pal},
    {"Guyana", Ntsc},
    {"Haiti", Ntsc},
    {"Holy See (Vatican City State)", Pal},
    {"Honduras", Ntsc},
    {"Hong Kong", Pal},
    {"Hungary", Pal},
    {"Iceland", Pal},
    {"India", Pal},
    {"Indonesia", Pal},
    {"Iran", Pal},
    {"Iraq", Pal},
    {"Ireland", Pal},
    {"Isle of Man", Pal},
    {"Israel", Pal},
    {"Italy", Pal},
    {"Jamaica", Ntsc},
    {"Japan", Ntsc},
    {"Jersey", Pal},
    {"Jordan", Pal},
    {"Kazakhstan", Pal},
    {"Kenya", Pal},
    {"Kiribati", Pal},
    {"Kuwait", Pal},
    {"Kyrgyzstan", Pal},
    {"Laos", Pal},
    {"Latvia", Pal},
    {"Lebanon", Pal},
    {"Lesotho", Pal},
    {"Liberia", Pal},
    {"Libya", Pal},
    {"Liechtenstein", Pal},
    {"Lithuania", Pal},
    {"Luxembourg", Pal},
    {"Macao", Pal},
    {"Madagascar", Pal},
    {"Malawi", Pal},
    {"Malaysia", Pal},
    {"Maldives", Pal},
    {"Mali", Pal},
    {"Malta", Pal},
    {"Marshall Islands", Ntsc},
    {"Martinique", Pal},
    {"Mauritania", Pal},
    {"Mauritius", Pal},
    {"Mayotte", Pal},
    {"Mexico", Ntsc},
    {"Micronesia, Federated States of", Ntsc},
    {"Moldova", Pal},
    {"Monaco", Pal},
    {"Mongolia", Pal},
    {"Montenegro", Pal},
    {"Montserrat", Ntsc},
    {"Morocco", Pal},
    {"Mozambique", Pal},
    {"Myanmar", Ntsc},
    {"Namibia", Pal},
    {"Nauru", Pal},
    {"Nepal", Pal},
    {"Netherlands", Pal},
    {"New Caledonia", Pal},
    {"New Zealand", Pal},
    {"Nicaragua", Ntsc},
    {"Niger", Pal},
    {"Nigeria", Pal},
    {"Niue", Pal},
    {"Norfolk Island", Pal},
    {"North Korea", Pal},
    {"North Macedonia", Pal},
    {"Northern Mariana Islands", Ntsc},
    {"Norway", Pal},
    {"Oman", Pal},
    {"Pakistan", Pal},
    {"Palau", Ntsc},
    {"Palestine, State of", Pal},
    {"Panama", Ntsc},
    {"Papua New Guinea", Pal},
    {"Paraguay", Pal},
    {"Peru", Ntsc},
    {"Philippines", Ntsc},
    {"Pitcairn", Pal},
    {"Poland", Pal},
    {"Portugal", Pal},
    {"Puerto Rico", Ntsc},
    {"Qatar", Pal},
    {"Réunion", Pal},
    {"Romania", Pal},
    {"Russian Federation", Pal},
    {"Rwanda", Pal},
    {"Saint Barthélemy", Pal},
    {"Saint Helena, Ascension and Tristan da Cunha", Pal},
    {"Saint Kitts and Nevis", Ntsc},
    {"Saint Lucia", Ntsc},
    {"Saint Martin (French part)", Pal},
    {"Saint Pierre and Miquelon", Pal},
    {"Saint Vincent and the Grenadines", Ntsc},
    {"Samoa", Ntsc},
    {"San Marino", Pal},
    {"Sao Tome and Principe", Pal},
    {"Saudi Arabia", Pal},
    {"Senegal", Pal},
    {"Serbia", Pal},
    {"Seychelles", Pal},
    {"Sierra Leone", Pal},
    {"Singapore", Pal},
    {"Sint Maarten (Dutch part)", Ntsc},
    {"Slovakia", Pal},
    {"Slovenia", Pal},
    {"Solomon Islands", Pal},
    {"Somalia", Pal},
    {"South Africa", Pal},
    {"South Korea", Ntsc},
    {"South Sudan", Pal},
    {"Spain", Pal},
    {"Sri Lanka", Pal},
    {"Sudan", Pal},
    {"Suriname", Ntsc},
    {"Svalbard and Jan Mayen", Pal},
    {"Sweden", Pal},
    {"Switzerland", Pal},
    {"Syria", Pal},
    {"Taiwan", Ntsc},
    {"Tajikistan", Pal},
    {"Tanzania", Pal},
    {"Thailand", Pal},
    {"Timor-Leste", Pal},
    {"Togo", Pal},
    {"Tokelau", Pal},
    {"Tonga", Pal},
    {"Trinidad and Tobago", Ntsc},
    {"Tunisia", Pal},
    {"Türkiye", Pal},
    {"Turkmenistan", Pal},
    {"Turks and Caicos Islands", Ntsc},
    {"Tuvalu", Pal},
    {"Uganda", Pal},
    {"Ukraine", Pal},
    {"United Arab Emirates", Pal},
    {"United Kingdom", Pal},
    {"United States", Ntsc},
    {"Uruguay", Pal},
    {"Uzbekistan", Pal},
    {"Vanuatu", Pal},
    {"Venezuela", Ntsc},
    {"Vietnam", Pal},
    {"Virgin Islands, British", Ntsc},
    {"Virgin Islands, U.S.", Ntsc},
    {"Wallis and Futuna", Pal},
    {"Western Sahara", Pal},
    {"Yemen", Pal},
    {"Zambia", Pal},
    {"Zimbabwe", Pal},
};

} // namespace

// The list is built on the first call and then reused. A function-local static is initialized only
// once, even with concurrent callers, and the returned reference stays valid for the rest of the
// program.
const std::vector<CountryStandard> &countries()
{
    static const std::vector<CountryStandard> list = [] {
        std::vector<CountryStandard> all;
        // The table's name order is kept, so every caller sees the countries in the same order.
        for (const Entry &e : Countries)
            all.push_back(
                {QString::fromUtf8(e.name), e.ntsc ? QStringLiteral("NTSC") : QStringLiteral("PAL")});
        return all;
    }();
    return list;
}

QStringList countryChoices()
{
    // "---" comes first, so the country at position i of this list is countries()[i - 1].
    QStringList all{QStringLiteral("---")};
    // Names are appended in table order, with no sorting or removal of duplicates.
    for (const CountryStandard &c : countries())
        all << c.country;
    return all;
}

QString standardForCountry(const QString &country)
{
    // This is a linear, case-sensitive search for an exact match. "Japan" gives NTSC, but "japan"
    // is not found and is not "---", so it gives PAL.
    for (const CountryStandard &c : countries())
        if (c.country == country)
            return c.standard;
    // "---" leaves the first choice, NTSC; an unknown text is taken as PAL.
    return country == QLatin1String("---") ? QStringLiteral("NTSC") : QStringLiteral("PAL");
}

// A new list is built on each call. Its order is part of the contract, because aspectCodeFor turns
// positions into codes.
QStringList aspectChoices()
{
    return {QStringLiteral("4:3"), QStringLiteral("16:9")};
}

int aspectCodeFor(const QString &aspectText)
{
    // The cast to int narrows the qsizetype that indexOf returns in Qt 6; the list has only two
    // items, so nothing is lost.
    const int at = int(aspectChoices().indexOf(aspectText));
    // "4:3" is at index 0 and gives 2; "16:9" is at index 1 and gives 3. Any other text, the empty
    // string included, is not found (-1) and gives 1. Adding a choice would shift the codes of
    // every later entry.
    return at < 0 ? 1 : at + 2;
}

} // namespace DvdTypeRules
