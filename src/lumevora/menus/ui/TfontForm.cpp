/*
 * A dialog that edits copies of the header and footer fonts and their outline colours. Each button
 * opens a chooser through pickFont or pickColor and, on confirmation, changes only its own copy.
 * Ok then writes the two texts, fonts and outline colours into the style copy and marks it dirty;
 * Cancel leaves the style unchanged.
 */
#include "lumevora/menus/ui/TfontForm.h"

#include "lumevora/menus/MenuText.h"

#include <QColorDialog>
#include <QFontDialog>

#include "ui_TfontForm.h"

TfontForm::TfontForm(const MenuStyle &style, QWidget *parent)
    : QDialog(parent), ui(std::make_unique<Ui::TfontForm>()), m_style(style), m_headerFont(style.headerFont),
      m_footerFont(style.footerFont), m_headerShadow(style.headerShadow), m_footerShadow(style.footerShadow)
{
    ui->setupUi(this);
    // The platform choosers are the defaults, and each returns nullopt on cancel: getFont clears
    // ok, and getColor returns an invalid colour.
    pickFont = [](const QFont &current, QWidget *owner) -> std::optional<QFont> {
        bool ok = false;
        const QFont font = QFontDialog::getFont(&ok, current, owner);
        return ok ? std::optional<QFont>(font) : std::nullopt;
    };
    pickColor = [](const QColor &current, QWidget *owner) -> std::optional<QColor> {
        const QColor color = QColorDialog::getColor(current, owner);
        return color.isValid() ? std::optional<QColor>(color) : std::nullopt;
    };
    ui->EditHeader->setText(style.headerText);
    ui->EditFooter->setText(style.footerText);
    connect(ui->btnHeaderFont, &QPushButton::clicked, this, [this] {
        // The chooser opens at the current font as drawing sees it, and its result is merged onto
        // the current MenuFont so that fields the chooser does not cover are kept.
        if (const auto font = pickFont(toFont(m_headerFont), this))
            m_headerFont = fromFont(*font, m_headerFont);
    });
    connect(ui->btnFooterFont, &QPushButton::clicked, this, [this] {
        if (const auto font = pickFont(toFont(m_footerFont), this))
            m_footerFont = fromFont(*font, m_footerFont);
    });
    connect(ui->btnHeaderColor, &QPushButton::clicked, this, [this] {
        if (const auto color = pickColor(m_headerFont.color, this))
            m_headerFont.color = *color;
    });
    connect(ui->btnFooterColor, &QPushButton::clicked, this, [this] {
        if (const auto color = pickColor(m_footerFont.color, this))
            m_footerFont.color = *color;
    });
    connect(ui->btnHeaderShadow, &QPushButton::clicked, this, [this] {
        if (const auto color = pickColor(m_headerShadow, this))
            m_headerShadow = *color;
    });
    connect(ui->btnFooterShadow, &QPushButton::clicked, this, [this] {
        if (const auto color = pickColor(m_footerShadow, this))
            m_footerShadow = *color;
    });
    connect(ui->btnOk, &QPushButton::clicked, this, &TfontForm::okClick);
    connect(ui->btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

TfontForm::~TfontForm() = default;

QFont TfontForm::toFont(const MenuFont &font)
{
    // Uses the same conversion as the menu texts, so the chooser shows the font that will be
    // drawn.
    return MenuText::screenFont(font);
}

MenuFont TfontForm::fromFont(const QFont &font, const MenuFont &base)
{
    // Starts from @p base so that its colour and any field not set below carry over.
    MenuFont f = base;
    f.name = font.family();
    // A font sized in pixels reports pointSize -1, so the base's size is kept.
    f.size = font.pointSize() > 0 ? font.pointSize() : base.size;
    f.bold = font.bold();
    f.italic = font.italic();
    f.underline = font.underline();
    f.strikeOut = font.strikeOut();
    return f;
}

void TfontForm::okClick()
{
    m_style.dirty = true;
    m_style.headerText = ui->EditHeader->text();
    m_style.headerFont = m_headerFont;
    m_style.headerShadow = m_headerShadow;
    m_style.footerText = ui->EditFooter->text();
    m_style.footerFont = m_footerFont;
    m_style.footerShadow = m_footerShadow;
    accept();
}
