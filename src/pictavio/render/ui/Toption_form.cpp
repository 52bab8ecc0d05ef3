/*
 * Conversion options dialog working on a copy of the settings. The constructor maps each setting
 * onto its control, then connects the eight kind radios to kindChanged(). kindChanged() enables
 * the DVD and MP4 controls, tracks the last MPEG kind in m_discKind and swaps the file extension.
 * The MP4 rate shown follows that kind until the user picks one (m_rateChosen). accept() refuses
 * bad output names or a failing outputCheck with a message. Only after both pass does it delete
 * any existing output and store the new settings.
 */
#include "pictavio/render/ui/Toption_form.h"

#include <QFile>
#include <QFileInfo>

#include "common/platform/DialogService.h"
#include "ui_Toption_form.h"

Toption_form::Toption_form(const ConversionSettings &current, QWidget *parent)
    : QDialog(parent), ui(std::make_unique<Ui::Toption_form>()), m_settings(current)
{
    ui->setupUi(this);
    // Stored indexes are clamped into the list, so an out-of-range saved value picks the nearest
    // end. aspect is 1-based, so aspect 2 selects index 1.
    ui->ComboBox1->setCurrentIndex(std::clamp(current.resampleFilter, 0, ui->ComboBox1->count() - 1));
    ui->ComboBox2->setCurrentIndex(std::clamp(current.aspect - 1, 0, ui->ComboBox2->count() - 1));
    ui->CheckBox1->setChecked(current.fadeFromPrevious);
    ui->CheckBox2->setChecked(current.stopWhenPicturesEnd);
    ui->CheckBox3->setChecked(current.separateStreams);
    ui->ComboBox4->setCurrentIndex(int(current.panZoom));
    ui->SpinEdit6->setValue(current.crossfadeSeconds);
    ui->SpinEdit1->setValue(current.dvdBitRate);
    ui->SpinEdit2->setValue(current.dvdMinimum);
    ui->SpinEdit3->setValue(current.dvdMaximum);
    ui->SpinEdit4->setValue(current.defaultTransitionSeconds);
    ui->SpinEdit5->setValue(current.defaultIntervalSeconds);
    ui->Edit1->setText(current.outputFile);
    const QList<QRadioButton *> radios = kindButtons();
    // The clamped disc kind is kept only until kindChanged() below runs; a checked non-MP4 kind
    // then replaces it.
    m_discKind = std::clamp(current.discKind, 1, 6);
    // Radio i+1 is kind i+1; a saved kind of 0 checks the first radio and 12 checks the eighth.
    radios[std::clamp(current.kind, 1, int(radios.size())) - 1]->setChecked(true);
    for (QRadioButton *radio : radios)
        connect(radio, &QRadioButton::toggled, this, &Toption_form::kindChanged);
    // activated fires only on user interaction, so showRate()'s own setCurrentIndex does not mark
    // the rate as chosen.
    connect(ui->ComboBox3, &QComboBox::activated, this, [this] { m_rateChosen = true; });
    connect(ui->Button3, &QPushButton::clicked, this, [this] {
        // Puts back the DVD bit-rate trio: 6000 as the rate, 2500 as minimum, 8000 as maximum.
        ui->SpinEdit1->setValue(6000);
        ui->SpinEdit2->setValue(2500);
        ui->SpinEdit3->setValue(8000);
    });
    connect(ui->Button4, &QPushButton::clicked, this, &Toption_form::browse);
    // Runs once with the initial kind, so enabling, rate and extension start consistent even
    // before any toggle.
    kindChanged();
    setFixedSize(sizeHint().expandedTo(QSize(426, 381)));
}

Toption_form::~Toption_form() = default;

QList<QRadioButton *> Toption_form::kindButtons() const
{
    return {ui->RadioButton1, ui->RadioButton2, ui->RadioButton3, ui->RadioButton4,
            ui->RadioButton5, ui->RadioButton6, ui->RadioButton7, ui->RadioButton8};
}

// Returns the 1-based index of the checked radio, or 1 when none is checked.
int Toption_form::checkedKind() const
{
    const QList<QRadioButton *> radios = kindButtons();
    for (int i = 0; i < radios.size(); ++i)
        if (radios[i]->isChecked())
            return i + 1;
    return 1;
}

