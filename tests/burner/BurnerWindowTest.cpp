/*
 * Drives the Tnumediaform burner window through its child widgets, found by object name, while a
 * recording dialog service captures every message and answers path prompts from a queue. A global
 * environment creates the one QApplication the widgets need. The fixture's open builds the window
 * for a fixture DVD folder, shows it and waits for the engine's initialized signal, because the
 * drive scan runs after the window is up. Tests then click Button1 to write and Button2 to cancel,
 * wait until the window stops writing, and check messages, status panels, widget states and the
 * files left in the temporary folder.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLockFile>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "DiscFixture.h"
#include "QStringPrinter.h"
#include "common/platform/DialogService.h"
#include "common/platform/SettingsStore.h"
#include "common/platform/TimeText.h"
#include "lumevora/burner/Tnumediaform.h"

using namespace DiscFixture;

namespace {

// Creates a QApplication only if none exists yet; argc and argv are static because QApplication
// needs them to stay valid for its whole life.
class WidgetsEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        static int argc = 1;
        static char name[] = "burner_test";
        static char *argv[] = {name, nullptr};
        if (!qApp)
            m_app = std::make_unique<QApplication>(argc, argv);
    }
    // Destroys the application after all tests, and only when this environment created it.
    void TearDown() override { m_app.reset(); }

private:
    std::unique_ptr<QApplication> m_app;
};
// Registered during static initialisation, so it exists before any test runs; gtest takes
// ownership of the object.
const auto *const widgetsEnvironment = ::testing::AddGlobalTestEnvironment(new WidgetsEnvironment);

// Looks a widget up by object name; when none is found it records a non-fatal failure naming it
// and returns nullptr.
template <typename T> T *control(QWidget &form, const char *name)
{
    T *found = form.findChild<T *>(QLatin1String(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
}

bool hasOpticalDrives()
{
    return !QDir(QStringLiteral("/dev")).entryList({QStringLiteral("sr*")}, QDir::System).isEmpty();
}

class BurnerWindowTest : public ::testing::Test
{
protected:
    // Each test gets the fixture's recorder as dialog service and a RunnedDVDBurner mark reset to
    // "N", so the mark test can see it turn to "Y".
    void SetUp() override
    {
        const QString missing = missingTool();
        if (!missing.isEmpty())
            GTEST_SKIP() << missing.toStdString() << " is not installed";
        dvd = builtDvd();
        ASSERT_FALSE(dvd.isEmpty());
        ASSERT_TRUE(out.isValid());
        setDialogService(dialogs);
        SettingsStore().setValue(QStringLiteral("RunnedDVDBurner"), QStringLiteral("N"));
    }
    // Installs a fresh recorder so the fixture's one, with its answers and calls, is not left in
    // place after the test.
    void TearDown() override { setDialogService(std::make_shared<RecordingDialogService>()); }

    // The spy is made before show, so an initialized signal sent during show still counts;
    // otherwise this waits up to 30 seconds.
    std::unique_ptr<Tnumediaform> open(const BurnEngine::Options &options)
    {
        auto form = std::make_unique<Tnumediaform>(nullptr, options);
        form->setDvdFolder(dvd);
        QSignalSpy initialized(&form->engine(), &BurnEngine::initialized);
        form->show();
        // The drive scan runs while the window is already up.
        EXPECT_TRUE(initialized.count() > 0 || initialized.wait(30000));
        QApplication::processEvents();
        // Without real writers the window says so once; each test looks at what follows.
        if (!options.scanDrives)
            dialogs->calls.clear();
        return form;
    }
    static BurnEngine::Options imageOnly()
    {
        BurnEngine::Options options;
        options.scanDrives = false;
        return options;
    }
    // Like waitForWrite for the engine: handles events until the window stops writing, then once
    // more for the last posted updates.
    static void waitIdle(Tnumediaform &form)
    {
        while (form.isWriting())
            QApplication::processEvents(QEventLoop::AllEvents, 50);
        QApplication::processEvents();
    }

    QString dvd;
    QTemporaryDir out;
    // pathAnswers holds the image path given back when the window asks for a file after Button1 is
    // clicked.
    std::shared_ptr<RecordingDialogService> dialogs = std::make_shared<RecordingDialogService>();
};

} // namespace

// With the real drive scan and no drives, the window lists only the image file writer and starts
// with its default settings.
TEST_F(BurnerWindowTest, OpensWithTheDvdFolderAndTheImageFileWriter)
{
    if (hasOpticalDrives())
        GTEST_SKIP() << "this machine has optical drives";
    BurnEngine::Options options; // the real scan: no writers here
    auto form = open(options);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Video DVD Burner"));
    EXPECT_EQ(dialogs->messages(), QStringList{QStringLiteral(
                                       "There are no compatible devices reported. Some older devices are not "
                                       "currently supported.")});
    ASSERT_EQ(control<QComboBox>(*form, "cboDevices")->count(), 1);
    EXPECT_EQ(control<QComboBox>(*form, "cboDevices")->currentText(), QStringLiteral("ISO image file"));
    ASSERT_EQ(control<QComboBox>(*form, "cboWriteSpeed")->count(), 1);
    EXPECT_EQ(control<QComboBox>(*form, "cboWriteSpeed")->currentText(), QStringLiteral("MAX"));
    EXPECT_FALSE(control<QCheckBox>(*form, "chkUseBufferProtect")->isEnabled());
    EXPECT_FALSE(control<QCheckBox>(*form, "chkUseBufferProtect")->isChecked());
    EXPECT_TRUE(control<QCheckBox>(*form, "chkusefiledates")->isChecked());
    EXPECT_EQ(control<QLineEdit>(*form, "txtVolIdentifier")->text(), QStringLiteral("New Disc"));
    EXPECT_EQ(control<QLabel>(*form, "strVolumeID")->text(), dvd);
    ASSERT_EQ(control<QComboBox>(*form, "cboVolumeType")->count(), 1);
    EXPECT_EQ(control<QComboBox>(*form, "cboVolumeType")->itemText(0),
              QStringLiteral("ISO9660/UDF (DVDVideo) Bridge"));
    EXPECT_EQ(form->statusPanel(1)->text(),
              QStringLiteral("Data Image Size: ") + SizeText::bytes(form->engine().imageSize()));
    // The image size is shown in MB for the small fixture DVD.
    EXPECT_TRUE(form->statusPanel(1)->text().endsWith(QLatin1String(" MB")));
    // A disc that standalone players can read: finalized unless asked otherwise.
    EXPECT_TRUE(control<QCheckBox>(*form, "chkFinalizeDisc")->isChecked());
    EXPECT_EQ(control<QLabel>(*form, "Label4")->text(), QStringLiteral("The volume ID of DVD"));
    EXPECT_EQ(form->statusPanel(2)->text(),
              QStringLiteral("Files: ") + QString::number(form->engine().fileCount()));
    EXPECT_EQ(form->statusPanel(3)->text(), QStringLiteral("Folders: 2"));
    EXPECT_EQ(form->statusPanel(1)->width(), 180);
    EXPECT_TRUE(control<QPushButton>(*form, "Button1")->isEnabled());
    // Cancel is disabled while nothing is being written.
    EXPECT_FALSE(control<QPushButton>(*form, "Button2")->isEnabled());
}

// With no device at all, clicking Button1 only gives a message, and the RunnedDVDBurner mark is
// still set to "Y".
TEST_F(BurnerWindowTest, NoCompatibleDevicesAnswersBurnWithItsMessage)
{
    if (hasOpticalDrives())
        GTEST_SKIP() << "this machine has optical drives";
    BurnEngine::Options options;
    options.offerImageFile = false;
    auto form = open(options);
    EXPECT_EQ(control<QComboBox>(*form, "cboDevices")->count(), 0);
    control<QPushButton>(*form, "Button1")->click();
    EXPECT_EQ(
        dialogs->messages(),
        (QStringList{QStringLiteral("There are no compatible devices reported. Some older devices are not "
                                    "currently supported."),
                     QStringLiteral("There is no recognized DVD writer!")}));
    // The mark is set before anything else.
    EXPECT_EQ(SettingsStore().value(QStringLiteral("RunnedDVDBurner"), QString()), QStringLiteral("Y"));
}

// A build replacing the DVD folder holds its lock: the window writes nothing
// meanwhile, and says why.
TEST_F(BurnerWindowTest, WriteDuringABuildIsRefused)
{
    // The lock file sits in the parent folder of the DVD folder; tryLock(0) fails at once instead
    // of waiting.
    QLockFile build(QFileInfo(dvd).absolutePath() + QStringLiteral("/build.lock"));
    ASSERT_TRUE(build.tryLock(0));
    auto form = open(imageOnly());
    const QString image = out.path() + QStringLiteral("/during.iso");
    dialogs->pathAnswers.push_back(image);
    control<QPushButton>(*form, "Button1")->click();
    EXPECT_FALSE(form->isWriting());
    ASSERT_FALSE(dialogs->messages().isEmpty());
    EXPECT_TRUE(dialogs->messages().last().contains(QStringLiteral("A DVD build")))
        << dialogs->messages().last().toStdString();
    EXPECT_FALSE(QFile::exists(image));
    build.unlock();
}

// A 1 MiB medium is too small, so clicking Button1 gives the free-space message with both sizes
// and starts no write.
TEST_F(BurnerWindowTest, TooSmallMediumGivesBothSizesAndWritesNothing)
{
    BurnEngine::Options options = imageOnly();
    options.imageFileCapacity = 1024 * 1024;
    auto form = open(options);
    const QString image = out.path() + QStringLiteral("/small.iso");
    dialogs->pathAnswers.push_back(image);
    control<QPushButton>(*form, "Button1")->click();
    ASSERT_FALSE(dialogs->messages().isEmpty());
    EXPECT_EQ(dialogs->messages().last(),
              QStringLiteral("The disc in the drive has 1.0 MB free. This DVD needs ") +
                  SizeText::bytes(form->engine().imageSize()) + QStringLiteral("."));
    EXPECT_FALSE(form->isWriting());
    EXPECT_FALSE(QFile::exists(image));
}

// A write with auto-verify and a volume ID that must be remapped, checked while running and after
// it ends.
TEST_F(BurnerWindowTest, WriteWithAutoVerifyThenIdleAgain)
{
    auto form = open(imageOnly());
    const QString image = out.path() + QStringLiteral("/disc.iso");
    dialogs->pathAnswers.push_back(image);
    control<QCheckBox>(*form, "chkAutoVerify")->setChecked(true);
    control<QLineEdit>(*form, "txtVolIdentifier")->setText(QStringLiteral("Tom & Jerry"));
    // Said in the window before the write, not only in a message after.
    EXPECT_EQ(control<QLabel>(*form, "Label4")->text(), QStringLiteral("Written as \"TOM _ JERRY\""));
    control<QPushButton>(*form, "Button1")->click();
    ASSERT_TRUE(form->isWriting()) << dialogs->messages().join(QLatin1Char('\n')).toStdString();
    EXPECT_FALSE(control<QPushButton>(*form, "Button1")->isEnabled());
    EXPECT_FALSE(control<QCheckBox>(*form, "chkAutoVerify")->isEnabled());
    // close is refused while writing, so the window stays visible.
    EXPECT_FALSE(form->close()); // refused while writing
    EXPECT_TRUE(form->isVisible());
    // Panel 1 as the check ends; the end of the write replaces it.
    QString verifyPanel;
    // Connected before waiting so panel 1 is read at the moment verification completes, before the
    // end of the write overwrites it.
    QObject::connect(&form->engine(), &BurnEngine::fileVerifyComplete,
                     [&] { verifyPanel = form->statusPanel(1)->text(); });
    waitIdle(*form);

    const int files = form->engine().fileCount();
    EXPECT_EQ(
        dialogs->messages(),
        (QStringList{QStringLiteral("The volume ID \"Tom & Jerry\" is written as \"TOM _ JERRY\": a DVD's "
                                    "volume ID holds at most 32 letters A-Z, digits, \"_\" and blanks."),
                     QStringLiteral("Write and Verify Complete!")}));
    // %1 appears twice and both take files, so every file must have matched.
    EXPECT_EQ(verifyPanel, QStringLiteral("Auto-Verify...Complete (%1 of %1 MATCHED)").arg(files));
    EXPECT_EQ(form->statusPanel(1)->text(), QStringLiteral("Write Completed!"));
    // The end status keeps what the check found.
    EXPECT_EQ(form->statusPanel(2)->text(), QStringLiteral("Auto-Verify: %1 of %1 MATCHED").arg(files));
    EXPECT_EQ(control<QProgressBar>(*form, "prgTotalProgress")->value(), 100);
    EXPECT_TRUE(QFile::exists(image));
    EXPECT_TRUE(control<QPushButton>(*form, "Button1")->isEnabled());
    EXPECT_FALSE(control<QPushButton>(*form, "Button2")->isEnabled());
    EXPECT_TRUE(form->close());
}

// Cancels right after the write starts: panel 1 must say "Aborting" at once, and once idle, only
// the cancel message appears and no image or part file remains.
TEST_F(BurnerWindowTest, CancelSaysAbortingThenCancelled)
{
    auto form = open(imageOnly());
    const QString image = out.path() + QStringLiteral("/cancel.iso");
    dialogs->pathAnswers.push_back(image);
    control<QPushButton>(*form, "Button1")->click();
    ASSERT_TRUE(form->isWriting());
    control<QPushButton>(*form, "Button2")->click();
    EXPECT_EQ(form->statusPanel(1)->text(), QStringLiteral("Aborting Write...Please Wait!"));
    EXPECT_FALSE(form->close());
    waitIdle(*form);
    EXPECT_EQ(dialogs->messages(), QStringList{QStringLiteral("Write Cancelled!")});
    EXPECT_EQ(form->statusPanel(1)->text(), QStringLiteral("Write Cancelled...."));
    EXPECT_FALSE(QFile::exists(image));
    // Part files are looked for in the image's own folder, where they would have been written.
    EXPECT_EQ(DiscFixture::partFiles(QFileInfo(image).path()), QStringList());
    EXPECT_TRUE(form->close());
}
