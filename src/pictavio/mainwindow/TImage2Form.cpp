/*
 * Edits the current picture's settings: its transition and display times, caption, pan-and-zoom
 * rectangles and clip range and volumes, and it previews the picture on its display. The list form
 * supplies the current index; showPicture loads that picture's values into the fields with their
 * signals blocked, and each edit handler writes the field values back into the shared Slideshow's
 * picture list and sets its modified flag. Time and clip edits also restart a one-shot timer that
 * repaints the list's thumbnails and emit timesChanged. Preview plays the quick transition, then a
 * 40 ms tick draws the clip's or pan-and-zoom's later frames.
 */
#include "pictavio/mainwindow/TImage2Form.h"

#include <cmath>

#include <QCloseEvent>
#include <QDoubleSpinBox>
#include <QImageReader>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalBlocker>

#include "common/platform/DialogService.h"
#include "common/platform/RegularFile.h"
#include "pictavio/pictures/ui/TlistviewForm.h"
#include "pictavio/project/Slideshow.h"
#include "pictavio/project/SlideshowEdits.h"
#include "pictavio/render/CaptionOverlay.h"
#include "pictavio/render/FrameRenderer.h"
#include "pictavio/render/PanZoom.h"
#include "pictavio/render/ui/PreviewTransition.h"
#include "pictavio/transitions/TransitionShow.h"
#include "ui_TImage2Form.h"

namespace {
/** The custom rectangles over the display: the start green, the end red. */
class MotionMarks : public QWidget
{
public:
    explicit MotionMarks(QWidget *parent) : QWidget(parent)
    {
        // The marks overlay the display, so presses must pass through to it, where the event
        // filter turns drags into rectangles.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
    }
    QRectF start, end; ///< in the widget's pixels; empty: not shown

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setBrush(Qt::NoBrush);
        const std::pair<QRectF, QColor> marks[] = {{start, Qt::green}, {end, Qt::red}};
        for (const auto &[rect, colour] : marks) {
            // A mark whose rectangle is empty is not drawn, so clearing both rectangles hides the
            // marks.
            if (rect.isEmpty())
                continue;
            painter.setPen(QPen(colour, 2));
            painter.drawRect(rect);
        }
    }
};
} // namespace

TImage2Form::TImage2Form(Slideshow &show, TlistviewForm *list, QWidget *parent)
    : QWidget(parent), ui(std::make_unique<Ui::TImage2Form>()), m_show(show), m_list(list)
{
    ui->setupUi(this);
    ui->ImageEnView1->setColor(Qt::black);
    ui->ImageEnView1->setMinimumSize(160, 120);
    // A one-shot timer with a 1 ms interval gathers several edits in a row into a single thumbnail
    // repaint.
    m_refresh.setSingleShot(true);
    m_refresh.setInterval(1);
    connect(&m_refresh, &QTimer::timeout, m_list, &TlistviewForm::repaintThumbnails);
    connect(ui->SpinEdit1, &QSpinBox::valueChanged, this, [this](int v) { timeEdited(true, v); });
    connect(ui->SpinEdit2, &QSpinBox::valueChanged, this, [this](int v) { timeEdited(false, v); });
    connect(ui->Button1, &QPushButton::clicked, this, &TImage2Form::previewCurrent);
    m_motionTick.setInterval(40);
    connect(&m_motionTick, &QTimer::timeout, this, &TImage2Form::motionTick);
    connect(ui->Button2, &QPushButton::clicked, this, &TImage2Form::synchronize);
    m_marks = new MotionMarks(ui->ImageEnView1);
    ui->ImageEnView1->installEventFilter(this);
    connect(ui->ComboBox1, &QComboBox::activated, this, &TImage2Form::motionEdited);
    connect(ui->Edit2, &QLineEdit::editingFinished, this, &TImage2Form::motionEdited);
    connect(ui->Edit3, &QLineEdit::editingFinished, this, &TImage2Form::motionEdited);
    connect(ui->DoubleSpin1, &QDoubleSpinBox::editingFinished, this, &TImage2Form::clipEdited);
    connect(ui->DoubleSpin2, &QDoubleSpinBox::editingFinished, this, &TImage2Form::clipEdited);
    connect(ui->SpinEdit3, &QSpinBox::editingFinished, this, &TImage2Form::clipEdited);
    connect(ui->SpinEdit4, &QSpinBox::editingFinished, this, &TImage2Form::clipEdited);
    // Index -1 finds no entry, so both panels show default values and the custom and clip fields
    // start disabled.
    showMotion(-1);
    showClip(-1);
}

