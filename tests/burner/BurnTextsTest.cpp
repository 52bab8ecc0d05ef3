/*
 * Checks the Burn text functions that turn write statuses, write errors, verify results, sizes,
 * speeds and volume IDs into the strings the burner window shows. Most tests are tables of input
 * and expected text, looped over with the input in each failure message.
 */
#include <gtest/gtest.h>

#include "QStringPrinter.h"
#include "lumevora/burner/BurnTexts.h"

using namespace Burn;

// Statuses 0 to 12 and -1: some have panel text, the rest give an empty string, and -1 and 12 fall
// outside the table.
TEST(BurnTexts, WriteStatusTableGivesThePanelTexts)
{
    const struct
    {
        int status;
        const char *text;
    } cases[] = {
        {0, "Preparing Image...."},
        {1, ""},
        {2, ""},
        {3, ""},
        {4, "Closing Track...."},
        {5, "Writing Lead-in...."},
        {6, "Writing Lead-out...."},
        {7, ""},
        {8, "Updating Volume...."},
        {9, "Write Completed!"},
        {10, "Write Cancelled...."},
        {11, "Write Error!"},
        {12, ""},
        {-1, ""},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(statusText(c.status), QString::fromUtf8(c.text)) << "status " << c.status;
        // Only 9, 10 and 11 (completed, cancelled, error) count as final.
        EXPECT_EQ(isFinalStatus(c.status), c.status >= 9 && c.status <= 11) << "status " << c.status;
    }
}

// Each error shows its kind's heading, the number in brackets, three blanks, its text, then a
// quoted path or " - " and a device note; kinds 4 and 0 here fall back to the generic "Write
// Error" heading.
TEST(BurnTexts, EachErrorKindHasItsText)
{
    const struct
    {
        WriteError error;
        const char *text;
    } cases[] = {
        {{DeviceError, 4, QStringLiteral("Medium error "), QStringLiteral("(write)"),
          QStringLiteral("DVD-RW")},
         "Device Error: (4)   Medium error (write) - DVD-RW"},
        {{OutputFileError, 28, QStringLiteral("No space left on device: "), QStringLiteral("/tmp/a.iso")},
         "Output File Error: (28)   No space left on device: \"/tmp/a.iso\""},
        {{SourceFileError, 2, QStringLiteral("Missing "), QStringLiteral("/dvd/VIDEO_TS")},
         "Source File Error: (2)   Missing \"/dvd/VIDEO_TS\""},
        {{SystemError, 12, QStringLiteral("Out of memory")}, "System Error: (12)   Out of memory"},
        {{4, 99, QStringLiteral("Something else")}, "Write Error: (4)   Something else"},
        {{0, 99, QStringLiteral("Unknown")}, "Write Error: (0)   Unknown"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(writeErrorText(c.error), QString::fromUtf8(c.text));
}

// Verify statuses 0, 1 and 2 each have their own message, 3 to 5 share the size message, and the
// text always ends with the disc path and source path, each labelled.
TEST(BurnTexts, VerifyStatusesChooseTheirMessage)
{
    const QString disc = QStringLiteral("/VIDEO_TS/VTS_01_1.VOB");
    const QString source = QStringLiteral("/home/a/VTS_01_1.VOB");
    const QString tail = disc + QStringLiteral(" (disc)") + source + QStringLiteral(" (source)");
    EXPECT_EQ(verifyErrorText(0, disc, source),
              QStringLiteral("Verify Error - Could not read Source file from disc: ") + tail);
    EXPECT_EQ(verifyErrorText(1, disc, source),
              QStringLiteral("Verify Error - Could not read Destination file from disc: ") + tail);
    EXPECT_EQ(verifyErrorText(2, disc, source),
              QStringLiteral("Verify Error - Source and Destination file did not match: ") + tail);
    for (int status : {3, 4, 5})
        EXPECT_EQ(verifyErrorText(status, disc, source),
                  QStringLiteral("Verify Error - Size of Source and Destination file did not match: ") +
                      tail);
    // Matched, 7 and -1 give no error text at all.
    for (int status : {int(Matched), 7, -1})
        EXPECT_TRUE(verifyErrorText(status, disc, source).isEmpty()) << status;
    EXPECT_EQ(verifyCompleteText(12, 11), QStringLiteral("Auto-Verify...Complete (11 of 12 MATCHED)"));
    EXPECT_EQ(verifyStartText(12), QStringLiteral("Auto-Verify... 12 new files."));
}

// Sizes use decimal units with one digit: 1048576 bytes is 1.048576 MB, shown as 1.0 MB, and
// 3512320 bytes is shown as 3.5 MB.
TEST(BurnTexts, FreeSpaceMessageGivesBothSizesAsPeopleReadThem)
{
    EXPECT_EQ(freeSpaceMessage(1048576.0, 3512320.0),
              QStringLiteral("The disc in the drive has 1.0 MB free. This DVD needs 3.5 MB."));
    EXPECT_EQ(freeSpaceMessage(4.7e9, 5.1e9),
              QStringLiteral("The disc in the drive has 4.7 GB free. This DVD needs 5.1 GB."));
    EXPECT_EQ(verifiedText(12, 11), QStringLiteral("Auto-Verify: 11 of 12 MATCHED"));
    // An ID that passes unchanged keeps the plain label; a changed one shows what will actually be
    // written.
    EXPECT_EQ(volumeIdNote(QStringLiteral("Holiday 2026")), QStringLiteral("The volume ID of DVD"));
    EXPECT_EQ(volumeIdNote(QStringLiteral("Holiday: 2026")), QStringLiteral("Written as \"HOLIDAY_ 2026\""));
    EXPECT_EQ(speedText(8), QStringLiteral("8x"));
    // Whole speeds print without a decimal point, others with theirs.
    EXPECT_EQ(speedText(2.4), QStringLiteral("2.4x"));
}

// isoVolumeId upper-cases the ID, turns each character outside A-Z, digits, "_" and blank into
// "_", and cuts it to 32 characters, e.g. "A VOLUME IDENTIFIER FAR LONGER T". A change of case
// alone does not count as a change.
TEST(BurnTexts, VolumeIdIsCutAndMappedToIso9660)
{
    const struct
    {
        const char *given;
        const char *used;
        bool said;
    } cases[] = {
        {"New Disc", "NEW DISC", false},
        {"HOLIDAY_2026", "HOLIDAY_2026", false},
        {"Tom & Jerry", "TOM _ JERRY", true},
        {"Ferien in Österreich", "FERIEN IN _STERREICH", true},
        {"A volume identifier far longer than allowed", "A VOLUME IDENTIFIER FAR LONGER T", true},
        {"", "", false},
    };
    for (const auto &c : cases) {
        // Starts as the opposite of the expected flag, so the test fails if isoVolumeId leaves it
        // untouched.
        bool changed = !c.said;
        EXPECT_EQ(isoVolumeId(QString::fromUtf8(c.given), &changed), QString::fromUtf8(c.used)) << c.given;
        EXPECT_EQ(changed, c.said) << c.given;
    }
}
