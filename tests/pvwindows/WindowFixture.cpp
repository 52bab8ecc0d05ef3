/*
 * Common setup for the window tests: one QApplication for the whole run, a fresh
 * RecordingDialogService installed for each test and replaced afterwards, and generated pictures
 * or a plain text file written into the test's temporary folder.
 */
#include "WindowFixture.h"

#include <QApplication>
#include <QFile>
#include <QImage>

void ensureApplication()
{
    static int argc = 1;
    static char name[] = "pvwindows_tests";
    static char *argv[] = {name, nullptr};
    // Created only when no application exists yet, and never deleted.
    static QApplication *app = qApp ? nullptr : new QApplication(argc, argv); // lives for the whole run
    Q_UNUSED(app);
}

void WindowTest::SetUp()
{
    ensureApplication();
    m_dialogs = std::make_shared<RecordingDialogService>();
    setDialogService(m_dialogs);
    ASSERT_TRUE(m_dir.isValid());
}

void WindowTest::TearDown()
{
    // A new recorder replaces the test's one, so later dialog calls never reach a finished test's
    // records.
    setDialogService(std::make_shared<RecordingDialogService>());
}

QStringList WindowTest::makePictures(int count)
{
    QStringList files;
    for (int i = 1; i <= count; ++i) {
        // Picture i is (40 + 8i) by (30 + 6i) pixels with its own hue: p1.png is 48 x 36 and
        // p5.png is 80 x 60.
        QImage image(40 + 8 * i, 30 + 6 * i, QImage::Format_RGB32);
        image.fill(QColor::fromHsv((i * 47) % 360, 200, 220));
        const QString file = m_dir.filePath(QStringLiteral("p%1.png").arg(i));
        EXPECT_TRUE(image.save(file));
        files.append(file);
    }
    return files;
}

QString WindowTest::makeTextFile(const QString &name)
{
    const QString file = m_dir.filePath(name);
    QFile f(file);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not a picture\n");
    return file;
}