TImage2Form::~TImage2Form()
{
    // Stops the display's running preview before the generated widgets are destroyed with ui.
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
QDoubleSpinBox *TImage2Form::clipFrom() const
{
    return ui->DoubleSpin1;
}
QDoubleSpinBox *TImage2Form::clipTo() const
{
    return ui->DoubleSpin2;
}
QSpinBox *TImage2Form::clipVolume() const
{
    return ui->SpinEdit3;
}
QSpinBox *TImage2Form::musicUnderClip() const
{
    return ui->SpinEdit4;
}

void TImage2Form::showClip(int index)
{
    // An index with no clip text yields no ClipSettings; the defaults are then shown, but every
    // clip field is disabled.
    const std::optional<ClipSettings> clip = ClipSettings::parse(m_show.pictures.clips().value(index));
    const ClipSettings shown = clip.value_or(ClipSettings());
    QDoubleSpinBox *from = ui->DoubleSpin1;
    QDoubleSpinBox *to = ui->DoubleSpin2;
    const QSignalBlocker b1(from);
    const QSignalBlocker b2(to);
    const QSignalBlocker b3(ui->SpinEdit3);
    const QSignalBlocker b4(ui->SpinEdit4);
    from->setValue(shown.from);
    to->setValue(shown.to);
    ui->SpinEdit3->setValue(shown.volume);
    ui->SpinEdit4->setValue(shown.music);
    for (QWidget *field :
         {static_cast<QWidget *>(from), static_cast<QWidget *>(to), static_cast<QWidget *>(ui->SpinEdit3),
          static_cast<QWidget *>(ui->SpinEdit4), static_cast<QWidget *>(ui->Label6)})
        field->setEnabled(clip.has_value());
    // A clip's display time is its own length.
    ui->SpinEdit2->setEnabled(!clip.has_value());
}

void TImage2Form::clipEdited()
{
    const int current = m_list->currentPicture();
    PictureList &pictures = m_show.pictures;
    if (!pictures.isClip(current))
        return;
    ClipSettings clip;
    clip.from = ui->DoubleSpin1->value();
    // An end that is not after the start is stored as 0; for example from 5.0 and to 3.0 give to
    // 0.0.
    clip.to = ui->DoubleSpin2->value() > clip.from ? ui->DoubleSpin2->value() : 0.0;
    clip.volume = ui->SpinEdit3->value();
    clip.music = ui->SpinEdit4->value();
    const QString text = clip.text();
    // Only a changed clip text counts as an edit; the interval and info are then recomputed from
    // the file with the new range, and they are left as they were when ShowEntry gives no entry.
    if (pictures.clips().value(current) != text) {
        const std::optional<PictureList::Entry> entry =
            ShowEntry::forFile(pictures.files().at(current), text);
        pictures.setClip(current, text);
        if (entry) {
            pictures.setInterval(current, entry->interval);
            pictures.setInfo(current, entry->info);
        }
        m_show.modified = true;
        showPicture(current);
        m_refresh.start();
        emit timesChanged();
    }
    // Runs even without a change, so a field the rule above rewrote, such as an end reset to 0,
    // shows the stored value.
    showClip(current);
}

void TImage2Form::showMotion(int index)
{
    const PanZoom motion = PanZoom::parse(m_show.pictures.motions().value(index));
    const QSignalBlocker blocker(ui->ComboBox1);
    ui->ComboBox1->setCurrentIndex(int(motion.mode));
    const bool custom = motion.mode == PanZoom::Mode::Custom;
    const QString text = motion.text();
    // A custom motion's text holds the start and end rectangles separated by '>', split here into
    // the two fields.
    const qsizetype arrow = text.indexOf(QLatin1Char('>'));
    ui->Edit2->setText(custom ? text.left(arrow) : QString());
    ui->Edit3->setText(custom ? text.mid(arrow + 1) : QString());
    ui->Edit2->setEnabled(custom);
    ui->Edit3->setEnabled(custom);
    // The rectangles on the display, in its pixels.
    auto *marks = static_cast<MotionMarks *>(m_marks);
    marks->start = marks->end = QRectF();
    const auto [shown, photo] = pictureOnDisplay();
    if (custom && !shown.isEmpty() && !photo.isEmpty()) {
        // Photo pixels are scaled to display pixels by the fitted width; a 4000-pixel-wide photo
        // shown 800 wide gives 0.2, so x 1000 lands 200 pixels right of the fitted rectangle's
        // left edge.
        const double s = double(shown.width()) / photo.width();
        const auto toDisplay = [&](const QRectF &r) {
            return QRectF(shown.left() + r.x() * s, shown.top() + r.y() * s, r.width() * s, r.height() * s);
        };
        marks->start = toDisplay(motion.start);
        marks->end = toDisplay(motion.end);
    }
    m_marks->update();
}

// Returns the rectangle the current picture fills on the display and the photo's own size, or two
// empty values when no picture is current or the file is special.
std::pair<QRect, QSize> TImage2Form::pictureOnDisplay() const
{
    const int current = m_list->currentPicture();
    if (current < 0 || current >= m_show.pictures.count())
        return {};
    const QString file = m_show.pictures.files().at(current);
    if (RegularFile::isSpecial(file))
        return {};
    QImageReader reader(file);
    // Reads the size from the header only; a 90-degree rotation in the file swaps width and height
    // so the size matches the picture as shown.
    QSize size = reader.size();
    if (reader.transformation() & QImageIOHandler::TransformationRotate90)
        size.transpose();
    const QSize display = ui->ImageEnView1->size();
    return {FrameRenderer::fitRect(size.width(), size.height(), display.width(), display.height()), size};
}

bool TImage2Form::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != ui->ImageEnView1)
        return QWidget::eventFilter(watched, event);
    if (event->type() == QEvent::Resize) {
        // On resize the marks are kept the display's size and recomputed, and the event still
        // reaches the display.
        m_marks->setGeometry(ui->ImageEnView1->rect());
        showMotion(m_list->currentPicture());
        return false;
    }
    // Drawing rectangles works only while the Custom choice is selected; otherwise mouse events go
    // on to the display.
    if (ui->ComboBox1->currentIndex() != int(PanZoom::Mode::Custom))
        return false;
    auto *mouse = dynamic_cast<QMouseEvent *>(event);
    if (!mouse)
        return false;
    if (event->type() == QEvent::MouseButtonPress &&
        (mouse->button() == Qt::LeftButton || mouse->button() == Qt::RightButton)) {
        m_dragFrom = mouse->position().toPoint();
        m_dragButton = mouse->button();
        return true;
    }
    // A release of another button is not consumed, while moves are swallowed as long as a drag is
    // under way.
    if (event->type() != QEvent::MouseButtonRelease || mouse->button() != m_dragButton)
        return event->type() == QEvent::MouseMove && m_dragButton != Qt::NoButton;
    m_dragButton = Qt::NoButton;
    const auto [shown, photo] = pictureOnDisplay();
    const QRectF dragged = QRectF(QPointF(m_dragFrom), mouse->position()).normalized();
    // Drags smaller than 4 pixels either way, or over no readable picture, end the drag without
    // changing a rectangle.
    if (shown.isEmpty() || photo.isEmpty() || dragged.width() < 4 || dragged.height() < 4)
        return true;
    // Display pixels to the photo's own.
    const double s = double(photo.width()) / shown.width();
    const QRectF rect((dragged.x() - shown.left()) * s, (dragged.y() - shown.top()) * s, dragged.width() * s,
                      dragged.height() * s);
    const auto number = [](double v) { return QString::number(std::lround(v)); };
    const QString text = number(rect.x()) + QLatin1Char(',') + number(rect.y()) + QLatin1Char(',') +
                         number(rect.width()) + QLatin1Char(',') + number(rect.height());
    (mouse->button() == Qt::LeftButton ? ui->Edit2 : ui->Edit3)->setText(text);
    motionEdited();
    return true;
}

