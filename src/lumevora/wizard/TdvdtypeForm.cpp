/*
 * The DVD Type dialog: the constructor preloads the standard, the aspect and the quality, and the
 * caller sets the disc size, the chapter interval and subtitles afterwards. Once the dialog is
 * accepted, all of them are read back through getters that read the widgets directly, so the form
 * stores nothing besides ui. Choosing a country switches the standard box through DvdTypeRules.
 */
#include "lumevora/wizard/TdvdtypeForm.h"

#include <iterator>

#include "lumevora/wizard/DvdTypeRules.h"
#include "ui_TdvdtypeForm.h"

namespace {

// The quality box's entries, in the order of the .ui file.
constexpr DiscPlan::QualityChoice QualityEntries[] = {
    DiscPlan::QualityChoice::Automatic, DiscPlan::QualityChoice::Fast, DiscPlan::QualityChoice::Best};

} // namespace

TdvdtypeForm::TdvdtypeForm(const QString &standard, int aspectCode, DiscPlan::QualityChoice quality,
                           QWidget *parent)
    : QDialog(parent), ui(std::make_unique<Ui::TdvdtypeForm>())
{
    ui->setupUi(this);
    ui->ComboCountry->addItems(DvdTypeRules::countryChoices());
    // Any standard other than exactly "NTSC" shows PAL.
    ui->ComboMode->setCurrentText(standard == QLatin1String("NTSC") ? QStringLiteral("NTSC")
                                                                    : QStringLiteral("PAL"));
    // Aspect code 2 shows 4:3; every other code shows 16:9.
    ui->ComboAspect->setCurrentText(aspectCode == 2 ? QStringLiteral("4:3") : QStringLiteral("16:9"));
    // A quality with no entry here leaves the box at the index set in the .ui file.
    for (int i = 0; i < int(std::size(QualityEntries)); ++i)
        if (QualityEntries[i] == quality)
            ui->ComboQuality->setCurrentIndex(i);
    // "1 minute", "5 minutes".
    const auto unit = [this](int minutes) {
        ui->SpinChapters->setSuffix(minutes == 1 ? QStringLiteral(" minute") : QStringLiteral(" minutes"));
    };
    // valueChanged only fires on a change, so the suffix is set once here for the starting value.
    unit(ui->SpinChapters->value());
    connect(ui->SpinChapters, &QSpinBox::valueChanged, this, unit);
    setFixedSize(sizeHint());
    // textActivated fires only on a choice, not on setCurrentIndex; that is why chooseCountry
    // emits it itself. Choosing "---" gives NTSC.
    connect(ui->ComboCountry, &QComboBox::textActivated, this, [this](const QString &country) {
        ui->ComboMode->setCurrentText(DvdTypeRules::standardForCountry(country));
    });
    connect(ui->btnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui->btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

TdvdtypeForm::~TdvdtypeForm() = default;

QString TdvdtypeForm::standard() const
{
    return ui->ComboMode->currentText();
}

QString TdvdtypeForm::aspectText() const
{
    return ui->ComboAspect->currentText();
}

int TdvdtypeForm::aspectCode() const
{
    return DvdTypeRules::aspectCodeFor(aspectText());
}

DiscPlan::QualityChoice TdvdtypeForm::quality() const
{
    const int i = ui->ComboQuality->currentIndex();
    // Index 0 and an empty box (-1) both give Automatic, just as any index beyond the array does.
    return i > 0 && i < int(std::size(QualityEntries)) ? QualityEntries[i]
                                                       : DiscPlan::QualityChoice::Automatic;
}

bool TdvdtypeForm::chooseCountry(const QString &country)
{
    const int at = ui->ComboCountry->findText(country, Qt::MatchExactly);
    if (at < 0)
        return false;
    ui->ComboCountry->setCurrentIndex(at);
    emit ui->ComboCountry->textActivated(country);
    return true;
}

int TdvdtypeForm::discSize() const
{
    // Index 1 means DVD-9; every other index, including -1, means DVD-5.
    return ui->ComboDisc->currentIndex() == 1 ? 9 : 5;
}

void TdvdtypeForm::setDiscSize(int size)
{
    // Any size other than 9 chooses DVD-5.
    ui->ComboDisc->setCurrentIndex(size == 9 ? 1 : 0);
}

int TdvdtypeForm::chapterMinutes() const
{
    return ui->SpinChapters->value();
}

void TdvdtypeForm::setChapterMinutes(int minutes)
{
    // QSpinBox clamps a value outside its range, and valueChanged updates the minute suffix.
    ui->SpinChapters->setValue(minutes);
}

bool TdvdtypeForm::showSubtitles() const
{
    return ui->CheckSubtitles->isChecked();
}

void TdvdtypeForm::setShowSubtitles(bool show)
{
    ui->CheckSubtitles->setChecked(show);
}
