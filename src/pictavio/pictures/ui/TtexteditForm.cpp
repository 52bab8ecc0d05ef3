/*
 * Edits one caption record in a dialog. setRecord parses the record into m_font and fills the
 * controls. The font and colour buttons then change m_qfont and m_font's colours, and accept
 * builds m_record from all of these. The text is cut to MaxTextLength while it is typed, and a "|"
 * in it blocks the accept.
 */
#include "pictavio/pictures/ui/TtexteditForm.h"

#include <QColorDialog>
#include <QFontDialog>

#include "common/platform/DialogService.h"
#include "ui_TtexteditForm.h"

namespace {
// Record colours hold red in the low byte.
QColor toQColor(uint32_t value)
{
    // For example 0x0000FF gives pure red and 0xFF0000 pure blue; fromQColor packs the channels
    // back the same way.
    return QColor(int(value & 0xFF), int((value >> 8) & 0xFF), int((value >> 16) & 0xFF));
}
uint32_t fromQColor(const QColor &color)
{
    return uint32_t(color.red()) | (uint32_t(color.green()) << 8) | (uint32_t(color.blue()) << 16);
}
} // namespace

TtexteditForm::TtexteditForm(QWidget *parent) : QDialog(parent), ui(std::make_unique<Ui::TtexteditForm>())
{
    ui->setupUi(this);
    setFixedSize(sizeHint());
    m_font.text.clear();
    m_font.shadowX = 0;
    m_font.shadowY = 0;
    m_qfont = QFont(m_font.fontName, m_font.size);
    // The position combo lists positions 1 to 3 at indexes 0 to 2.
    ui->PositionBox->setCurrentIndex(int(m_font.position) - 1);
    connect(ui->FontButton, &QPushButton::clicked, this, &TtexteditForm::chooseFont);
    connect(ui->ColorButton, &QPushButton::clicked, this, &TtexteditForm::chooseTextColor);
    connect(ui->ShadowButton, &QPushButton::clicked, this, &TtexteditForm::chooseShadowColor);
    connect(ui->Memo1, &QPlainTextEdit::textChanged, this, [this] {
        const QString text = ui->Memo1->toPlainText();
        if (text.size() > MaxTextLength) {
            // Replacing the text fires textChanged again, but the new text fits, so the handler
            // stops there.
            ui->Memo1->setPlainText(text.left(MaxTextLength));
            ui->Memo1->moveCursor(QTextCursor::End);
        }
    });
}

TtexteditForm::~TtexteditForm() = default;

QString TtexteditForm::separatorMessage()
{
    return QStringLiteral("The text can not contain the character \"|\".");
}

void TtexteditForm::setRecord(const QString &record)
{
    const std::optional<global_font> parsed = CaptionRecord::parse(record);
    if (!parsed)
        return;
    m_font = *parsed;
    // Shadow offsets are clamped to 0..5, and the point size is kept at 1 or more.
    m_font.shadowX = std::clamp(m_font.shadowX, 0, 5);
    m_font.shadowY = std::clamp(m_font.shadowY, 0, 5);
    m_qfont = QFont(m_font.fontName);
    m_qfont.setPointSize(std::max(1, int(m_font.size)));
    ui->Memo1->setPlainText(m_font.text);
    ui->XOffset->setValue(m_font.shadowX);
    ui->YOffset->setValue(m_font.shadowY);
    ui->PositionBox->setCurrentIndex(int(m_font.position) - 1);
}

void TtexteditForm::chooseFont()
{
    bool ok = false;
    const QFont font = QFontDialog::getFont(&ok, m_qfont, this, ui->FontButton->text());
    if (ok)
        m_qfont = font;
}

void TtexteditForm::chooseTextColor()
{
    // The font dialog has no colour: the caption's text colour is picked here.
    const QColor color = QColorDialog::getColor(toQColor(m_font.color), this, ui->ColorButton->text());
    if (color.isValid())
        m_font.color = fromQColor(color);
}

void TtexteditForm::chooseShadowColor()
{
    const QColor color = QColorDialog::getColor(toQColor(m_font.shadowColor), this, ui->ShadowButton->text());
    if (color.isValid())
        m_font.shadowColor = fromQColor(color);
}

void TtexteditForm::accept()
{
    // The lines are joined without a separator, as the text is one caption line.
    const QString text =
        ui->Memo1->toPlainText().remove(QLatin1Char('\n')).remove(QLatin1Char('\r')).trimmed();
    // The accept is refused without closing the dialog, so the user can edit the text.
    if (text.contains(QLatin1Char('|'))) {
        dialogs().message(separatorMessage());
        return;
    }
    global_font font = m_font;
    font.text = text;
    font.fontName = m_qfont.family();
    // A font sized in pixels reports a point size of -1; the record's earlier size is then kept.
    if (m_qfont.pointSize() > 0)
        font.size = m_qfont.pointSize();
    // The style bits are bold 1, italic 2, underline 4 and strike-out 8, so a bold italic font
    // gives 3.
    font.style = uint8_t((m_qfont.bold() ? 1 : 0) | (m_qfont.italic() ? 2 : 0) |
                         (m_qfont.underline() ? 4 : 0) | (m_qfont.strikeOut() ? 8 : 0));
    font.shadowX = ui->XOffset->value();
    font.shadowY = ui->YOffset->value();
    font.flag = 0;
    // Combo index -1, when nothing is selected, clamps to position 1.
    font.position = static_cast<CaptionPosition>(std::clamp(ui->PositionBox->currentIndex(), 0, 2) + 1);
    m_record = CaptionRecord::format(font);
    QDialog::accept();
}
