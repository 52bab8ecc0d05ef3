// The small dialogs: DVD type, new project, and the four menu style dialogs
// with the preview they regenerate.
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>

#include "LvWindowFixture.h"
#include "lumevora/menus/MenuPages.h"
#include "lumevora/menus/ui/TarrowForm.h"
#include "lumevora/menus/ui/TbackgroundForm.h"
#include "lumevora/menus/ui/TfontForm.h"
#include "lumevora/menus/ui/TlayoutForm.h"
#include "lumevora/wizard/DvdTypeRules.h"
#include "lumevora/wizard/TdvdtypeForm.h"
#include "lumevora/wizard/TmainForm.h"
#include "lumevora/wizard/TnewprojectForm.h"

namespace {

class DialogsTest : public LvWindowTest
{
};

// Looks up a descendant of w by object name and type, and returns nullptr when none matches. The
// tests use the result without a null check, so every name passed must be a real widget in that
// dialog.
template <typename T> T *child(QWidget &w, const char *name)
{
    return w.findChild<T *>(QString::fromLatin1(name));
}

// The dialog opens with the standard and aspect code it is given. Its country box starts with a
// "---" entry, followed by every country in DvdTypeRules. Choosing a country switches the
// standard: Japan and Brazil give NTSC, Spain and France give PAL.
TEST_F(DialogsTest, DvdTypeCountriesPickTheStandard)
{
    TdvdtypeForm dialog(QStringLiteral("PAL"), 3);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("DVD Type"));
    EXPECT_EQ(dialog.standard(), QStringLiteral("PAL"));
    EXPECT_EQ(dialog.aspectText(), QStringLiteral("16:9"));
    auto *countries = child<QComboBox>(dialog, "ComboCountry");
    // The +1 is the "---" placeholder at index 0, ahead of the rule list.
    EXPECT_EQ(countries->count(), int(DvdTypeRules::countries().size()) + 1);
    EXPECT_EQ(countries->itemText(0), QStringLiteral("---"));

    EXPECT_TRUE(dialog.chooseCountry(QStringLiteral("Japan")));
    EXPECT_EQ(dialog.standard(), QStringLiteral("NTSC"));
    EXPECT_TRUE(dialog.chooseCountry(QStringLiteral("Spain")));
    EXPECT_EQ(dialog.standard(), QStringLiteral("PAL"));
    EXPECT_TRUE(dialog.chooseCountry(QStringLiteral("Brazil")));
    EXPECT_EQ(dialog.standard(), QStringLiteral("NTSC"));
    EXPECT_TRUE(dialog.chooseCountry(QStringLiteral("France")));
    EXPECT_EQ(dialog.standard(), QStringLiteral("PAL"));
    // The placeholder gives NTSC, not the PAL the dialog was opened with, so it does not restore
    // the opening choice.
    EXPECT_TRUE(dialog.chooseCountry(QStringLiteral("---")));
    EXPECT_EQ(dialog.standard(), QStringLiteral("NTSC"));
    // A country the box does not offer cannot be chosen.
    EXPECT_FALSE(dialog.chooseCountry(QStringLiteral("Atlantis")));
    // The box is not editable, so an unknown country cannot be typed in either; chooseCountry
    // reports false instead.
    EXPECT_FALSE(countries->isEditable());

    // The chapter interval reads as words.
    auto *chapters = child<QSpinBox>(dialog, "SpinChapters");
    // The spin box text follows the count: 1 gives the singular "minute" and 5 gives "minutes".
    dialog.setChapterMinutes(1);
    EXPECT_EQ(chapters->text(), QStringLiteral("1 minute"));
    dialog.setChapterMinutes(5);
    EXPECT_EQ(chapters->text(), QStringLiteral("5 minutes"));

    // A typed aspect that is neither entry: code 1.
    child<QComboBox>(dialog, "ComboAspect")->setCurrentText(QStringLiteral("2.35:1"));
    // The aspect code comes from the text: 4:3 is 2, 16:9 is 3 (as opened above), and any other
    // text such as 2.35:1 is 1.
    EXPECT_EQ(dialog.aspectCode(), 1);
    child<QComboBox>(dialog, "ComboAspect")->setCurrentText(QStringLiteral("4:3"));
    EXPECT_EQ(dialog.aspectCode(), 2);
}

