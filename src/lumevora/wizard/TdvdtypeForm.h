#pragma once

#include <memory>

#include <QDialog>

#include "lumevora/authoring/DiscPlan.h"

namespace Ui {
class TdvdtypeForm;
}

/** @brief "DVD Type": the disc's standard (helped by the country list),
 *  aspect, the video conversion's quality, the disc size (DVD-5 or DVD-9)
 *  the chapter interval and whether subtitles show when a title starts. */
class TdvdtypeForm : public QDialog
{
    Q_OBJECT
public:
    TdvdtypeForm(const QString &standard, int aspectCode,
                 DiscPlan::QualityChoice quality = DiscPlan::QualityChoice::Automatic,
                 QWidget *parent = nullptr);
    ~TdvdtypeForm() override;

    QString standard() const;
    QString aspectText() const;
    int aspectCode() const;
    /** 5 (DVD-5) or 9 (DVD-9). */
    int discSize() const;
    void setDiscSize(int size);
    /** Minutes between chapters; 0 for none. */
    int chapterMinutes() const;
    void setChapterMinutes(int minutes);
    /** Whether a title starts with its first subtitles shown. */
    bool showSubtitles() const;
    void setShowSubtitles(bool show);
    DiscPlan::QualityChoice quality() const;
    /** Chooses @p country in the country box as a person would; false when the box has no such entry. */
    bool chooseCountry(const QString &country);

private:
    std::unique_ptr<Ui::TdvdtypeForm> ui;
};
