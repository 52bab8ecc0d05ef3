#pragma once

#include <memory>

#include <QDialog>

#include "pictavio/render/ConversionSettings.h"

class Slideshow;

namespace Ui {
class TForm5;
}

/**
 * @brief "Ready For Preview": whether the music stops with the last picture.
 * settings() holds the choice after an accepted "&Ok".
 */
class TForm5 : public QDialog
{
    Q_OBJECT

public:
    TForm5(const ConversionSettings &current, const Slideshow &show, QWidget *parent = nullptr);
    ~TForm5() override;

    ConversionSettings settings() const { return m_settings; }
    void accept() override;

private:
    std::unique_ptr<Ui::TForm5> ui;
    ConversionSettings m_settings;
};