TEST_F(DialogsTest, NewProjectDialogOpensWithTheCurrentChoice)
{
    // The standard is shown as a checked radio button rather than a combo entry.
    TnewprojectForm pal(QStringLiteral("PAL"), 1);
    EXPECT_EQ(pal.windowTitle(), QStringLiteral("New DVD Mode Project"));
    EXPECT_TRUE(child<QRadioButton>(pal, "RadioPal")->isChecked());
    EXPECT_EQ(pal.aspectText(), QStringLiteral("16:9")); // any code but 2 shows 16:9
    // Opened with code 1, the dialog shows 16:9, and reading that text back gives 3, not the 1
    // passed in.
    EXPECT_EQ(pal.aspectCode(), 3);
    child<QRadioButton>(pal, "RadioNtsc")->setChecked(true);
    child<QComboBox>(pal, "ComboAspect")->setCurrentText(QStringLiteral("5:4"));
    EXPECT_EQ(pal.standard(), QStringLiteral("NTSC"));
    // With 5:4 typed, the code falls back to 1, as in the DVD type dialog.
    EXPECT_EQ(pal.aspectCode(), 1);
}

TEST_F(DialogsTest, LayoutDialogTakesOnlyItsThreeTexts)
{
    // The initial style has 4 per page, with the header and footer lines on.
    MenuStyle style = MenuStyle::initial();
    {
        TlayoutForm dialog(style);
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Layout Setting"));
        EXPECT_EQ(child<QComboBox>(dialog, "ComboBox1")->currentText(), QStringLiteral("4 thumbnails"));
        child<QComboBox>(dialog, "ComboBox1")->setCurrentText(QStringLiteral("6 thumbnails"));
        child<QCheckBox>(dialog, "CheckBoxFooter")->setChecked(false);
        child<QPushButton>(dialog, "btnOk")->click();
        EXPECT_EQ(dialog.result(), int(QDialog::Accepted));
        // The style is copied out inside the block, before the dialog is destroyed.
        style = dialog.style();
    }
    EXPECT_EQ(style.perPage, 6);
    // headerLine was not touched and keeps its initial value; only the footer box was cleared.
    EXPECT_TRUE(style.headerLine);
    EXPECT_FALSE(style.footerLine);
    // Accepting the layout dialog sets dirty; the arrow dialog below leaves it clear.
    EXPECT_TRUE(style.dirty);
    {
        TlayoutForm dialog(style);
        // "5 thumbnails" is not an entry of the box, so the selection stays at 6 and Ok hands back
        // perPage 6.
        child<QComboBox>(dialog, "ComboBox1")->setCurrentText(QStringLiteral("5 thumbnails"));
        child<QPushButton>(dialog, "btnOk")->click();
        EXPECT_EQ(dialog.style().perPage, 6);
    }
}

TEST_F(DialogsTest, FontDialogTakesTextsFontsAndShadows)
{
    MenuStyle style = MenuStyle::initial();
    TfontForm dialog(style);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Font Setting"));
    // The hook replaces the font picker, so no system dialog opens. Every font click gets DejaVu
    // Serif, size 30, italic.
    dialog.pickFont = [](const QFont &, QWidget *) {
        QFont f(QStringLiteral("DejaVu Serif"), 30);
        f.setItalic(true);
        return std::optional<QFont>(f);
    };
    // Every colour button gets the same colour, so the field that holds it shows which button
    // reached the hook.
    dialog.pickColor = [](const QColor &, QWidget *) { return std::optional<QColor>(QColor(10, 20, 30)); };
    child<QLineEdit>(dialog, "EditHeader")->setText(QStringLiteral("Holiday"));
    child<QLineEdit>(dialog, "EditFooter")->setText(QStringLiteral("2026"));
    child<QPushButton>(dialog, "btnHeaderFont")->click();
    child<QPushButton>(dialog, "btnFooterShadow")->click();
    child<QPushButton>(dialog, "btnHeaderColor")->click();
    child<QPushButton>(dialog, "btnOk")->click();
    const MenuStyle out = dialog.style();
    EXPECT_EQ(out.headerText, QStringLiteral("Holiday"));
    EXPECT_EQ(out.footerText, QStringLiteral("2026"));
    EXPECT_EQ(out.headerFont.name, QStringLiteral("DejaVu Serif"));
    EXPECT_EQ(out.headerFont.size, 30);
    EXPECT_TRUE(out.headerFont.italic);
    EXPECT_EQ(out.headerFont.color, QColor(10, 20, 30));
    // The footer font is unchanged, so the footer shadow button only set footerShadow.
    EXPECT_EQ(out.footerFont, style.footerFont);
    EXPECT_EQ(out.footerShadow, QColor(10, 20, 30));
    // The header shadow keeps its initial value, because only the footer's shadow button was
    // clicked.
    EXPECT_EQ(out.headerShadow, style.headerShadow);
    EXPECT_TRUE(out.dirty);
}