void Toption_form::kindChanged()
{
    const int kind = checkedKind();
    // Only kinds 1 and 4 enable the separate-streams box and the DVD rate group.
    const bool dvd = kind == 1 || kind == 4;
    const bool mp4 = ConversionSettings::isMp4(kind);
    // m_discKind records the last non-MP4 kind, which the MP4 rate follows while the user has made
    // no rate choice.
    if (!mp4)
        m_discKind = kind;
    ui->CheckBox3->setEnabled(dvd);
    ui->Label7->setEnabled(dvd);
    ui->GroupBox1->setEnabled(dvd);
    // MP4 pictures have square pixels and a rate of their own.
    ui->Label5->setEnabled(!mp4);
    ui->ComboBox2->setEnabled(!mp4);
    ui->Label8->setEnabled(mp4);
    ui->ComboBox3->setEnabled(mp4);
    showRate();
    // The proposed name follows the kind: an MP4 kind wants ".mp4", the others ".mpg".
    const QString name = ui->Edit1->text();
    const QString upper = name.toUpper();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const bool mpegName = upper.endsWith(QLatin1String(".MPG")) || upper.endsWith(QLatin1String(".MPEG"));
    const bool mp4Name = upper.endsWith(QLatin1String(".MP4"));
    // dot > 0 skips names without a stem. For example, "clip.MPEG" under an MP4 kind becomes
    // "clip" plus defaultExtension(kind); a name with any other extension is left alone.
    if (dot > 0 && ((mp4 && mpegName) || (!mp4 && mp4Name)))
        ui->Edit1->setText(name.left(dot) + ConversionSettings::defaultExtension(kind));
}

void Toption_form::showRate()
{
    if (m_rateChosen)
        return;
    ConversionSettings s = m_settings;
    s.discKind = m_discKind;
    // Works on a copy with the last MPEG kind applied. Index 1 stands for 30 frames per second and
    // index 0 for the other rate, matching the mapping in accept().
    ui->ComboBox3->setCurrentIndex(s.mp4Rate() == 30 ? 1 : 0);
}

void Toption_form::browse()
{
    const int kind = checkedKind();
    QString name = dialogs().saveFile(QString(), ConversionSettings::fileFilter(kind), ui->Edit1->text());
    if (name.isEmpty())
        return;
    // An extension is added only when the chosen name has none; a typed extension is kept even if
    // it differs from the kind's.
    if (QFileInfo(name).suffix().isEmpty())
        name += ConversionSettings::defaultExtension(kind);
    ui->Edit1->setText(name);
}

void Toption_form::accept()
{
    ConversionSettings s = m_settings;
    s.dvdBitRate = ui->SpinEdit1->value();
    s.dvdMinimum = ui->SpinEdit2->value();
    s.dvdMaximum = ui->SpinEdit3->value();
    s.separateStreams = ui->CheckBox3->isChecked();

    const QString name = ui->Edit1->text();
    // A non-empty return is the message to show; the dialog then stays open with nothing stored.
    const QString refusal = ConversionSettings::checkOutputName(name, checkedKind());
    if (!refusal.isEmpty()) {
        dialogs().message(refusal);
        return;
    }

    s.fadeFromPrevious = ui->CheckBox1->isChecked();
    s.stopWhenPicturesEnd = ui->CheckBox2->isChecked();
    s.defaultTransitionSeconds = ui->SpinEdit4->value();
    s.defaultIntervalSeconds = ui->SpinEdit5->value();
    s.kind = checkedKind();
    s.discKind = m_discKind;
    // An explicit choice (also the one shown at opening) holds; otherwise
    // the rate keeps following the MPEG kinds.
    if (m_rateChosen || s.mp4FramesPerSecond != 0)
        s.mp4FramesPerSecond = ui->ComboBox3->currentIndex() == 1 ? 30 : 25;
    s.outputFile = name;
    // The lists offer only their own entries, so both values stay within them.
    s.resampleFilter = ui->ComboBox1->currentIndex();
    // Undoes the -1 shift from the constructor; panZoom below is clamped to the three
    // PanZoomChoice values.
    s.aspect = ui->ComboBox2->currentIndex() + 1;
    s.panZoom = static_cast<PanZoomChoice>(std::clamp(ui->ComboBox4->currentIndex(), 0, 2));
    s.crossfadeSeconds = ui->SpinEdit6->value();

    // outputCheck is optional; when unset, only the name check applies.
    if (outputCheck) {
        const QString clash = outputCheck(s);
        if (!clash.isEmpty()) {
            dialogs().message(clash);
            return;
        }
    }
    // Only now, with every check passed: the old output is replaced by this run.
    if (QFile::exists(name))
        QFile::remove(name);
    // m_settings changes only here, so a refused or cancelled dialog leaves settings() at the
    // values it opened with.
    m_settings = s;
    QDialog::accept();
}
