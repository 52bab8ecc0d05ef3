/*
 * Shows a fixed picture of the output folder holding VIDEO_TS and its files, drawn once when the
 * dialog is built. chart paints a 460 by 230 image: the output folder at the top, a connector down
 * to VIDEO_TS, and a column of file icons, each joined to it by an elbow line.
 */
#include "lumevora/wizard/TdemoForm.h"

#include <QPainter>

#include "ui_TdemoForm.h"

TdemoForm::TdemoForm(const QString &outputFolder, QWidget *parent)
    : QDialog(parent), ui(std::make_unique<Ui::TdemoForm>())
{
    ui->setupUi(this);
    ui->Image1->setPixmap(QPixmap::fromImage(chart(outputFolder)));
    // The size is fixed after the pixmap is set, so the size hint already includes the chart.
    setFixedSize(sizeHint());
    connect(ui->btnOk, &QPushButton::clicked, this, &QDialog::accept);
}

TdemoForm::~TdemoForm() = default;

QImage TdemoForm::chart(const QString &outputFolder)
{
    QImage image(460, 230, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // A folder icon is a 26 by 18 body with an 11 by 5 tab on top; the name starts 34 pixels to
    // the right of the icon.
    auto folder = [&](int x, int y, const QString &name) {
        p.setBrush(QColor(250, 214, 110));
        p.setPen(QColor(160, 120, 20));
        p.drawRect(x, y + 4, 26, 18);
        p.drawRect(x, y, 11, 5);
        p.setPen(Qt::black);
        p.drawText(x + 34, y + 17, name);
    };
    auto file = [&](int x, int y, const QString &name) {
        p.setBrush(Qt::white);
        p.setPen(Qt::darkGray);
        p.drawRect(x, y, 16, 20);
        p.setPen(Qt::black);
        p.drawText(x + 24, y + 15, name);
    };
    folder(12, 12, outputFolder);
    p.setPen(Qt::gray);
    p.drawLine(24, 36, 24, 64);
    p.drawLine(24, 64, 44, 64);
    folder(48, 52, QStringLiteral("VIDEO_TS"));
    const char *files[] = {"VIDEO_TS.IFO", "VIDEO_TS.VOB", "VTS_01_0.IFO", "VTS_01_1.VOB", "..."};
    // The rows start at y 86 and step by 27: 86, 113, 140, 167 and 194; the last icon ends at 214,
    // inside the height of 230.
    int y = 86;
    for (const char *name : files) {
        p.setPen(Qt::gray);
        // Each elbow runs from 8 above the row to 10 below it and then right to x 78, 4 pixels
        // short of the icon at 82.
        p.drawLine(60, y - 8, 60, y + 10);
        p.drawLine(60, y + 10, 78, y + 10);
        file(82, y, QString::fromLatin1(name));
        y += 27;
    }
    // The painter must end before the image is returned, because it is still painting on that
    // image.
    p.end();
    return image;
}
