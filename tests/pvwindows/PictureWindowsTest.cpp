#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTest>

#include "WindowFixture.h"
#include "pictavio/pictures/CaptionRecord.h"
#include "pictavio/pictures/ui/ThumbnailLoader.h"
#include "pictavio/pictures/ui/ThumbnailView.h"
#include "pictavio/pictures/ui/TlistviewForm.h"
#include "pictavio/pictures/ui/TtexteditForm.h"
#include "pictavio/project/Slideshow.h"
#include "pictavio/project/SlideshowEdits.h"

namespace {

class PictureListTest : public WindowTest
{
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        m_list = std::make_unique<TlistviewForm>(m_show);
        m_list->resize(800, 400);
        m_list->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_list.get()));
    }

    /** Five pictures, each with its own number, times and caption. */
    void fillFive()
    {
        const QStringList files = makePictures(5);
        for (int i = 0; i < 5; ++i) {
            PictureList::Entry e;
            e.file = files.at(i);
            e.info = QStringLiteral("%1x%1x24b").arg(i + 1);
            e.effect = QString::number(10 + i);
            e.transition = QString::number(i + 1);
            e.interval = QString::number(20 + i);
            e.caption = CaptionRecord::withPictureName(e.file, true);
            m_show.pictures.append(e);
        }
        m_list->reload();
    }
    QStringList order() const
    {
        QStringList names;
        for (int i = 0; i < m_show.pictures.count(); ++i)
            names.append(QFileInfo(m_show.pictures.files().at(i)).baseName().mid(1));
        return names;
    }

    Slideshow m_show;
    std::unique_ptr<TlistviewForm> m_list;
};

TEST_F(PictureListTest, DropMovesThePictureWithAllItsValues)
{
    struct Case
    {
        int from, onto;
        QStringList expected;
    };
    const Case moves[] = {
        {0, 3, {"2", "3", "4", "1", "5"}},
        {3, 0, {"4", "1", "2", "3", "5"}},
        {2, 2, {"1", "2", "3", "4", "5"}},
    };
    for (const Case &c : moves) {
        m_show.pictures.clear();
        fillFive();
        m_show.modified = false;
        const PictureList::Entry moved = m_show.pictures.entry(c.from);
        m_list->selectPicture(c.from);
        ASSERT_TRUE(m_list->dropAt(m_list->cellRect(c.onto).center()));
        SCOPED_TRACE(c.from);
        EXPECT_EQ(order(), c.expected);
        EXPECT_EQ(m_show.pictures.entry(c.onto), moved);
        EXPECT_TRUE(m_show.modified);
        EXPECT_EQ(m_list->currentPicture(), c.onto);
    }

    // A drop after the last cell changes nothing.
    const PictureList before = m_show.pictures;
    m_list->selectPicture(1);
    const QRect last = m_list->cellRect(4);
    EXPECT_FALSE(m_list->dropAt(QPoint(last.right() + 40, last.center().y())));
    EXPECT_EQ(m_show.pictures, before);
}

TEST_F(PictureListTest, ThumbnailsLoadInTheBackgroundAndSelectionIsReported)
{
    fillFive();
    m_show.pictures.append(
        {m_dir.filePath(QStringLiteral("missing.jpg")), QString(), "0", "3", "3", QString()});
    m_list->reload();
    ThumbnailLoader *loader = m_list->loader();
    for (const QString &file : m_show.pictures.files())
        loader->thumbnail(file);
    ASSERT_TRUE(loader->waitForIdle(10000));
    for (int i = 0; i < 5; ++i) {
        const QImage thumb = loader->thumbnail(m_show.pictures.files().at(i));
        EXPECT_FALSE(thumb.isNull()) << i;
        EXPECT_LE(thumb.width(), TlistviewForm::ThumbWidth);
    }
    EXPECT_TRUE(loader->thumbnail(m_show.pictures.files().at(5)).isNull());

    QList<int> reported;
    QObject::connect(m_list.get(), &TlistviewForm::pictureSelected,
                     [&reported](int i) { reported.append(i); });
    QTest::mouseClick(m_list->view()->viewport(), Qt::LeftButton, {}, m_list->cellRect(2).center());
    EXPECT_EQ(reported, QList<int>{2});
    EXPECT_EQ(m_list->currentPicture(), 2);
    m_list->selectAll();
    EXPECT_EQ(m_list->selectedPictures(), (QList<int>{0, 1, 2, 3, 4, 5}));
    m_list->unselectAll();
    EXPECT_TRUE(m_list->selectedPictures().isEmpty());
}

TEST_F(WindowTest, TextEditorKeepsTheRecordWhole)
{
    global_font font;
    font.text = QStringLiteral("Summer");
    font.shadowX = 9; // beyond the editor's range
    font.shadowY = 2;
    TtexteditForm editor;
    editor.setRecord(CaptionRecord::format(font));
    auto *memo = editor.findChild<QPlainTextEdit *>(QStringLiteral("Memo1"));
    auto *x = editor.findChild<QSpinBox *>(QStringLiteral("XOffset"));
    ASSERT_TRUE(memo && x);
    EXPECT_EQ(memo->toPlainText(), QStringLiteral("Summer"));
    EXPECT_EQ(x->value(), 5);

    // A "|" would shift every later field: refused with a message.
    memo->setPlainText(QStringLiteral("left|right"));
    editor.accept();
    EXPECT_EQ(editor.result(), int(QDialog::Rejected));
    EXPECT_EQ(m_dialogs->messages(), QStringList{TtexteditForm::separatorMessage()});

    memo->setPlainText(QStringLiteral("  Summer\nholidays  "));
    editor.accept();
    EXPECT_EQ(editor.result(), int(QDialog::Accepted));
    const std::optional<global_font> stored = CaptionRecord::parse(editor.record());
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->text, QStringLiteral("Summerholidays"));
    EXPECT_EQ(stored->shadowX, 5);
    EXPECT_EQ(stored->shadowY, 2);
    EXPECT_EQ(stored->flag, 0);
}

} // namespace
