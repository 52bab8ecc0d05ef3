/*
 * A dialog that lists the arrow picture files as icons and, on every selection change, shows a
 * sample NTSC menu with that next arrow and its matching previous arrow, scaled into the preview
 * label. On Ok, the selected row goes into the style copy through chooseArrows, and style()
 * returns that copy.
 */
#include "lumevora/menus/ui/TarrowForm.h"

#include <QFileInfo>
#include <QImageReader>
#include <QPainter>

#include "lumevora/menus/MenuGeometry.h"
#include "ui_TarrowForm.h"

TarrowForm::TarrowForm(const MenuStyle &style, const QString &folder, QWidget *parent)
    : QDialog(parent), ui(std::make_unique<Ui::TarrowForm>()), m_style(style),
      m_choices(MenuStyle::arrowChoices(folder))
{
    ui->setupUi(this);
    // The pairs are told apart by their pictures: a plain name for each, the
    // file in the tool tip.
    for (const QString &file : std::as_const(m_choices)) {
        // Labels are numbered from the list's count, so they run 1 to n in file order.
        auto *item =
            new QListWidgetItem(QIcon(QPixmap::fromImage(QImageReader(file).read())),
                                QStringLiteral("Arrows %1").arg(ui->ListArrows->count() + 1), ui->ListArrows);
        item->setToolTip(QFileInfo(file).fileName());
        item->setData(Qt::UserRole, file);
    }
    connect(ui->ListArrows, &QListWidget::currentRowChanged, this, &TarrowForm::showPair);
    // An out-of-range arrowIndex selects no row, so currentRow is -1 and the sample shows no
    // arrows.
    if (style.arrowIndex >= 0 && style.arrowIndex < m_choices.size())
        ui->ListArrows->setCurrentRow(style.arrowIndex);
    // Called directly because no row change, and so no signal, happens when nothing was selected.
    showPair(ui->ListArrows->currentRow());
    connect(ui->btnOk, &QPushButton::clicked, this, &TarrowForm::okClick);
    connect(ui->btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

TarrowForm::~TarrowForm() = default;

QImage TarrowForm::sample(int index) const
{
    QImage page(MenuGeometry::frameSize(VideoStandard::Ntsc), QImage::Format_RGB32);
    const QImage background = QImageReader(MenuStyle::defaultBackground()).read();
    // An unreadable default background falls back to a plain colour fill.
    if (background.isNull())
        page.fill(QColor(40, 60, 110));
    QPainter painter(&page);
    if (!background.isNull())
        painter.drawImage(page.rect(), background);
    // Four grey thumbnails stand for the videos of the sample.
    for (const QRect &slot : MenuGeometry::slotTable(4, 4, VideoStandard::Ntsc))
        painter.fillRect(slot, QColor(150, 150, 150));
    // Row -1 or an index past the list draws the page without arrows.
    if (index >= 0 && index < m_choices.size()) {
        const QString next = m_choices.at(index);
        painter.drawImage(MenuGeometry::nextArrow(VideoStandard::Ntsc), QImageReader(next).read());
        painter.drawImage(MenuGeometry::previousArrow(VideoStandard::Ntsc),
                          QImageReader(MenuStyle::previousArrowFor(next)).read());
    }
    painter.end();
    return page;
}

void TarrowForm::showPair(int index)
{
    const QImage picture = sample(index);
    ui->DVDMenu->setPixmap(QPixmap::fromImage(
        picture.scaled(ui->DVDMenu->minimumSize(), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

void TarrowForm::okClick()
{
    // An empty list keeps the current pair.
    m_style.chooseArrows(m_choices, ui->ListArrows->currentRow());
    accept();
}
