#pragma once

#include <functional>
#include <memory>

#include <QMainWindow>
#include <QTimer>

#include "pictavio/project/PictavioSettings.h"
#include "pictavio/project/Slideshow.h"
#include "pictavio/project/Totals.h"
#include "pictavio/render/ConversionJob.h"
#include "pictavio/render/SlideshowJob.h"
#include "pictavio/render/ConversionSettings.h"

class AudioPlayer;
class QDialog;
class QLabel;
class QMenu;
class QProgressBar;
class QTabWidget;
class QTreeWidget;
class TImage2Form;
class TlistviewForm;
class TprocessForm;
class Ttransitionform;

namespace Ui {
class TForm1;
}

/**
 * @brief Pictavio's main window: owns the slideshow project and runs every
 * command on it (pictures, music, project files, conversion, preview).
 *
 * The picture list, the timing panel and the transition window are docked
 * into the Image tab. Modal dialogs are made for one opening and shown
 * through runDialog, which tests may replace.
 */
class TForm1 : public QMainWindow
{
    Q_OBJECT

public:
    explicit TForm1(QWidget *parent = nullptr);
    ~TForm1() override;

    Slideshow &slideshow() { return m_show; }
    ConversionSettings &conversionSettings() { return m_conversion; }
    const PictavioSettings &storedSettings() const { return m_stored; }
    TlistviewForm *listForm() const { return m_list; }
    TImage2Form *timingPanel() const { return m_panel; }
    Ttransitionform *transitionForm() const { return m_effects; }
    TprocessForm *processForm() const { return m_process; }
    QTreeWidget *audioList() const;
    QTabWidget *pages() const;
    QMenu *contextMenu() const { return m_popup; }
    QString statusText() const;
    const Totals &totals() const { return m_totals; }
    bool converting() const { return m_job != nullptr; }
    bool largePictureCheck() const { return m_largePictureCheck; }
    void setLargePictureCheck(bool on) { m_largePictureCheck = on; }

    /** Shows a modal dialog and returns its result; tests replace it to
     *  answer the dialogs themselves. */
    std::function<int(QDialog &)> runDialog;
    /** Starts another program without waiting for it; tests replace it. */
    std::function<void(const QString &program, const QStringList &arguments)> startProgram;

    // ---- commands ------------------------------------------------------
    void newProject();
    void openProject();
    /** Loads @p file; a damaged one leaves the project as it was. */
    bool openProjectFile(const QString &file);
    void saveProject();
    /** Asks "Save changes to NAME?" while the project has unsaved changes:
     *  true when the work may go (saved or discarded), false on Cancel or a
     *  save that did not happen. */
    bool maybeSave();
    void addItems();
    void addPictureFiles(const QStringList &files);
    void addAudioFiles(const QStringList &files);
    void removeItems();
    void clearItems();
    void selectAllItems();
    void unselectAllItems();
    void refreshPictures();
    void noSound();
    void playSelectedTrack();
    void stopTrack();
    void convert();
    /** Starts one conversion with @p settings (the dialog already accepted);
     *  @p then gets the result when it has ended and the window has said so. */
    void startConversion(const ConversionSettings &settings,
                         std::function<void(const ConversionJob::Result &)> then = {});
    void stopConversion();
    /** The progress window's Cancel: the run ends as stopped, its partial
     *  output goes and an earlier file of that name stays. */
    void cancelConversion();
    void preview();
    void firstFrame();
    /** Hands the show to Lumevora: renders it first when it changed since
     *  the last finished conversion, then starts Lumevora with the MPEG. */
    void authoring();
    /** The file of the last finished conversion while the show is unchanged
     *  since; empty otherwise. */
    QString renderedShow() const;
    void helpContent();
    void about();
    /** Applies a language file (the program folder's "English.ini" by default). */
    void applyLanguage(const QString &file = QString());
    void editCaption(int index);

    /** `UpdateTotals`: both running times, the bars and the first-frame glyph. */
    void updateTotals();

    static QString projectFilter();
    static QString pictureFilter();
    static QString audioFilter();
    static QString noSoundPath();

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void connectCommands();
    void buildContextMenu();
    void buildStatusBar();
    void rebuildAudioList();
    void picturesChanged();
    void pictureSelected(int index);
    void setPictureCommandsEnabled(bool on);
    void setConversionRunning(bool on);
    void updateTitle();
    /** Convert's dialog and run; true when a conversion finished. */
    /** Convert's dialog and run; @p then learns whether a file was completed. */
    void convertShow(std::function<void(bool completed)> then);
    ConversionJob::Result endConversion(SlideshowJob *job, const ConversionSettings &settings);
    void handOverShow();
    /** The Save dialog and the write; true when the project was saved. */
    bool saveProjectFile();
    void largePictureCheckFor(int count);
    void checkColorDepth();
    bool imageTab() const;
    int exec(QDialog &dialog);

    std::unique_ptr<Ui::TForm1> ui;
    Slideshow m_show;
    ConversionSettings m_conversion;
    PictavioSettings m_stored;
    Totals m_totals;
    bool m_largePictureCheck = false;
    TlistviewForm *m_list = nullptr;
    TImage2Form *m_panel = nullptr;
    Ttransitionform *m_effects = nullptr;
    TprocessForm *m_process = nullptr;
    QMenu *m_popup = nullptr;
    QLabel *m_statusText = nullptr;
    QProgressBar *m_statusProgress = nullptr;
    AudioPlayer *m_player = nullptr;
    SlideshowJob *m_job = nullptr;
    bool m_closeAfterConversion = false;
    QString m_renderedFile;    ///< output of the last finished conversion
    QByteArray m_renderedShow; ///< the show as it was rendered into m_renderedFile
    QTimer m_colorDepthTimer;
    bool m_colorDepthChecked = false;
};
