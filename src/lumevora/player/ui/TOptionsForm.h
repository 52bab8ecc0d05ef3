#pragma once

#include <memory>

#include <QDialog>

#include "lumevora/player/Config.h"

class Core;
namespace Ui {
class TOptionsForm;
}

/** @brief The player's options: the engine's settings, applied by restarting at the position. */
class TOptionsForm : public QDialog
{
    Q_OBJECT
public:
    explicit TOptionsForm(Core *core, QWidget *parent = nullptr);
    ~TOptionsForm() override;

    /** Loads the engine's current settings into the fields. */
    void load();
    /** The fields as settings. */
    PlayerSettings fields() const;
    /** Where Save writes (tests point it elsewhere). */
    void setIniPath(const QString &path) { m_iniPath = path; }

    void BOKClick();
    void BApplyClick();
    void BSaveClick();

private:
    /** Takes the fields; true when something changed. */
    bool take();

    std::unique_ptr<Ui::TOptionsForm> ui;
    Core *m_core;
    QString m_iniPath;
};
