#pragma once

#include <memory>

#include <QDialog>
#include <QImage>

#include "lumevora/authoring/ui/SliderScale.h"
#include "lumevora/authoring/VideoFrames.h"

namespace Ui {
class TfrmOption;
}

/**
 * @brief "Set the video thumbnail display on DVD menu": picks a frame of the
 * video (slider) or a picture file and writes it to the entry's thumbnail
 * file. The main window keeps one for the program run and reloads the
 * entry's picture after OK.
 */
class TfrmOption : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmOption(QWidget *parent = nullptr);
    ~TfrmOption() override;

    /** Opens @p videoFile and prepares the window for it; false when the
     *  video cannot be opened (the window is then not shown). */
    bool setVideo(const QString &videoFile, const QString &thumbnailFile);

    const SliderScale &scale() const { return m_scale; }
    QImage currentFrame() const { return m_frame; }
    /** Shows the frame at slider position @p position. */
    void showFrameAt(int position);
    /** Puts @p file into the picture tab (what ".." does after its dialog). */
    void choosePicture(const QString &file);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void Button1Click();
    void updateButton();

    std::unique_ptr<Ui::TfrmOption> ui;
    VideoFrames m_video;
    SliderScale m_scale;
    QImage m_frame;
    QImage m_picture;
    QString m_pictureFile;
    QString m_thumbnail;
};