TEST_F(DialogsTest, CancelLeavesTheStyleAlone)
{
    MenuStyle style = MenuStyle::initial();
    TbackgroundForm dialog(style);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Background Setting"));
    // An edited path that Cancel must throw away.
    child<QLineEdit>(dialog, "Edit1")->setText(QStringLiteral("/somewhere/else.bmp"));
    child<QPushButton>(dialog, "btnCancel")->click();
    // style() after Cancel still returns the style the dialog was built with.
    EXPECT_EQ(dialog.result(), int(QDialog::Rejected));
    EXPECT_EQ(dialog.style().background, style.background);
}

TEST_F(DialogsTest, ArrowDialogListsTheShippedPairsAndChoosesOne)
{
    MenuStyle style = MenuStyle::initial();
    TarrowForm dialog(style);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Select arrow type"));
    // choices() holds the paths of the next-arrow files found; the list rows show them in the same
    // order.
    const QStringList choices = dialog.choices();
    ASSERT_GE(choices.size(), 2) << "the shipped menu folder has arrow pairs";
    auto *list = child<QListWidget>(dialog, "ListArrows");
    EXPECT_EQ(list->count(), choices.size());
    EXPECT_EQ(list->currentRow(), 0);
    // Named for people, not by their files.
    EXPECT_EQ(list->item(1)->text(), QStringLiteral("Arrows 2"));
    EXPECT_FALSE(list->item(0)->text().contains(QLatin1Char('.')));
    // The sample shows the chosen pair at the arrow spots.
    const QImage sample = dialog.sample(1);
    const QImage next(choices[1]);
    ASSERT_FALSE(next.isNull());
    const QRect spot = MenuGeometry::nextArrow(VideoStandard::Ntsc);
    EXPECT_EQ(sample.pixelColor(spot.topLeft() + QPoint(spot.width() / 2, spot.height() / 2)),
              next.scaled(spot.size()).pixelColor(spot.width() / 2, spot.height() / 2));
    list->setCurrentRow(1);
    child<QPushButton>(dialog, "btnOk")->click();
    EXPECT_EQ(dialog.style().arrowIndex, 1);
    EXPECT_EQ(dialog.style().nextArrow, choices[1]);
    // The previous arrow is derived from the chosen next-arrow file, so one list row sets both.
    EXPECT_EQ(dialog.style().previousArrow, MenuStyle::previousArrowFor(choices[1]));
    EXPECT_FALSE(dialog.style().dirty);
}

TEST_F(DialogsTest, LayoutChangeRegeneratesThePreview)
{
    // A whole window: adding clips and moving to page 1 writes the menu preview file, which the
    // layout dialog then makes the window rewrite.
    TmainForm window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // The recording service hands these two paths to the next file dialog the window opens.
    m_dialogs->fileAnswers.push_back(
        {makeClip(QStringLiteral("a.avi"), 1), makeClip(QStringLiteral("b.avi"), 1)});
    window.findChild<QToolButton *>(QStringLiteral("btnAdd"))->click();
    // Adding runs while the event loop turns, so the test polls isAdding until it ends.
    ASSERT_TRUE(waitUntil([&] { return !window.isAdding(); }));
    window.findChild<QPushButton *>(QStringLiteral("btnNext"))->click();
    ASSERT_EQ(window.page(), 1);
    // previewFile is read before and after the dialog, so the same path shows the old 4-thumbnail
    // image and then the new one.
    const QString file = MenuPages::previewFile();
    const QImage four(file);
    ASSERT_FALSE(four.isNull());
    auto *preview = window.findChild<QLabel *>(QStringLiteral("menuPreview"));
    EXPECT_FALSE(preview->pixmap().isNull());
    // The pixmap is scaled to fit 345 by 257; the shape test in MainWindowTest gives 345x194 for
    // 16:9 and 342x257 for 4:3.
    EXPECT_LE(preview->pixmap().width(), 345);
    EXPECT_LE(preview->pixmap().height(), 257);

    // runDialog stands in for showing the dialog modally. The lambda picks 8 thumbnails, clicks Ok
    // and returns the dialog's result, as exec would.
    window.runDialog = [](QDialog &dialog) {
        dialog.findChild<QComboBox *>(QStringLiteral("ComboBox1"))
            ->setCurrentText(QStringLiteral("8 thumbnails"));
        dialog.findChild<QPushButton *>(QStringLiteral("btnOk"))->click();
        return dialog.result();
    };
    window.findChild<QPushButton *>(QStringLiteral("btnLayout"))->click();
    EXPECT_EQ(window.menuStyle().perPage, 8);
    // The style was dirty when the dialog closed; once the window has taken it and redrawn, dirty
    // reads false.
    EXPECT_FALSE(window.menuStyle().dirty);
    const QImage eight(file);
    // The first slot of the 8 layout (80, 110) now shows a thumbnail instead of background.
    EXPECT_NE(eight.pixelColor(85, 115), four.pixelColor(85, 115));
}

} // namespace
