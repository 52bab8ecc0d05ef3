#pragma once

#include <memory>

#include <QDialog>

#include "lumevora/menus/MenuStyle.h"

namespace Ui {
class TbackgroundForm;
}

/** @brief "Background Setting": the menu's background picture and its music. */
class TbackgroundForm : public QDialog
{
    Q_OBJECT
public:
    explicit TbackgroundForm(const MenuStyle &style, QWidget *parent = nullptr);
    ~TbackgroundForm() override;

    MenuStyle style() const { return m_style; }

private:
    void okClick();

    std::unique_ptr<Ui::TbackgroundForm> ui;
    MenuStyle m_style;
};
