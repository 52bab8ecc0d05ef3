/*
 * Tests the command-line helpers. CliParser handles option values, positional arguments, errors,
 * help text and the decoding of raw argv bytes. ProgressPrinter writes one line per change when
 * piped and redraws a bar in place on a terminal. InterruptWatcher turns SIGINT and SIGTERM into
 * one Qt signal. A Qt application object is registered for the whole binary because the watcher's
 * signal needs a running event loop.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <vector>

#include <QSignalSpy>
#include <QTextStream>

#include "QtAppEnvironment.h"
#include "common/cli/CliParser.h"
#include "common/cli/InterruptWatcher.h"
#include "common/cli/ProgressPrinter.h"

namespace {

// The variable exists only so the registration runs at static initialisation, before any test.
[[maybe_unused]] auto *const qtApp = ::testing::AddGlobalTestEnvironment(new QtAppEnvironment);

CliParser parser()
{
    // Each test builds its own parser from this, with one option that takes a value and one flag,
    // so no parse state carries over between tests.
    CliParser p(QStringLiteral("tool"), QStringLiteral("  tool --make X [FILE ...]\n"));
    p.addOption(QStringLiteral("--make"), QStringLiteral("X"), QStringLiteral("what to make"));
    p.addOption(QStringLiteral("--fast"), QString(), QStringLiteral("go fast"));
    return p;
}

TEST(CliParser, OptionsValuesAndPositionals)
{
    CliParser p = parser();
    QString error;
    // "--make" takes the next argument as its value even though it starts with dashes. "-fs" is
    // not a known option and stays positional. "--make=last" gives a second value. Everything
    // after "--" is positional, so "--odd name" is not read as an option.
    ASSERT_TRUE(p.parse({QStringLiteral("a"), QStringLiteral("--make"), QStringLiteral("--not-an-option"),
                         QStringLiteral("-fs"), QStringLiteral("--fast"), QStringLiteral("--make=last"),
                         QStringLiteral("--"), QStringLiteral("--odd name")},
                        &error))
        << qPrintable(error);
    // value() returns the last of the repeated values, and values() returns all of them in order.
    EXPECT_EQ(p.value(QStringLiteral("--make")), QStringLiteral("last"));
    EXPECT_EQ(p.values(QStringLiteral("--make")),
              (QStringList{QStringLiteral("--not-an-option"), QStringLiteral("last")}));
    EXPECT_TRUE(p.isSet(QStringLiteral("--fast")));
    EXPECT_EQ(p.positional(),
              (QStringList{QStringLiteral("a"), QStringLiteral("-fs"), QStringLiteral("--odd name")}));
    // given() lists every option in the order it appeared, repeats included.
    EXPECT_EQ(p.given(),
              (QStringList{QStringLiteral("--make"), QStringLiteral("--fast"), QStringLiteral("--make")}));

    // A second parse on the same object clears everything the first one set.
    ASSERT_TRUE(p.parse({QStringLiteral("-h")}, &error));
    EXPECT_TRUE(p.helpWanted());
    EXPECT_FALSE(p.isSet(QStringLiteral("--fast"))) << "a new parse starts afresh";
}

TEST(CliParser, RefusesWhatItDoesNotKnow)
{
    const struct
    {
        QStringList args;
        const char *error;
    } cases[] = {
        {{QStringLiteral("--mkae"), QStringLiteral("x")}, "Unknown option: --mkae"},
        {{QStringLiteral("--make")}, "--make needs a value."},
        {{QStringLiteral("--fast=yes")}, "--fast takes no value."},
    };
    // Each case uses a fresh parser, so one error cannot affect the next case.
    for (const auto &c : cases) {
        CliParser p = parser();
        QString error;
        EXPECT_FALSE(p.parse(c.args, &error)) << qPrintable(c.args.join(' '));
        EXPECT_EQ(error, QString::fromLatin1(c.error));
    }
}

TEST(CliParser, HelpListsOptionsAndExitCodes)
{
    const QString help = parser().helpText();
    EXPECT_TRUE(help.startsWith(QStringLiteral("Usage:\n  tool --make X")));
    EXPECT_TRUE(help.contains(QStringLiteral("--make X")));
    EXPECT_TRUE(help.contains(QStringLiteral("--version")));
    // The help always lists the exit codes, each one indented by two spaces and followed by a
    // space, so "1" does not match inside "130".
    for (const char *code : {"  0 ", "  1 ", "  2 ", "  3 ", "  130 "})
        EXPECT_TRUE(help.contains(QLatin1String(code))) << code;
    // --version is listed and answered even though parser() never adds it, so the parser must
    // supply it itself.
    EXPECT_TRUE(parser().versionText().startsWith(QStringLiteral("tool ")));
}

TEST(CliParser, ArgumentsThatAreNotTextAreRefusedByName)
{
    struct Case
    {
        std::vector<const char *> argv;
        const char *shown; // nullptr: accepted
    };
    const Case cases[] = {
        {{"--build", "clip.mpg"}, nullptr},
        {{"--build", "caf\xc3\xa9.mpg"}, nullptr},
        {{"--build", "caf\xe9.mpg"}, "\"caf?.mpg\""},
        {{"--output", "ok.mpg", "\xff\xfe"}, "\"??\""},
    };
    for (const Case &c : cases) {
        QString error;
        // argc counts every element here, the first one included, so an accepted case decodes to
        // as many strings as there are bytes strings.
        const QStringList decoded = CliParser::decodeArguments(int(c.argv.size()), c.argv.data(), &error);
        if (!c.shown) {
            EXPECT_TRUE(error.isEmpty()) << qPrintable(error);
            ASSERT_EQ(decoded.size(), qsizetype(c.argv.size()));
            // An accepted argument must turn back into the exact bytes it came from.
            EXPECT_EQ(decoded.last().toUtf8(), QByteArray(c.argv.back()));
        } else {
            EXPECT_TRUE(decoded.isEmpty());
            // A refused argument empties the whole result, and the error quotes that argument in
            // the form shown.
            EXPECT_TRUE(error.contains(QLatin1String(c.shown))) << qPrintable(error);
        }
    }
}

TEST(ProgressPrinter, LinesWhenPipedABarOnATerminal)
{
    QString piped;
    {
        QTextStream out(&piped);
        ProgressPrinter printer(out, false);
        printer.progress(QStringLiteral("Video Conversion:"), 0);
        printer.progress(QStringLiteral("Video Conversion:"), 0); // unchanged: not repeated
        printer.line(QStringLiteral("Converting a.avi"));
        // 140 is clamped to 100%. A label and percent equal to the last ones print nothing. An
        // empty label prints the percent alone. done() adds nothing when piped.
        printer.progress(QStringLiteral("Video Conversion:"), 140);
        printer.progress(QStringLiteral("DVD Menu:"), 14);
        printer.progress(QString(), 15);
        printer.done();
    }
    EXPECT_EQ(piped, QStringLiteral("Video Conversion: 0%\nConverting a.avi\nVideo Conversion: 100%\n"
                                    "DVD Menu: 14%\n15%\n"));

    QString terminal;
    {
        QTextStream out(&terminal);
        ProgressPrinter printer(out, true);
        printer.progress(QStringLiteral("DVD Menu:"), 50);
        printer.line(QStringLiteral("menu 1"));
        printer.done();
    }
    // The bar is drawn in place, cleared for a log line and drawn again below it.
    EXPECT_EQ(terminal, QStringLiteral("\r[###############---------------]  50% DVD Menu:\x1b[K"
                                       "\r\x1b[Kmenu 1\n"
                                       "\r[###############---------------]  50% DVD Menu:\x1b[K\n"));
}

TEST(InterruptWatcher, SignalsBecomeOneQtSignal)
{
    // A new watcher for each signal keeps the count and wasInterrupted from carrying over.
    for (const int number : {SIGINT, SIGTERM}) {
        InterruptWatcher watcher;
        QSignalSpy spy(&watcher, &InterruptWatcher::interrupted);
        ASSERT_EQ(::raise(number), 0);
        ::raise(number); // a second press changes nothing
        // The signal reaches the spy only through the event loop, so spy.wait is needed. It must
        // then have fired once, for both raises, with the signal number as its argument.
        ASSERT_TRUE(spy.wait(2000));
        EXPECT_EQ(spy.count(), 1);
        EXPECT_EQ(spy.at(0).at(0).toInt(), number);
        EXPECT_TRUE(watcher.wasInterrupted());
    }
}

} // namespace
