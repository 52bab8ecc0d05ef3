/*
 * Tests NumberLocale, which makes number formatting and parsing use the C locale's decimal point
 * while keeping the user's other locale categories, both in this process and in the environment
 * given to tools. The in-process case needs the de_DE.UTF-8 locale installed, whose decimal
 * separator is a comma.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "common/platform/ConsoleRunner.h"
#include "common/platform/NumberLocale.h"

namespace {

// Restores the process's locale however a test ends.
struct LocaleGuard
{
    // Copied into strings because setlocale returns a pointer that later setlocale calls may
    // overwrite.
    std::string numeric = std::setlocale(LC_NUMERIC, nullptr);
    std::string ctype = std::setlocale(LC_CTYPE, nullptr);
    ~LocaleGuard()
    {
        std::setlocale(LC_NUMERIC, numeric.c_str());
        std::setlocale(LC_CTYPE, ctype.c_str());
    }
};

TEST(NumberLocale, CNumbersUnderACommaDecimalDesktopKeepTheRest)
{
    LocaleGuard guard;
    ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr) << "the de_DE.UTF-8 locale is not installed";
    char text[16];
    std::snprintf(text, sizeof text, "%.1f", 0.5);
    // Guards against a locale that is installed but not applied, which would let the next check
    // pass for the wrong reason.
    ASSERT_STREQ(text, "0,5") << "the locale did not take";

    NumberLocale::useCNumbers();
    std::snprintf(text, sizeof text, "%.1f", 0.5);
    EXPECT_STREQ(text, "0.5");
    EXPECT_DOUBLE_EQ(std::strtod("0.7", nullptr), 0.7);
    // Only LC_NUMERIC changes; character handling keeps the user's locale.
    EXPECT_STREQ(std::setlocale(LC_CTYPE, nullptr), "de_DE.UTF-8");
}

TEST(NumberLocale, ToolsGetCNumbersAndTheUsersOtherCategories)
{
    struct Case
    {
        const char *what;
        QStringList given; // NAME=VALUE
        QStringList expected;
        QStringList absent;
    };
    // LC_ALL would override LC_NUMERIC=C, so it is removed and its value copied into the separate
    // categories, as the third case shows.
    const Case cases[] = {
        {"LANG only", {"LANG=de_DE.UTF-8"}, {"LANG=de_DE.UTF-8", "LC_NUMERIC=C"}, {"LC_ALL"}},
        {"LC_NUMERIC only", {"LC_NUMERIC=fr_FR.UTF-8"}, {"LC_NUMERIC=C"}, {"LC_ALL"}},
        {"LC_ALL",
         {"LC_ALL=de_DE.UTF-8", "LC_NUMERIC=de_DE.UTF-8"},
         {"LC_NUMERIC=C", "LC_CTYPE=de_DE.UTF-8", "LC_MESSAGES=de_DE.UTF-8", "LC_TIME=de_DE.UTF-8"},
         {"LC_ALL"}},
        {"nothing", {}, {"LC_NUMERIC=C"}, {"LC_ALL", "LANG"}},
    };
    for (const Case &c : cases) {
        QProcessEnvironment from;
        for (const QString &pair : c.given)
            from.insert(pair.section(QLatin1Char('='), 0, 0), pair.section(QLatin1Char('='), 1));
        const QProcessEnvironment env = NumberLocale::toolEnvironment(from);
        for (const QString &pair : c.expected)
            EXPECT_EQ(env.value(pair.section(QLatin1Char('='), 0, 0)), pair.section(QLatin1Char('='), 1))
                << c.what << " " << pair.toStdString();
        for (const QString &name : c.absent)
            EXPECT_FALSE(env.contains(name)) << c.what << " " << name.toStdString();
    }
}

TEST(NumberLocale, ToolsRunFromTheRunnerPrintNumbersWithAPoint)
{
    qputenv("LC_ALL", "de_DE.UTF-8");
    ConsoleRun run;
    run.program = QStringLiteral("/usr/bin/printf");
    run.arguments = {QStringLiteral("%.1f"), QStringLiteral("0.5")};
    const ConsoleResult result = ConsoleRunner::run(run);
    // Unset before the assertions, so a failure does not leave a comma locale behind for later
    // tests.
    qunsetenv("LC_ALL");
    ASSERT_TRUE(result.started) << result.error.toStdString();
    EXPECT_EQ(result.exitCode, 0) << result.output.toStdString();
    // Under the inherited LC_ALL, printf would print "0,5"; the runner's environment must give it
    // C numbers.
    EXPECT_EQ(result.output, QStringLiteral("0.5"));
}

} // namespace
