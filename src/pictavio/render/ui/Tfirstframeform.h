#pragma once

#include <memory>

#include <QDialog>

namespace Ui {
class Tfirstframeform;
}

/**
 * @brief "Set the first frame of the mpeg file": picks the picture shown as
 * the output's very first frame, or none. choice() is the accepted picture.
 */
class Tfirstframeform : public QDialog
{
    Q_OBJECT

public:
    explicit Tfirstframeform(const QString &current, QWidget *parent = nullptr);
    ~Tfirstframeform() override;

    /** The pending choice (empty for none). */
    QString choice() const { return m_choice; }
    void load();
    void clearChoice();

    static QString pictureFilter();

private:
    void showChoice();

    std::unique_ptr<Ui::Tfirstframeform> ui;
    QString m_choice;
};
