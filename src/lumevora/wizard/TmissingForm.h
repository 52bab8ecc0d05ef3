#pragma once

#include <memory>

#include <QDialog>
#include <QList>
#include <QPair>

namespace Ui {
class TmissingForm;
}

/** @brief "Remove the files do not exist!": lists the videos that are gone, with their positions. */
class TmissingForm : public QDialog
{
    Q_OBJECT
public:
    /** @p missing: (video file, position) pairs. */
    explicit TmissingForm(const QList<QPair<QString, int>> &missing, QWidget *parent = nullptr);
    ~TmissingForm() override;

private:
    std::unique_ptr<Ui::TmissingForm> ui;
};