void TImage2Form::motionEdited()
{
    const int current = m_list->currentPicture();
    // With no current picture nothing is stored and the fields are cleared.
    if (current < 0 || current >= m_show.pictures.count()) {
        showMotion(-1);
        return;
    }
    PanZoom motion;
    // The combo's rows follow the PanZoom::Mode values in order, so the index converts directly.
    motion.mode = static_cast<PanZoom::Mode>(ui->ComboBox1->currentIndex());
    if (motion.mode == PanZoom::Mode::Custom) {
        // A rectangle not given yet starts as the picture's automatic one.
        const auto typed = [](const QString &text) { return PanZoom::parse(text + QLatin1Char('>') + text); };
        const PanZoom start = typed(ui->Edit2->text());
        const PanZoom end = typed(ui->Edit3->text());
        std::pair<QRectF, QRectF> automatic;
        if (!start.moves() || !end.moves()) {
            const QSize size = pictureOnDisplay().second;
            // An automatic rectangle needs the photo's size; when it cannot be read the fields
            // revert to the stored motion.
            if (size.isEmpty()) {
                showMotion(current);
                return;
            }
            automatic = PanZoom::automatic(size, 4.0 / 3.0, current, QString());
        }
        motion.start = start.moves() ? start.start : automatic.first;
        motion.end = end.moves() ? end.start : automatic.second;
    }
    // The motion is stored and the show marked modified only when its text differs from what is
    // already there.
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
    m_motionTick.stop(); // another picture: the last one's Play is over
    const PictureList &pictures = m_show.pictures;
    if (index < 0 || index >= pictures.count())
        return;
    // A picture without a stored time keeps the value already in that field.
    setTimes(pictures.transitionSeconds(index).value_or(ui->SpinEdit1->value()),
             pictures.intervalSeconds(index).value_or(ui->SpinEdit2->value()));
    ui->Edit1->setText(pictures.captions().at(index));
    showMotion(index);
    showClip(index);
}

