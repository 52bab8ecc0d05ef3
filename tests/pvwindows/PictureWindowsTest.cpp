/*
 * Tests for the picture list form and the caption text editor, driven through real widgets and
 * mouse events sent straight to them. PictureListTest builds a TlistviewForm over its own
 * Slideshow, fills it with five generated pictures whose entries all differ, and checks that
 * drops, mouse drags, double clicks, background thumbnails and selection signals act on that
 * shared show. order() reads the show back as a list of picture numbers to compare. The two editor
 * tests load a record made by CaptionRecord::format, edit child widgets found by object name,
 * accept the dialog and parse the stored record back.
 */
#include <QApplication>
#include <QColorDialog>
#include <QComboBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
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
    // The form is shown and the test waits until it is exposed, so cellRect() and the viewport's
    // coordinates come from real geometry when mouse events are sent to them.
    void SetUp() override
    {
        WindowTest::SetUp();
        // The form is built over m_show, so entries appended to m_show.pictures only appear in the
        // view after reload().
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
            // Every field differs per picture (info "1x1x24b", effect "10", transition "1",
            // interval "20" for the first), so comparing whole entries catches a move that carries
            // only some values.
            e.info = QStringLiteral("%1x%1x24b").arg(i + 1);
            e.effect = QString::number(10 + i);
            e.transition = QString::number(i + 1);
            e.interval = QString::number(20 + i);
            e.caption = CaptionRecord::withPictureName(e.file, true);
            m_show.pictures.append(e);
        }
        // Without reload() the view would still show the list as it was before the entries were
        // appended.
        m_list->reload();
    }
    // Turns each file name back into its number by dropping the leading "p" of the base name:
    // ".../p3.png" gives "3".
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

// A drop on a cell puts the selected picture at that cell's index and shifts the others. Taking 0
// onto 3 removes "1" and inserts it at index 3, giving 2,3,4,1,5; taking 3 onto 0 gives 4,1,2,3,5.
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
        // Every case starts from a fresh list of five, so one case's move does not feed into the
        // next.
        m_show.pictures.clear();
        fillFive();
        // Cleared so that the check below sees only the modification made by this drop.
        m_show.modified = false;
        // A copy taken before the move, so the whole entry can be compared once it is in its new
        // place.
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
    // The point lies 40 pixels past the right edge of the last cell, on no cell: dropAt() reports
    // false and the list must stay equal to the copy taken before.
    EXPECT_FALSE(m_list->dropAt(QPoint(last.right() + 40, last.center().y())));
    EXPECT_EQ(m_show.pictures, before);
}

