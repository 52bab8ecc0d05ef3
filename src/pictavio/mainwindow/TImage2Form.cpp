#include "pictavio/mainwindow/TImage2Form.h"

#include <QCloseEvent>
#include <QImageReader>
#include <QSignalBlocker>

#include "common/platform/DialogService.h"
#include "pictavio/pictures/ui/TlistviewForm.h"
#include "pictavio/project/Slideshow.h"
#include "pictavio/project/SlideshowEdits.h"
#include "pictavio/render/PanZoom.h"
#include "pictavio/render/ui/PreviewTransition.h"
#include "pictavio/transitions/TransitionShow.h"
#include "ui_TImage2Form.h"

TImage2Form::TImage2Form(Slideshow &show, TlistviewForm *list, QWidget *parent)
    : QWidget(parent), ui(std::make_unique<Ui::TImage2Form>()), m_show(show), m_list(list)
{
    ui->setupUi(this);
    ui->ImageEnView1->setColor(Qt::black);
    ui->ImageEnView1->setMinimumSize(160, 120);
    m_refresh.setSingleShot(true);
    m_refresh.setInterval(1);
    connect(&m_refresh, &QTimer::timeout, m_list, &TlistviewForm::repaintThumbnails);
    connect(ui->SpinEdit1, &QSpinBox::valueChanged, this, [this](int v) { timeEdited(true, v); });
    connect(ui->SpinEdit2, &QSpinBox::valueChanged, this, [this](int v) { timeEdited(false, v); });
    connect(ui->Button1, &QPushButton::clicked, this, &TImage2Form::previewCurrent);
    connect(ui->Button2, &QPushButton::clicked, this, &TImage2Form::synchronize);
    connect(ui->ComboBox1, &QComboBox::activated, this, &TImage2Form::motionEdited);
    connect(ui->Edit2, &QLineEdit::editingFinished, this, &TImage2Form::motionEdited);
    connect(ui->Edit3, &QLineEdit::editingFinished, this, &TImage2Form::motionEdited);
    showMotion(-1);
}

TImage2Form::~TImage2Form()
{
    ui->ImageEnView1->stop();
}

QSpinBox *TImage2Form::transitionField() const
{
    return ui->SpinEdit1;
}
QSpinBox *TImage2Form::intervalField() const
{
    return ui->SpinEdit2;
}
QCheckBox *TImage2Form::applyToAll() const
{
    return ui->CheckBox1;
}
QString TImage2Form::captionHolder() const
{
    return ui->Edit1->text();
}
TTransitionShow *TImage2Form::display() const
{
    return ui->ImageEnView1;
}
QComboBox *TImage2Form::panZoomChoice() const
{
    return ui->ComboBox1;
}

void TImage2Form::showMotion(int index)
{
    const PanZoom motion = PanZoom::parse(m_show.pictures.motions().value(index));
    const QSignalBlocker blocker(ui->ComboBox1);
    ui->ComboBox1->setCurrentIndex(int(motion.mode));
    const bool custom = motion.mode == PanZoom::Mode::Custom;
    const QString text = motion.text();
    const qsizetype arrow = text.indexOf(QLatin1Char('>'));
    ui->Edit2->setText(custom ? text.left(arrow) : QString());
    ui->Edit3->setText(custom ? text.mid(arrow + 1) : QString());
    ui->Edit2->setEnabled(custom);
    ui->Edit3->setEnabled(custom);
}

void TImage2Form::motionEdited()
{
    const int current = m_list->currentPicture();
    if (current < 0 || current >= m_show.pictures.count()) {
        showMotion(-1);
        return;
    }
    PanZoom motion;
    motion.mode = static_cast<PanZoom::Mode>(ui->ComboBox1->currentIndex());
    if (motion.mode == PanZoom::Mode::Custom) {
        const PanZoom typed = PanZoom::parse(ui->Edit2->text() + QLatin1Char('>') + ui->Edit3->text());
        if (typed.mode == PanZoom::Mode::Custom) {
            motion = typed;
        } else {
            // A start for the user: the picture's automatic motion, in its pixels.
            QImageReader reader(m_show.pictures.files().at(current));
            QSize size = reader.size();
            if (reader.transformation() & QImageIOHandler::TransformationRotate90)
                size.transpose();
            if (size.isEmpty()) {
                showMotion(current);
                return;
            }
            const auto [start, end] = PanZoom::automatic(size, 4.0 / 3.0, current, QString());
            motion.start = start;
            motion.end = end;
        }
    }
    if (m_show.pictures.motions().value(current) != motion.text()) {
        m_show.pictures.setMotion(current, motion.text());
        m_show.modified = true;
    }
    showMotion(current);
}

void TImage2Form::setTimes(int transition, int interval)
{
    // Showing a picture's times is no edit: with "Apply to all" checked an
    // edit would copy this picture's times onto every other picture.
    const QSignalBlocker b1(ui->SpinEdit1);
    const QSignalBlocker b2(ui->SpinEdit2);
    ui->SpinEdit1->setValue(transition);
    ui->SpinEdit2->setValue(interval);
}

void TImage2Form::showPicture(int index)
{
    const PictureList &pictures = m_show.pictures;
    if (index < 0 || index >= pictures.count())
        return;
    setTimes(pictures.transitionSeconds(index).value_or(ui->SpinEdit1->value()),
             pictures.intervalSeconds(index).value_or(ui->SpinEdit2->value()));
    ui->Edit1->setText(pictures.captions().at(index));
    showMotion(index);
}

void TImage2Form::timeEdited(bool transitionField, int value)
{
    using SlideshowEdits::TimeField;
    m_show.modified = true;
    const bool otherSet =
        SlideshowEdits::changeTime(m_show, transitionField ? TimeField::Transition : TimeField::Interval,
                                   value, ui->CheckBox1->isChecked(), m_list->currentPicture());
    if (otherSet) {
        QSpinBox *other = transitionField ? ui->SpinEdit2 : ui->SpinEdit1;
        const QSignalBlocker blocker(other);
        other->setValue(1);
    }
    m_refresh.start();
    emit timesChanged();
}

void TImage2Form::previewCurrent()
{
    const int current = m_list->currentPicture();
    if (current < 0 || current >= m_show.pictures.count())
        return;
    PreviewTransition::run(ui->ImageEnView1, m_show.pictures.files().at(current),
                           m_show.pictures.effectNumber(current).value_or(0), PreviewMilliseconds,
                           m_show.pictures.captions().value(current));
}

void TImage2Form::synchronize()
{
    if (m_show.pictures.isEmpty())
        return;
    ui->CheckBox1->setChecked(false);
    if (!SlideshowEdits::synchronize(m_show, crossfadeSeconds ? crossfadeSeconds() : 0.0))
        return;
    emit timesChanged();
    m_list->repaintThumbnails();
    const int current = m_list->currentPicture();
    if (current >= 0)
        showPicture(current);
}

void TImage2Form::closeEvent(QCloseEvent *event)
{
    dialogs().message(QStringLiteral("Can not close this window"));
    event->ignore();
}