void TImage2Form::timeEdited(bool transitionField, int value)
{
    using SlideshowEdits::TimeField;
    m_show.modified = true;
    // The current field value goes through SlideshowEdits::changeTime, with Apply to all deciding
    // whether every picture or only the current one changes.
    const bool otherSet =
        SlideshowEdits::changeTime(m_show, transitionField ? TimeField::Transition : TimeField::Interval,
                                   value, ui->CheckBox1->isChecked(), m_list->currentPicture());
    // When changeTime reports the other time set too, the other field shows 1 without starting an
    // edit of its own.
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
    m_motionTick.stop();
    m_motionFrame = nullptr;
    const int current = m_list->currentPicture();
    const PictureList &pictures = m_show.pictures;
    if (current < 0 || current >= pictures.count())
        return;
    const QString file = pictures.files().at(current);
    const QString caption = pictures.captions().value(current);
    const int effect = pictures.effectNumber(current).value_or(0);
    // The frames are made at the display's size, at least 16 by 16 pixels.
    const QSize size = ui->ImageEnView1->size().expandedTo(QSize(16, 16));
    // A clip plays, and a picture that pans and zooms moves, after the
    // quick transition, for the time it has in the show.
    if (pictures.isClip(current)) {
        const FrameRenderer::ClipPlayer clip =
            FrameRenderer::playClip(file, pictures.clips().at(current), size.width(), size.height());
        if (clip.frameAt) {
            m_motionMs = std::llround(clip.seconds * 1000);
            m_motionFrame = [clip](qint64 ms) { return clip.frameAt(double(ms) / 1000.0); };
        }
    } else if (const PanZoom motion = PanZoom::parse(pictures.motions().value(current)); motion.moves()) {
        const FrameRenderer::Moving moving =
            FrameRenderer::loadMoving(file, motion, current, size.width(), size.height(), 2);
        // A moving picture runs for its transition and display times together, negatives counted
        // as 0; for example 2 and 5 seconds give 7000 ms.
        const qint64 total = qint64(std::max(0, pictures.transitionSeconds(current).value_or(0)) +
                                    std::max(0, pictures.intervalSeconds(current).value_or(0))) *
                             1000;
        if (!moving.source.isNull()) {
            m_motionMs = total;
            m_motionFrame = [moving, size, total](qint64 ms) {
                // The frame for ms is drawn at ms/total of the motion; a total of 0 draws the end
                // at once.
                return FrameRenderer::drawMoving(moving, total > 0 ? double(ms) / double(total) : 1.0,
                                                 size.width(), size.height());
            };
        }
    }
    // Without moving frames only the transition to the still picture is played.
    if (!m_motionFrame) {
        PreviewTransition::run(ui->ImageEnView1, file, effect, PreviewMilliseconds, caption);
        return;
    }
    m_motionCaption = caption;
    // The transition leads into the motion's first frame, and the clock starts with it so the tick
    // can tell when the transition is over.
    PreviewTransition::run(ui->ImageEnView1, m_motionFrame(0), effect, PreviewMilliseconds, caption);
    m_motionClock.start();
    m_motionTick.start();
}

void TImage2Form::motionTick()
{
    // Time is counted from the transition's end; for example with 2500 ms elapsed and a 1000 ms
    // transition the frame at 1500 ms is drawn.
    const qint64 elapsed = m_motionClock.elapsed() - PreviewMilliseconds;
    if (!m_motionFrame || elapsed >= m_motionMs) {
        m_motionTick.stop();
        return;
    }
    // While the transition is still running, no frame is drawn over it.
    if (elapsed < 0 || ui->ImageEnView1->busy())
        return;
    QImage frame = m_motionFrame(elapsed);
    if (frame.isNull())
        return;
    if (!m_motionCaption.isEmpty())
        CaptionOverlay::draw(&frame, m_motionCaption, frame.height() / 576.0);
    ui->ImageEnView1->showFrame(frame);
}

void TImage2Form::synchronize()
{
    if (m_show.pictures.isEmpty())
        return;
    // Apply to all is cleared first, so later time edits change only the current picture.
    ui->CheckBox1->setChecked(false);
    // With no crossfadeSeconds callback set, 0 seconds is passed; when nothing was changed, no
    // signal, repaint or refresh follows.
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
    // The panel stays open, docked in the main window; closing is refused with a message.
    event->ignore();
}
