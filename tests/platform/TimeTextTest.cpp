#include <cmath>
#include <optional>

#include <gtest/gtest.h>

#include "common/platform/TimeText.h"

TEST(TimeText, HmsPadsEveryPartAndLetsHoursGrow)
{
    const struct
    {
        qint64 seconds;
        const char *text;
    } cases[] = {
        {0, "00:00:00"},    {5, "00:00:05"},     {65, "00:01:05"},      {3599, "00:59:59"},
        {3600, "01:00:00"}, {86399, "23:59:59"}, {360000, "100:00:00"}, {-65, "-00:01:05"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(TimeText::hms(c.seconds), QString::fromLatin1(c.text)) << c.seconds;
        // Negative times print with a minus sign but parseHms rejects a sign, so only non-negative
        // cases are parsed back.
        if (c.seconds >= 0) {
            EXPECT_EQ(TimeText::parseHms(QString::fromLatin1(c.text)), c.seconds) << c.text;
        }
    }
}

TEST(TimeText, WordsNameTheUnitsAndDropZeroParts)
{
    // 3725 is 1 h 2 min 5 s, but seconds are not shown once there are hours; 90061 likewise drops
    // its 1 s, and a negative count shows as 0 s.
    const std::pair<qint64, const char *> cases[] = {
        {0, "0 s"},    {45, "45 s"},        {60, "1 min"},         {185, "3 min 5 s"},
        {3600, "1 h"}, {3725, "1 h 2 min"}, {90061, "25 h 1 min"}, {-5, "0 s"},
    };
    for (const auto &[seconds, text] : cases)
        EXPECT_EQ(TimeText::words(seconds), QString::fromLatin1(text)) << seconds;
}

TEST(TimeText, ParseHmsAcceptsShortFormsAndRejectsNonTimes)
{
    const struct
    {
        const char *text;
        std::optional<qint64> seconds;
    } cases[] = {
        {"01:02:03", 3723},
        {"2:03", 123},
        {"45", 45},
        {" 00:01:05 ", 65},
        {"100:00:00", 360000},
        {"", std::nullopt},
        {"1:60", std::nullopt},
        {"1:2:3:4", std::nullopt},
        {"aa:bb", std::nullopt},
        {"1::2", std::nullopt},
        {"-1:00", std::nullopt},
        {"1:+5", std::nullopt},
        {"1.5", std::nullopt},
        {"99999999999999999999:00:00", std::nullopt},
    };
    // Shorter forms read from the right: "2:03" is 2 minutes 3 seconds and "45" is seconds; a
    // minute or second part of 60 or more, a sign, a decimal point or an hour count too large for
    // qint64 is rejected.
    for (const auto &c : cases)
        EXPECT_EQ(TimeText::parseHms(QString::fromLatin1(c.text)), c.seconds) << c.text;
}

TEST(DecimalText, IntegersAreStrict)
{
    const struct
    {
        const char *text;
        std::optional<int> value;
    } cases[] = {
        {"12", 12},
        {" 12 ", 12},
        {"+7", 7},
        {"-0", 0},
        {"-2147483648", INT_MIN},
        {"2147483647", INT_MAX},
        {"2147483648", std::nullopt},
        {"", std::nullopt},
        {"  ", std::nullopt},
        {"1.0", std::nullopt},
        {"12a", std::nullopt},
        {"0x10", std::nullopt},
        {"1 2", std::nullopt},
        {"-", std::nullopt},
        {"\xd9\xa3", std::nullopt}, // an Arabic-Indic digit is no decimal digit here
    };
    // Only plain ASCII digits with an optional sign and surrounding spaces are accepted, and
    // values outside int's range give nullopt instead of wrapping.
    for (const auto &c : cases)
        EXPECT_EQ(DecimalText::toInt(QString::fromUtf8(c.text)), c.value) << c.text;
    EXPECT_EQ(DecimalText::toInt64(QStringLiteral("-9223372036854775808")),
              std::numeric_limits<qint64>::min());
    EXPECT_EQ(DecimalText::toInt64(QStringLiteral("9223372036854775808")), std::nullopt);
    EXPECT_EQ(DecimalText::toInt64(QStringLiteral("5000000000")), 5000000000LL);
}

TEST(DecimalText, DoublesUseTheDotAndRoundTrip)
{
    const struct
    {
        const char *text;
        std::optional<double> value;
    } cases[] = {
        {"1.5", 1.5},
        {" -0.25 ", -0.25},
        {"+3", 3.0},
        {"1e3", 1000.0},
        {".5", 0.5},
        {"7.", 7.0},
        {"1,5", std::nullopt},
        {"nan", std::nullopt},
        {"inf", std::nullopt},
        {"", std::nullopt},
        {".", std::nullopt},
        {"+-1", std::nullopt},
        {"0x1p3", std::nullopt},
        {"1e999", std::nullopt},
    };
    // Only finite values written with a dot are accepted; 1e999 overflows and is rejected rather
    // than becoming infinity.
    for (const auto &c : cases)
        EXPECT_EQ(DecimalText::toDouble(QString::fromLatin1(c.text)), c.value) << c.text;

    EXPECT_EQ(DecimalText::fromDouble(0.1), QStringLiteral("0.1"));
    EXPECT_EQ(DecimalText::fromDouble(2.5), QStringLiteral("2.5"));
    EXPECT_EQ(DecimalText::fromDouble(1e6), QStringLiteral("1000000"));
    EXPECT_EQ(DecimalText::fromDouble(-3), QStringLiteral("-3"));
    // Each value is printed and parsed again and must compare exactly equal, so fromDouble has to
    // print enough digits to round-trip.
    for (double v : {29.97002997002997, 1.0 / 3.0, 123456.789, 1e-7}) {
        const auto back = DecimalText::toDouble(DecimalText::fromDouble(v));
        ASSERT_TRUE(back.has_value()) << v;
        EXPECT_EQ(*back, v);
    }
}

// Sizes people read: megabytes below a gigabyte, decimal units as discs are sold.
TEST(SizeText, MegabytesBelowAGigabyteGigabytesAbove)
{
    const struct
    {
        qint64 bytes;
        const char *text;
    } cases[] = {
        {0, "0.0 MB"},          {-5, "0.0 MB"},         {400000, "0.4 MB"},       {13577216, "14 MB"},
        {850000000, "850 MB"},  {999000000, "999 MB"},  {1000000000, "1.0 GB"},   {1240000000, "1.2 GB"},
        {4700000000, "4.7 GB"}, {8500000000, "8.5 GB"}, {120000000000, "120 GB"},
    };
    // 999000000 stays 999 MB and 1000000000 becomes 1.0 GB; small figures keep one decimal (0.4
    // MB, 4.7 GB) while larger ones are whole (14 MB, 120 GB).
    for (const auto &c : cases)
        EXPECT_EQ(SizeText::bytes(c.bytes).toStdString(), c.text) << c.bytes;
}
