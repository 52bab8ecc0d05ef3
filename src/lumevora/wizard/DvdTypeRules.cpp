#include "lumevora/wizard/DvdTypeRules.h"

namespace DvdTypeRules {

const QStringList &ntscCountries()
{
    static const QStringList list{QStringLiteral("Antigua"),        QStringLiteral("Bahamas"),
                                  QStringLiteral("Barbados"),       QStringLiteral("Barbuda"),
                                  QStringLiteral("Belize"),         QStringLiteral("Bermuda"),
                                  QStringLiteral("Bolivia"),        QStringLiteral("Burma"),
                                  QStringLiteral("Cambodia"),       QStringLiteral("Canada"),
                                  QStringLiteral("Cayman Islands"), QStringLiteral("Chile"),
                                  QStringLiteral("Colombia"),       QStringLiteral("Costa Rica"),
                                  QStringLiteral("Cuba"),           QStringLiteral("Ecuador"),
                                  QStringLiteral("El Salvador"),    QStringLiteral("Guam"),
                                  QStringLiteral("Guatemala"),      QStringLiteral("Haiti"),
                                  QStringLiteral("Honduras"),       QStringLiteral("Jamaica"),
                                  QStringLiteral("Japan"),          QStringLiteral("Mexico"),
                                  QStringLiteral("Midway Islands"), QStringLiteral("Netherlands Antilles"),
                                  QStringLiteral("Nicaragua"),      QStringLiteral("North Mariana Island"),
                                  QStringLiteral("Panama"),         QStringLiteral("Peru"),
                                  QStringLiteral("Philippines"),    QStringLiteral("Puerto Rico"),
                                  QStringLiteral("Saint Kitts"),    QStringLiteral("Saint Lucia"),
                                  QStringLiteral("Saint Vincent"),  QStringLiteral("Saipan"),
                                  QStringLiteral("Samoa"),          QStringLiteral("South Korea"),
                                  QStringLiteral("Surinam"),        QStringLiteral("Taiwan"),
                                  QStringLiteral("Tobago"),         QStringLiteral("Trinidad"),
                                  QStringLiteral("United States"),  QStringLiteral("Venezuela"),
                                  QStringLiteral("Virgin Islands")};
    return list;
}

namespace {

const QStringList &palCountries()
{
    static const QStringList list{QStringLiteral("China"),
                                  QStringLiteral("Laos"),
                                  QStringLiteral("Liberia"),
                                  QStringLiteral("Madeira"),
                                  QStringLiteral("Malaysia"),
                                  QStringLiteral("Malta"),
                                  QStringLiteral("Mozambique"),
                                  QStringLiteral("Nepal"),
                                  QStringLiteral("New Guinea"),
                                  QStringLiteral("New Zealand"),
                                  QStringLiteral("Nigeria"),
                                  QStringLiteral("North Korea"),
                                  QStringLiteral("Norway"),
                                  QStringLiteral("Oman"),
                                  QStringLiteral("Pakistan"),
                                  QStringLiteral("Paraguay"),
                                  QStringLiteral("Poland"),
                                  QStringLiteral("Portugal"),
                                  QStringLiteral("Qatar"),
                                  QStringLiteral("Romania"),
                                  QStringLiteral("S.W. Africa"),
                                  QStringLiteral("Singapore"),
                                  QStringLiteral("Somalia"),
                                  QStringLiteral("South Africa"),
                                  QStringLiteral("Spain"),
                                  QStringLiteral("Sri Lanka"),
                                  QStringLiteral("Sudan"),
                                  QStringLiteral("Swaziland"),
                                  QStringLiteral("Sweden"),
                                  QStringLiteral("Switzerland"),
                                  QStringLiteral("Tanzania"),
                                  QStringLiteral("Thailand"),
                                  QStringLiteral("Turkey"),
                                  QStringLiteral("Uganda"),
                                  QStringLiteral("United Arab Emirates"),
                                  QStringLiteral("United Kingdom"),
                                  QStringLiteral("Uruguay"),
                                  QStringLiteral("Yemen"),
                                  QStringLiteral("Yugoslavia"),
                                  QStringLiteral("Zambia"),
                                  QStringLiteral("Zimbabwe")};
    return list;
}

} // namespace

QStringList countryChoices()
{
    QStringList all = ntscCountries() + palCountries();
    all.sort();
    all.prepend(QStringLiteral("---"));
    return all;
}

QString standardForCountry(const QString &country)
{
    const bool ntsc = country == QLatin1String("---") || ntscCountries().contains(country);
    return ntsc ? QStringLiteral("NTSC") : QStringLiteral("PAL");
}

QStringList aspectChoices()
{
    return {QStringLiteral("4:3"), QStringLiteral("16:9")};
}

int aspectCodeFor(const QString &aspectText)
{
    const int at = int(aspectChoices().indexOf(aspectText));
    return at < 0 ? 1 : at + 2;
}

} // namespace DvdTypeRules
