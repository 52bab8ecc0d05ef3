/*
 * Warning dialog that shows the display's bits per pixel and opens the local help page on the
 * colour depth topic through the desktop's URL handler.
 */
#include "pictavio/render/ui/TcolordepthForm.h"

#include <QDesktopServices>
#include <QUrl>

#include "common/platform/AppFolders.h"
#include "ui_TcolordepthForm.h"

TcolordepthForm::TcolordepthForm(int depth, QWidget *parent)
    : QDialog(parent), ui(std::make_unique<Ui::TcolordepthForm>())
{
    ui->setupUi(this);
    ui->Label2->setText(QString::number(depth));
    connect(ui->Button1, &QPushButton::clicked, this, [] { QDesktopServices::openUrl(QUrl(helpAddress())); });
}

TcolordepthForm::~TcolordepthForm() = default;

// Builds a file URL to help/index.html under the application's resource path, with the
// "colordepth" fragment appended.
QString TcolordepthForm::helpAddress()
{
    QUrl url = QUrl::fromLocalFile(AppFolders::resourcePath(QStringLiteral("help/index.html")));
    url.setFragment(QStringLiteral("colordepth"));
    return url.toString();
}
