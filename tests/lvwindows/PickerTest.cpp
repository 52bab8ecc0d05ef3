// The thumbnail picker: slider units on a real clip, the last frame, the
// picture tab and its messages, and the entry's picture reloading.
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSlider>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

#include "LvWindowFixture.h"
#include "lumevora/authoring/ui/TfrmOption.h"
#include "lumevora/wizard/TmainForm.h"

namespace {

// PickerTest adds nothing to LvWindowTest and only groups these tests under their own name. They
// rely on the fixture's temporary folder m_dir, makeClip, messages() and m_dialogs.
class PickerTest : public LvWindowTest
{
};

// Finds a widget by its exact object name and type, returning null when there is no such child. A
// renamed widget therefore crashes the dereferencing test instead of failing one expectation.
template <typename T> T *child(QWidget &w, const char *name)
{
    return w.findChild<T *>(QString::fromLatin1(name));
}

TEST_F(PickerTest, SliderOfATwoSecondClipAndItsLastFrame)
{
    const QString clip = makeClip(QStringLiteral("two.avi"), 2);
    const QString thumb = m_dir.filePath(QStringLiteral("t.bmp"));
    TfrmOption picker;
    EXPECT_EQ(picker.windowTitle(), QStringLiteral("Set the video thumbnail display on DVD menu"));
    ASSERT_TRUE(picker.setVideo(clip, thumb));
    picker.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&picker));
    auto *slider = child<QSlider>(picker, "trcPreview");
    EXPECT_EQ(picker.scale().unit, 100);
    // Two seconds and the container's few milliseconds more, in steps of 100 microseconds.
    EXPECT_GE(slider->maximum(), 20000);
    // 20000 to 20999 steps of the slider cover 2.0 s up to just under 2.1 s of clip.
    EXPECT_LT(slider->maximum(), 21000);
    // 1000 steps × 100 µs is a 0.1 s arrow step; the 5000-step page is 0.5 s.
    EXPECT_EQ(slider->singleStep(), 1000);
    EXPECT_EQ(slider->pageStep(), 5000);
    const QImage first = picker.currentFrame();
    ASSERT_EQ(first.size(), QSize(320, 240));
    // Setting the slider to its maximum must update currentFrame() before the next line reads it,
    // so the frame is fetched as the value changes, not later.
    slider->setValue(slider->maximum());
    const QImage last = picker.currentFrame();
    ASSERT_EQ(last.size(), QSize(320, 240));
    EXPECT_NE(first, last); // testsrc's counter moved on

    // The video frame becomes the thumbnail.
    child<QPushButton>(picker, "Button1")->click();
    EXPECT_EQ(picker.result(), int(QDialog::Accepted));
    const QImage written(thumb);
    EXPECT_EQ(written.size(), QSize(320, 240));
    // Converting both images to RGB888 drops pixel-format differences between the BMP read back
    // from disk and the frame held in memory, so only the pixel values are compared.
    EXPECT_EQ(written.convertToFormat(QImage::Format_RGB888), last.convertToFormat(QImage::Format_RGB888));
}

TEST_F(PickerTest, PictureTabMessages)
{
    const QString clip = makeClip(QStringLiteral("one.avi"), 1);
    const QString thumb = m_dir.filePath(QStringLiteral("t.bmp"));
    TfrmOption picker;
    ASSERT_TRUE(picker.setVideo(clip, thumb));
    picker.show();
    // Index 1 is the picture tab; selecting it turns Button1 from taking the video frame to taking
    // a picture file.
    child<QTabWidget>(picker, "PageControl1")->setCurrentIndex(1);
    auto *ok = child<QPushButton>(picker, "Button1");
    EXPECT_EQ(ok->text(), QStringLiteral("&Set the picture above as the thumbnail"));

    // A name of only spaces is refused with one message, and the dialog stays open for another
    // try.
    child<QLineEdit>(picker, "Edit1")->setText(QStringLiteral("   "));
    ok->click();
    EXPECT_EQ(messages(), QStringList{QStringLiteral("Illegal file name!")});
    EXPECT_TRUE(picker.isVisible());

    // A file that does not exist gives the failure message and leaves no thumbnail behind.
    child<QLineEdit>(picker, "Edit1")->setText(m_dir.filePath(QStringLiteral("missing.png")));
    ok->click();
    EXPECT_EQ(messages().last(), QStringLiteral("Thumbnail creation failed!"));
    EXPECT_FALSE(QFileInfo::exists(thumb));

    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(QColor(200, 30, 40));
    const QString file = m_dir.filePath(QStringLiteral("pic.png"));
    ASSERT_TRUE(picture.save(file));
    picker.show();
    // Queued as the dialog service's answer to the next file prompt, so btnBrowse fills Edit1
    // without a real file dialog.
    m_dialogs->fileAnswers.push_back({file});
    child<QPushButton>(picker, "btnBrowse")->click();
    EXPECT_EQ(child<QLineEdit>(picker, "Edit1")->text(), file);
    ok->click();
    // The picture keeps its own 64×48 size rather than the video's 320×240, and its colour is
    // kept.
    EXPECT_EQ(QImage(thumb).size(), QSize(64, 48));
    EXPECT_EQ(QImage(thumb).pixelColor(3, 3), QColor(200, 30, 40));
}

TEST_F(PickerTest, MainWindowReloadsTheEntrysPicture)
{
    TmainForm window;
    window.show();
    m_dialogs->fileAnswers.push_back({makeClip(QStringLiteral("a.avi"), 2)});
    window.findChild<QToolButton *>(QStringLiteral("btnAdd"))->click();
    // Adding runs off the GUI thread, so the test waits for isAdding() to clear before reading the
    // project.
    ASSERT_TRUE(waitUntil([&] { return !window.isAdding(); }));
    ASSERT_EQ(window.project().count(), 1);
    const QString thumb = window.project().thumbnailFile(0);
    auto *item = window.findChild<QListWidget *>(QStringLiteral("ImageEnMView2"))->item(0);
    const QImage before = item->icon().pixmap(120, 90).toImage();

    QImage picture(80, 60, QImage::Format_RGB32);
    picture.fill(Qt::green);
    const QString file = m_dir.filePath(QStringLiteral("green.png"));
    ASSERT_TRUE(picture.save(file));
    // runDialog stands in for the modal run of the dialog that btnThumbnail opens. The lambda
    // drives the picker and returns its result as a modal run would.
    window.runDialog = [&](QDialog &dialog) {
        auto *picker = qobject_cast<TfrmOption *>(&dialog);
        EXPECT_NE(picker, nullptr);
        dialog.show();
        picker->findChild<QTabWidget *>(QStringLiteral("PageControl1"))->setCurrentIndex(1);
        // choosePicture sets the file directly, skipping the browse prompt used in the previous
        // test.
        picker->choosePicture(file);
        picker->findChild<QPushButton *>(QStringLiteral("Button1"))->click();
        return dialog.result();
    };
    window.findChild<QToolButton *>(QStringLiteral("btnThumbnail"))->click();
    EXPECT_EQ(QImage(thumb).pixelColor(5, 5), QColor(Qt::green));
    const QImage after = item->icon().pixmap(120, 90).toImage();
    EXPECT_NE(before, after);
    // The centre pixel is checked because scaling the 80×60 picture into the 120×90 icon can blend
    // colours at the edges.
    EXPECT_EQ(after.pixelColor(after.width() / 2, after.height() / 2), QColor(Qt::green));
}

} // namespace
