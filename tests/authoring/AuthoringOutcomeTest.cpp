/*
 * Checks the authoring run's log handling and its judgement of results without starting any tool:
 * WorkLog's splitting of tool output, authoringSucceeded on a log together with a
 * table-of-contents file, multiplexFailed on multiplexer output, the menu step total and the tool
 * environment.
 */
#include <gtest/gtest.h>

#include "QStringPrinter.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "lumevora/authoring/AuthoringRun.h"
#include "lumevora/authoring/WorkLog.h"

namespace {

TEST(WorkLog, ToolOutputBecomesOneLinePerLine)
{
    struct Case
    {
        QString text;
        QStringList lines;
    };
    // A bare carriage return is dropped, which joins "STAT: 1" and "STAT: 2" into one line; a
    // blank line stays as an empty entry, a trailing newline adds nothing, and empty text adds no
    // line.
    const Case cases[] = {
        {QStringLiteral("a\r\nb\r\n"), {QStringLiteral("a"), QStringLiteral("b")}},
        {QStringLiteral("a\nb"), {QStringLiteral("a"), QStringLiteral("b")}},
        {QStringLiteral("STAT: 1\rSTAT: 2\r\nnext\n\nlast\n"),
         {QStringLiteral("STAT: 1STAT: 2"), QStringLiteral("next"), QString(), QStringLiteral("last")}},
        {QString(), {}},
    };
    for (const Case &c : cases) {
        WorkLog log;
        QStringList seen;
        log.setListener([&](const QString &line) { seen << line; });
        log.append(QStringLiteral("first"));
        log.appendOutput(c.text);
        // Output is appended after the lines already there, and the listener must have seen
        // exactly the log's lines, "first" included.
        EXPECT_EQ(log.lines(), QStringList{QStringLiteral("first")} + c.lines) << c.text.toStdString();
        EXPECT_EQ(seen, log.lines());
    }
}

class Outcome : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    void writeToc()
    {
        ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("VIDEO_TS")));
        QFile toc(dir.filePath(QStringLiteral("VIDEO_TS/VIDEO_TS.IFO")));
        ASSERT_TRUE(toc.open(QIODevice::WriteOnly));
    }
    // Builds a log of @p lines numbered STAT lines, with the IFO scan line at ifoAt and @p extra
    // at extraAt; -1 leaves either out.
    static QStringList log(int lines, int ifoAt, const QString &extra = QString(), int extraAt = -1)
    {
        QStringList out;
        for (int i = 0; i < lines; ++i)
            out << (i == ifoAt     ? QStringLiteral("INFO: Scanning /d/VIDEO_TS/VTS_01_0.IFO")
                    : i == extraAt ? extra
                                   : QStringLiteral("STAT: line %1").arg(i));
        return out;
    }
    QTemporaryDir dir;
};

TEST_F(Outcome, NeedsIfoLineNoErrorAndTheTableOfContents)
{
    writeToc();
    struct Case
    {
        const char *what;
        QStringList log;
        bool ok;
    };
    // The IFO line counts only within the last 100 lines (150 lines with it at 50 is 100 from the
    // end and passes, at 49 it fails) and not at index 0; a line beginning with ERR: fails the run
    // wherever it sits.
    const Case cases[] = {
        {"ifo near the end", log(60, 55), true},
        {"ifo 100 lines from the end", log(150, 50), true},
        {"ifo more than 100 lines back", log(150, 49), false},
        {"ifo only in the first line of a short log", log(20, 0), false},
        {"no ifo", log(20, -1), false},
        {"an ERR: line", log(20, 15, QStringLiteral("ERR:  no video format specified for VMGM"), 16), false},
        {"ERR: far back still counts", log(300, 290, QStringLiteral("ERR: x"), 2), false},
        {"ERR not at the start", log(20, 15, QStringLiteral("INFO: no ERR: here"), 16), true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(AuthoringRun::authoringSucceeded(c.log, dir.path()), c.ok) << c.what;
}

// A VIDEO_TS folder alone is not enough; the VIDEO_TS.IFO file must exist too.
TEST_F(Outcome, MissingTableOfContentsFails)
{
    EXPECT_FALSE(AuthoringRun::authoringSucceeded(log(60, 55), dir.path()));
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("VIDEO_TS")));
    EXPECT_FALSE(AuthoringRun::authoringSucceeded(log(60, 55), dir.path()));
    writeToc();
    EXPECT_TRUE(AuthoringRun::authoringSucceeded(log(60, 55), dir.path()));
}

TEST(Multiplexer, SkippedSubtitlesAndErrorsFailTheStep)
{
    struct Case
    {
        QStringList output;
        bool failed;
    };
    // Any nonzero skipped count or ERR: line fails the step; empty output does not.
    const Case cases[] = {
        {{QStringLiteral("INFO: 1 subtitles added, 0 subtitles skipped, stream: 32, offset: 0.54")}, false},
        {{QStringLiteral("ERR:  File /t/menu1-highlight.bmp isn't a png"),
          QStringLiteral("INFO: 0 subtitles added, 1 subtitles skipped, stream: 32, offset: 0.00")},
         true},
        {{QStringLiteral("INFO: 2 subtitles added, 12 subtitles skipped")}, true},
        {{QStringLiteral("ERR: something")}, true},
        {{}, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(AuthoringRun::multiplexFailed(c.output), c.failed)
            << c.output.join(QLatin1Char('|')).toStdString();
}

TEST(AuthoringRun, StepTotalAndToolEnvironment)
{
    struct Case
    {
        int videos, perPage, total;
    };
    // The totals fit 5 + 2 per menu page: 5 videos at 4 per page make 2 pages and 9 steps, and 400
    // at 4 make 100 pages and 205.
    const Case cases[] = {{1, 4, 7}, {4, 4, 7}, {5, 4, 9}, {13, 4, 13}, {13, 8, 9}, {400, 4, 205}};
    for (const Case &c : cases)
        EXPECT_EQ(AuthoringRun::menuStepTotal(c.videos, c.perPage), c.total) << c.videos << "/" << c.perPage;
    // The standard reaches the tools as VIDEO_FORMAT in their environment.
    EXPECT_EQ(AuthoringRun::toolEnvironment(VideoStandard::Pal).value(QStringLiteral("VIDEO_FORMAT")),
              QStringLiteral("PAL"));
    EXPECT_EQ(AuthoringRun::toolEnvironment(VideoStandard::Ntsc).value(QStringLiteral("VIDEO_FORMAT")),
              QStringLiteral("NTSC"));
}

} // namespace
