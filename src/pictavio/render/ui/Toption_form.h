#pragma once

#include <functional>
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

    /** "&Ok": checks the output name and outputCheck (a message and no
     *  accept when either refuses), takes every control and deletes an
     *  existing output file. */
    void accept() override;

    /** A further check of the chosen settings (the show's own files may not
     *  be the output); returns the refusal message, empty to accept. */
    std::function<QString(const ConversionSettings &)> outputCheck;

private:
    void kindChanged();
    void browse();
    int checkedKind() const;

    std::unique_ptr<Ui::Toption_form> ui;
    ConversionSettings m_settings;
};
