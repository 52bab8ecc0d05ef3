/*
 * Dialog for the optional first-frame picture. m_choice holds the pending path, starting from the
 * one passed in. Button1 replaces it with a picked file and Button2 empties it. Each change goes
 * through showChoice(), which redraws the preview so the view always matches m_choice; choice()
 * returns that path.
 */
#include "pictavio/render/ui/Tfirstframeform.h"

#include "common/imaging/ImageFile.h"
#include "common/platform/DialogService.h"
#include "ui_Tfirstframeform.h"

Tfirstframeform::Tfirstframeform(const QString &current, QWidget *parent)
    : QDialog(parent), ui(std::make_unique<Ui::Tfirstframeform>()), m_choice(current)
{
    ui->setupUi(this);
    connect(ui->Button1, &QPushButton::clicked, this, &Tfirstframeform::load);
    connect(ui->Button2, &QPushButton::clicked, this, &Tfirstframeform::clearChoice);
    showChoice();
}

Tfirstframeform::~Tfirstframeform() = default;

QString Tfirstframeform::pictureFilter()
{
    // Offers each pattern in both lower and upper case, so matching does not depend on letter
    // case.
    return QStringLiteral("Image Files(*.jpg,*.jpeg,*.gif,*.bmp,*.pcx,*.png,*.tiff,*.webp,*.heic) "
                          "(*.jpg *.jpeg *.gif *.bmp *.pcx *.png *.tif *.tiff *.webp *.heic *.heif "
                          "*.JPG *.JPEG *.GIF *.BMP *.PCX *.PNG *.TIF *.TIFF *.WEBP *.HEIC *.HEIF)");
}

void Tfirstframeform::load()
{
    const QStringList files = dialogs().openFiles(QString(), pictureFilter(), false);
    // An empty list, as on cancel, leaves the previous choice and preview untouched.
    if (files.isEmpty())
        return;
    m_choice = files.first();
    showChoice();
}

void Tfirstframeform::clearChoice()
{
    m_choice.clear();
    showChoice();
}

void Tfirstframeform::showChoice()
{
    ui->ImageEnView1->clear();
    if (m_choice.isEmpty())
        return;
    // The loader the conversion uses: upright, and every kind it reads.
    const QImage image = ImageFile::load(m_choice);
    // A file that loads to a null image leaves the view empty, but the path stays chosen. Scaling
    // keeps the aspect ratio within the view's minimum size.
    if (!image.isNull())
        ui->ImageEnView1->setPixmap(QPixmap::fromImage(
            image.scaled(ui->ImageEnView1->minimumSize(), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}
