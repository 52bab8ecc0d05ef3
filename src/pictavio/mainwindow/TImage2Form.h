#pragma once

#include <functional>
#include <memory>

#include <QElapsedTimer>
#include <QImage>
#include <QTimer>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QSpinBox;
class Slideshow;
class TlistviewForm;
class TTransitionShow;

namespace Ui {
class TImage2Form;
}

/**
 * @brief "Picture": the selected picture's display and its two times, for
 * that picture or all of them, the quick view of its transition and
 * "Synchronize", which spreads the music over the pictures. It keeps no data
 * of its own: the fields edit the slideshow's per-picture lists.
 */
class TImage2Form : public QWidget
{
    Q_OBJECT

public:
    static constexpr int PreviewMilliseconds = 500;

    TImage2Form(Slideshow &show, TlistviewForm *list, QWidget *parent = nullptr);
    ~TImage2Form() override;

    /** Shows picture @p index's times and caption without changing anything. */
    void showPicture(int index);
    /** Sets both fields without treating it as an edit. */
    void setTimes(int transition, int interval);
    /** "Play": the current picture's transition in the display, and then
     *  its pan and zoom, or the clip playing, for its time in the show. */
    void previewCurrent();
    /** "Synchronize". */
    void synchronize();

    QSpinBox *transitionField() const;
    QSpinBox *intervalField() const;
    QCheckBox *applyToAll() const;
    QString captionHolder() const;
    TTransitionShow *display() const;
    QComboBox *panZoomChoice() const;
    /** The clip fields: its start, its end (0: the video's end), its sound's volume. */
    QDoubleSpinBox *clipFrom() const;
    QDoubleSpinBox *clipTo() const;
    QSpinBox *clipVolume() const;
    QSpinBox *musicUnderClip() const;

    /** Seconds each song blends into the next, for "Synchronize". */
    std::function<double()> crossfadeSeconds;

signals:
    /** A time changed: update the totals and the thumbnails. */
    void timesChanged();

protected:
    void closeEvent(QCloseEvent *event) override;
    /** Custom pan and zoom: dragging on the display marks the start (left
     *  button) or the end (right button) rectangle. */
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void timeEdited(bool transitionField, int value);
    /** The pan and zoom fields changed: store them for the current picture. */
    void motionEdited();
    void showMotion(int index);
    /** The clip fields changed: store them and the clip's new length. */
    void clipEdited();
    /** One step of Play's motion. */
    void motionTick();
    void showClip(int index);
    /** Where the current picture lies on the display, and its upright size. */
    std::pair<QRect, QSize> pictureOnDisplay() const;

    std::unique_ptr<Ui::TImage2Form> ui;
    Slideshow &m_show;
    TlistviewForm *m_list;
    QTimer m_refresh;
    QWidget *m_marks = nullptr; ///< draws the custom rectangles over the display
    QPoint m_dragFrom;
    Qt::MouseButton m_dragButton = Qt::NoButton;
    QTimer m_motionTick;
    QElapsedTimer m_motionClock;
    qint64 m_motionMs = 0;
    std::function<QImage(qint64 ms)> m_motionFrame; ///< Play's frame at a time after the transition
    QString m_motionCaption;
};
