/*
 * Runs the thumbnail dialog. setVideo() opens the video and derives the slider scale; showEvent()
 * then clears both tabs and shows the first frame. Each slider move decodes and shows the frame at
 * the matching time. OK writes either the last shown frame or the chosen picture to the thumbnail
 * file as a 24-bit BMP. setVideo() must run before the dialog is shown, because showEvent() reads
 * the scale it sets.
 */
#include "lumevora/authoring/ui/TfrmOption.h"

#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <QPushButton>
#include <QSaveFile>

#include "common/platform/DialogService.h"
#include "ui_TfrmOption.h"

TfrmOption::TfrmOption(QWidget *parent) : QDialog(parent), ui(std::make_unique<Ui::TfrmOption>())
{
    ui->setupUi(this);
    connect(ui->trcPreview, &QSlider::valueChanged, this, &TfrmOption::showFrameAt);
    connect(ui->PageControl1, &QTabWidget::currentChanged, this, &TfrmOption::updateButton);
    connect(ui->Button1, &QPushButton::clicked, this, &TfrmOption::Button1Click);
    connect(ui->Button2, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->btnBrowse, &QPushButton::clicked, this, [this] {
        const QStringList files = dialogs().openFiles(
            QString(), QStringLiteral("Pictures (*.bmp *.jpg *.jpeg *.png *.gif *.tif *.tiff *.pcx)"), false);
        if (!files.isEmpty())
            choosePicture(files.first());
    });
}

TfrmOption::~TfrmOption() = default;

bool TfrmOption::setVideo(const QString &videoFile, const QString &thumbnailFile)
{
    m_thumbnail = thumbnailFile;
    if (!m_video.open(videoFile))
        return false;
    m_scale = SliderScale::forVideo(m_video.durationUs(), m_video.formatName() == QLatin1String("image2"),
                                    ui->trcPreview->width() > 12 ? ui->trcPreview->width() : 347);
    return true;
}

void TfrmOption::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    ui->Edit1->clear();
    ui->ImageEnView1->clear();
    m_picture = QImage();
    m_frame = QImage();
    QPixmap black(ui->imgPreview->size());
    black.fill(Qt::black);
    ui->imgPreview->setPixmap(black);

    // Blocks the slider's signals so that setting its range and value does not call showFrameAt()
    // on every change; the first frame is shown once below.
    QSignalBlocker block(ui->trcPreview);
    ui->trcPreview->setRange(0, m_scale.maximum);
    ui->trcPreview->setEnabled(m_scale.hasThumb);
    ui->trcPreview->setTickInterval(m_scale.tickInterval);
    ui->trcPreview->setSingleStep(m_scale.lineStep);
    ui->trcPreview->setPageStep(m_scale.pageStep);
    ui->trcPreview->setValue(0);
    updateButton();
    showFrameAt(0);
}

void TfrmOption::showFrameAt(int position)
{
    if (!m_video.hasVideo())
        return;
    const QImage frame = m_video.frameAt(m_scale.timeAt(position, m_video.durationUs()));
    // A frame that fails to decode leaves the previous preview and m_frame in place.
    if (frame.isNull())
        return;
    m_frame = frame;
    // As large as fits, proportions kept, centred on black.
    QPixmap canvas(ui->imgPreview->size());
    canvas.fill(Qt::black);
    const QImage fitted = frame.scaled(canvas.size(), Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QPainter painter(&canvas);
    painter.drawImage((canvas.width() - fitted.width()) / 2, (canvas.height() - fitted.height()) / 2, fitted);
    painter.end();
    ui->imgPreview->setPixmap(canvas);
}

void TfrmOption::choosePicture(const QString &file)
{
    ui->Edit1->setText(file);
    m_pictureFile = file;
    QImageReader reader(file);
    // m_picture stays null when the file cannot be read; OK then tries to read the file again.
    m_picture = reader.read();
    if (!m_picture.isNull())
        ui->ImageEnView1->setPixmap(QPixmap::fromImage(
            m_picture.scaled(ui->ImageEnView1->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

void TfrmOption::updateButton()
{
    ui->Button1->setText(ui->PageControl1->currentIndex() == 0
                             ? QStringLiteral("&Set the video frame as the thumbnail")
                             : QStringLiteral("&Set the picture above as the thumbnail"));
}

namespace {

// Written whole or not at all: a half-written thumbnail would spoil the menu.
bool saveBitmap(const QImage &image, const QString &file)
{
    if (image.isNull() || file.isEmpty())
        return false;
    // QSaveFile writes to a temporary file and replaces the target only on commit().
    QSaveFile out(file);
    // Converting to RGB888 drops any alpha channel, so the BMP is always written as 24-bit colour.
    return out.open(QIODevice::WriteOnly) && image.convertToFormat(QImage::Format_RGB888).save(&out, "BMP") &&
           out.commit();
}

} // namespace

void TfrmOption::Button1Click()
{
    if (ui->PageControl1->currentIndex() == 0) {
        // m_frame is null when no frame was decoded, as for a picture sequence or an undecodable
        // video, so saving fails and the dialog stays open.
        if (!saveBitmap(m_frame, m_thumbnail)) {
            dialogs().message(QStringLiteral("Thumbnail creation failed!"));
            return;
        }
    } else {
        if (ui->Edit1->text().trimmed().isEmpty()) {
            dialogs().message(QStringLiteral("Illegal file name!"));
            return;
        }
        const QString file = ui->Edit1->text().trimmed();
        // The field may have been edited by hand after browsing, so a different name, or a picture
        // that was never read, is read again here.
        if (m_picture.isNull() || file != m_pictureFile)
            m_picture = QImageReader(file).read();
        if (!saveBitmap(m_picture, m_thumbnail))
            dialogs().message(QStringLiteral("Thumbnail creation failed!"));
    }
    accept();
}
