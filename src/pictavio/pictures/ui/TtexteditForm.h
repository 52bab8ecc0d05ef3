#pragma once

#include <memory>

#include <QDialog>
#include <QFont>

#include "pictavio/pictures/CaptionRecord.h"

namespace Ui {
class TtexteditForm;
}

/**
 * @brief "Text Editor": edits one picture's caption record (text, font,
 * shadow offsets and colour, place in the frame). The caller stores record() after exec()
 * returned Accepted.
 */
class TtexteditForm : public QDialog
{
    Q_OBJECT

public:
    static constexpr int MaxTextLength = 100;

    explicit TtexteditForm(QWidget *parent = nullptr);
    ~TtexteditForm() override;

    /** Loads the text form of a record; an unreadable one leaves the editor's
     *  own initial state (empty text, Arial, offsets 0). */
    void setRecord(const QString &record);
    /** The edited record in text form (valid after an accepted "&Ok"). */
    QString record() const { return m_record; }

    /** The refusal shown for a "|" in the text, which would shift the
     *  record's later fields. */
    static QString separatorMessage();

    void accept() override;

private:
    void chooseFont();
    void chooseTextColor();
    void chooseShadowColor();

    std::unique_ptr<Ui::TtexteditForm> ui;
    global_font m_font;
    QFont m_qfont;
    QString m_record;
};