namespace {
/** One mouse event as the window system would deliver it to @p target. */
void sendMouse(QWidget *target, QEvent::Type type, const QPoint &pos, Qt::MouseButton button,
               Qt::MouseButtons held)
{
    // Both the local and the global position are given, so a handler may read either. sendEvent
    // delivers the event synchronously, so its effect can be checked as soon as the call returns.
    QMouseEvent event(type, QPointF(pos), QPointF(target->mapToGlobal(pos)), button, held, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &event);
}
/** Press at @p from, move there in steps with the button held, release at @p to. */
void dragWithMouse(QWidget *viewport, const QPoint &from, const QPoint &to)
{
    sendMouse(viewport, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    // Eight moves with the button held, each at from + (to - from) * step / 8, so the pointer
    // travels far enough to count as a drag, and step 8 lands exactly on the release point.
    for (int step = 1; step <= 8; ++step)
        sendMouse(viewport, QEvent::MouseMove, from + (to - from) * step / 8, Qt::NoButton, Qt::LeftButton);
    sendMouse(viewport, QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
}
} // namespace

TEST_F(PictureListTest, MouseDragMovesThePicture)
{
    QList<int> captionRequests;
    // Records the index of every caption edit request, to show that drags never ask for one and
    // that the double click asks exactly once.
    QObject::connect(m_list.get(), &TlistviewForm::editCaptionRequested,
                     [&captionRequests](int i) { captionRequests.append(i); });
    // Item views take mouse input on their viewport, so the events go there and not to the form.
    QWidget *viewport = m_list->view()->viewport();
    struct Case
    {
        int from, onto;
        QStringList expected;
    };
    // Moving the last picture up onto index 1 gives 1,5,2,3,4.
    const Case moves[] = {
        {0, 3, {"2", "3", "4", "1", "5"}},
        {4, 1, {"1", "5", "2", "3", "4"}},
    };
    for (const Case &c : moves) {
        SCOPED_TRACE(c.from);
        m_show.pictures.clear();
        fillFive();
        m_show.modified = false;
        const PictureList::Entry moved = m_show.pictures.entry(c.from);
        dragWithMouse(viewport, m_list->cellRect(c.from).center(), m_list->cellRect(c.onto).center());
        EXPECT_EQ(order(), c.expected);
        EXPECT_EQ(m_show.pictures.entry(c.onto), moved);
        EXPECT_TRUE(m_show.modified);
        EXPECT_EQ(m_list->currentPicture(), c.onto);
        // After the release the view must have left its moving state, or the next press would go
        // on with a stale drag.
        EXPECT_FALSE(m_list->view()->isMoving());
    }
    EXPECT_TRUE(captionRequests.isEmpty()); // a move never opens the Text Editor

    // A double click started moves at once: dragged, it moves; released in place, it edits the caption.
    m_show.pictures.clear();
    fillFive();
    const QPoint second = m_list->cellRect(1).center();
    // Press, release, press, double click, release at one point: the order in which Qt delivers a
    // double click. With no movement between them, the double click must ask to edit picture 1's
    // caption and leave the order as it was.
    sendMouse(viewport, QEvent::MouseButtonPress, second, Qt::LeftButton, Qt::LeftButton);
    sendMouse(viewport, QEvent::MouseButtonRelease, second, Qt::LeftButton, Qt::NoButton);
    sendMouse(viewport, QEvent::MouseButtonPress, second, Qt::LeftButton, Qt::LeftButton);
    sendMouse(viewport, QEvent::MouseButtonDblClick, second, Qt::LeftButton, Qt::LeftButton);
    sendMouse(viewport, QEvent::MouseButtonRelease, second, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(captionRequests, QList<int>{1});
    EXPECT_EQ(order(), (QStringList{"1", "2", "3", "4", "5"}));

    // A plain click selects without moving anything.
    sendMouse(viewport, QEvent::MouseButtonPress, m_list->cellRect(3).center(), Qt::LeftButton,
              Qt::LeftButton);
    // A press and release on cell 3 only selects it: the order stays the same and no further
    // caption request is added.
    sendMouse(viewport, QEvent::MouseButtonRelease, m_list->cellRect(3).center(), Qt::LeftButton,
              Qt::NoButton);
    EXPECT_EQ(m_list->currentPicture(), 3);
    EXPECT_EQ(order(), (QStringList{"1", "2", "3", "4", "5"}));
    EXPECT_EQ(captionRequests, QList<int>{1});
}

TEST_F(PictureListTest, ThumbnailsLoadInTheBackgroundAndSelectionIsReported)
{
    fillFive();
    // An entry whose file does not exist, placed sixth, to check that a missing picture gets a
    // null thumbnail and does not hold up the others.
    m_show.pictures.append(
        {m_dir.filePath(QStringLiteral("missing.jpg")), QString(), "0", "3", "3", QString()});
    m_list->reload();
    ThumbnailLoader *loader = m_list->loader();
    // These calls only start the loading and their results are ignored; the thumbnails are read
    // once the loader reports idle, with up to ten seconds allowed.
    for (const QString &file : m_show.pictures.files())
        loader->thumbnail(file);
    ASSERT_TRUE(loader->waitForIdle(10000));
    for (int i = 0; i < 5; ++i) {
        const QImage thumb = loader->thumbnail(m_show.pictures.files().at(i));
        EXPECT_FALSE(thumb.isNull()) << i;
        // Each loaded thumbnail is no wider than the form's thumbnail width, however large its
        // picture.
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
    // Select all includes the missing picture at index 5, so selection goes by list entries and
    // not by loaded thumbnails.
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
    // The shadow offset of 9 is shown as 5, so the spin box range caps the value it displays.
    EXPECT_EQ(x->value(), 5);

    // A "|" would shift every later field: refused with a message.
    memo->setPlainText(QStringLiteral("left|right"));
    // With a "|" in the text accept() refuses: the dialog stays rejected and the dialog service
    // records the separator message.
    editor.accept();
    EXPECT_EQ(editor.result(), int(QDialog::Rejected));
    EXPECT_EQ(m_dialogs->messages(), QStringList{TtexteditForm::separatorMessage()});

    memo->setPlainText(QStringLiteral("  Summer\nholidays  "));
    editor.accept();
    EXPECT_EQ(editor.result(), int(QDialog::Accepted));
    const std::optional<global_font> stored = CaptionRecord::parse(editor.record());
    ASSERT_TRUE(stored);
    // Line breaks and the spaces at both ends are removed: "  Summer\nholidays  " is stored as
    // "Summerholidays".
    EXPECT_EQ(stored->text, QStringLiteral("Summerholidays"));
    // The stored offset is the 5 the editor showed, not the 9 it was given; the other fields come
    // through as they were.
    EXPECT_EQ(stored->shadowX, 5);
    EXPECT_EQ(stored->shadowY, 2);
    EXPECT_EQ(stored->flag, 0);
    EXPECT_EQ(stored->position, CaptionPosition::Bottom); // the place of a new caption

    // The place is offered as stored and kept as chosen.
    auto *place = editor.findChild<QComboBox *>(QStringLiteral("PositionBox"));
    ASSERT_TRUE(place);
    font.position = CaptionPosition::Top;
    TtexteditForm second;
    second.setRecord(CaptionRecord::format(font));
    place = second.findChild<QComboBox *>(QStringLiteral("PositionBox"));
    EXPECT_EQ(place->currentText(), QStringLiteral("Top"));
    // Index 1 of the place box is stored as Centre.
    place->setCurrentIndex(1);
    second.accept();
    EXPECT_EQ(CaptionRecord::parse(second.record())->position, CaptionPosition::Centre);
}

TEST_F(WindowTest, TextEditorSetsTheCaptionsTextColour)
{
    global_font font;
    font.text = QStringLiteral("Summer");
    // The default record colour, kept to check that picking a colour really changes it.
    const uint32_t silver = font.color;
    TtexteditForm editor;
    editor.setRecord(CaptionRecord::format(font));
    editor.show();
    auto *button = editor.findChild<QPushButton *>(QStringLiteral("ColorButton"));
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->isVisible());
    EXPECT_TRUE(editor.findChild<QLabel *>(QStringLiteral("PositionLabel1"))->isVisible());

    // Answers the colour dialog the button opens: picks @p pick, or cancels when invalid.
    auto answer = [](QColor pick, QColor *shown) {
        QTimer::singleShot(0, [pick, shown] {
            auto *dialog = qobject_cast<QColorDialog *>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            *shown = dialog->currentColor();
            if (pick.isValid()) {
                dialog->setCurrentColor(pick);
                dialog->accept();
            } else {
                dialog->reject();
            }
        });
    };
    QColor shown;
    answer(QColor(255, 40, 0), &shown);
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(shown, QColor(0xC0, 0xC0, 0xC0)); // the record's colour is offered first
    // The second opening offers the colour picked the first time, and cancelling it leaves that
    // colour in place.
    answer(QColor(), &shown);                   // cancelling keeps the picked colour
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(shown, QColor(255, 40, 0));
    editor.accept();
    const std::optional<global_font> stored = CaptionRecord::parse(editor.record());
    ASSERT_TRUE(stored);
    EXPECT_NE(stored->color, silver);
    // Stored with red in the low byte: red 255, green 40 and blue 0 give 0x0028FF.
    EXPECT_EQ(stored->color, 0x0028FFu); // red in the low byte
    // Field 3 of the record holds the colour as a decimal number: 0x28FF is 10495.
    EXPECT_EQ(editor.record().split(QLatin1Char('|')).value(3), QStringLiteral("10495"));
}

} // namespace
