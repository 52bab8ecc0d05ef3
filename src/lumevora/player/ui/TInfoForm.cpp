/*
 * A tool window that paints the engine's stream information rows itself instead of using child
 * widgets, and repaints when the stream info changes or playback starts. sizeHint and paintEvent
 * use the same margins, so the size the owner gives the window matches what is drawn. Docking is a
 * flag: a move the user makes clears it, placeAt moves without clearing it, and a double-click
 * sets it again and asks the owner to re-dock through dockRequested.
 */
#include "TInfoForm.h"

#include <QKeyEvent>
#include <QMoveEvent>
#include <QPainter>

#include "lumevora/player/Core.h"
#include "ui_TInfoForm.h"

TInfoForm::TInfoForm(Core *core, QWidget *parent)
    : QWidget(parent, Qt::Tool), ui(std::make_unique<Ui::TInfoForm>()), m_core(core)
{
    ui->setupUi(this);
    connect(m_core, &Core::streamInfoChanged, this, qOverload<>(&QWidget::update));
    connect(m_core, &Core::playbackStarted, this, qOverload<>(&QWidget::update));
}

TInfoForm::~TInfoForm() = default;

void TInfoForm::placeAt(const QPoint &topLeft)
{
    // moveEvent checks this flag, so a move made here keeps the window docked.
    m_placing = true;
    move(topLeft);
    m_placing = false;
}

QSize TInfoForm::sizeHint() const
{
    const QList<StreamInfo::Row> rows = m_core->streamInfo().rows();
    const QFontMetrics fm(font());
    QFont bold = font();
    bold.setBold(true);
    const QFontMetrics boldMetrics(bold);
    int labelWidth = 0;
    int valueWidth = 0;
    int otherWidth = 0;
    for (const StreamInfo::Row &row : rows) {
        if (row.kind == StreamInfo::Row::Line) {
            labelWidth = std::max(labelWidth, fm.horizontalAdvance(row.label));
            valueWidth = std::max(valueWidth, fm.horizontalAdvance(row.value));
        } else {
            const QFontMetrics &metrics = row.kind == StreamInfo::Row::Heading ? boldMetrics : fm;
            // Headings and file names count at most 480 pixels, so one long name cannot widen the
            // window; paintEvent elides the file name to whatever width results.
            otherWidth = std::max(otherWidth, std::min(metrics.horizontalAdvance(row.label), 480));
        }
    }
    // The same measures as paintEvent: 4 pixels each side, 10 between the columns.
    const int width = std::max({4 + labelWidth + 10 + valueWidth + 4, otherWidth + 8, 160});
    // Each row is the font height plus 2, with 2 pixels above and below: 5 rows at font height 14
    // give 2 + 5*16 + 2 = 84.
    const int height = 2 + int(rows.size()) * (fm.height() + 2) + 2;
    return QSize(width, height);
}

void TInfoForm::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape)
        hide();
    else
        QWidget::keyPressEvent(event);
}

void TInfoForm::moveEvent(QMoveEvent *event)
{
    QWidget::moveEvent(event);
    // Only system-originated moves of a visible window undock it; moves made through placeAt are
    // excluded by m_placing.
    if (!m_placing && isVisible() && event->spontaneous())
        m_docked = false;
}

void TInfoForm::mouseDoubleClickEvent(QMouseEvent *)
{
    // A double-click re-docks the window, and the owner then moves it back beside the player.
    m_docked = true;
    emit dockRequested();
}

void TInfoForm::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), palette().base());
    const QList<StreamInfo::Row> rows = m_core->streamInfo().rows();
    const QFontMetrics fm(font());
    QFont bold = font();
    bold.setBold(true);
    int labelWidth = 0;
    // Only Line rows set the value column, the same rule sizeHint uses.
    for (const StreamInfo::Row &row : rows)
        if (row.kind == StreamInfo::Row::Line)
            labelWidth = std::max(labelWidth, fm.horizontalAdvance(row.label));
    // Values start 10 pixels after the widest label.
    const int valueX = 4 + labelWidth + 10;
    const int lineHeight = fm.height() + 2;
    int y = 2;
    for (const StreamInfo::Row &row : rows) {
        const QRect line(0, y, width(), lineHeight);
        switch (row.kind) {
        case StreamInfo::Row::Heading:
            p.fillRect(line, palette().button());
            p.setFont(bold);
            p.setPen(palette().buttonText().color());
            p.drawText(line.adjusted(4, 0, 0, 0), Qt::AlignVCenter, row.label);
            p.setFont(font());
            break;
        case StreamInfo::Row::FileName:
            p.setPen(palette().text().color());
            p.drawText(line.adjusted(4, 0, -4, 0), Qt::AlignVCenter,
                       fm.elidedText(row.label, Qt::ElideMiddle, width() - 8));
            break;
        case StreamInfo::Row::Line:
            p.setPen(palette().text().color());
            p.drawText(line.adjusted(4, 0, 0, 0), Qt::AlignVCenter, row.label);
            p.drawText(QRect(valueX, y, width() - valueX - 4, lineHeight), Qt::AlignVCenter, row.value);
            break;
        }
        y += lineHeight;
    }
}
