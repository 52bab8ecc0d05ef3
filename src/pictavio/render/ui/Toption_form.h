#pragma once

#include <memory>

#include <QDialog>

#include "pictavio/render/ConversionSettings.h"

namespace Ui {
class Toption_form;
}

/**
 * @brief "Ready For Conversion": the output kind, file and encoder choices of
 * one conversion. A fresh dialog per opening; settings() holds the accepted
 * values after exec() returned Accepted.
 */
class Toption_form : public QDialog
{
    Q_OBJECT

public:
    explicit Toption_form(const ConversionSettings &current, QWidget *parent = nullptr);
    ~Toption_form() override;

    ConversionSettings settings() const { return m_settings; }

    /** "&Ok": checks the output name (a message and no accept when it is
     *  refused), takes every control and deletes an existing output file. */
    void accept() override;

private:
    void kindChanged();
    void browse();
    int checkedKind() const;

    std::unique_ptr<Ui::Toption_form> ui;
    ConversionSettings m_settings;
};
