#pragma once

#include <functional>
#include <memory>

#include <QDialog>
#include <QList>

class QRadioButton;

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
    QList<QRadioButton *> kindButtons() const;
    /** Frames per second shown for the MP4 kinds: the current choice, or
     *  what follows from the MPEG kind chosen last while none was made. */
    void showRate();

    std::unique_ptr<Ui::Toption_form> ui;
    ConversionSettings m_settings;
    int m_discKind = 1;        ///< the MPEG kind checked last
    bool m_rateChosen = false; ///< the user picked the MP4 rate in this opening
};
