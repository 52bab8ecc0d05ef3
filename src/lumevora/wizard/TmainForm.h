#pragma once

#include <functional>
#include <memory>

#include <QHash>
#include <QIcon>
#include <QMainWindow>

#include "lumevora/authoring/DiscPlan.h"
#include "lumevora/menus/MenuStyle.h"
#include "lumevora/project/DvdProject.h"
#include "lumevora/wizard/WizardRules.h"

class QAction;
class QDialog;
class QLabel;
class QProgressBar;
class QTimer;
class TfrmOption;
class VideoAdder;
class SettingsStore;

namespace Ui {
class TmainForm;
}

/**
 * @brief "Lumevora": the main window and its four wizard pages. Holds the
 * DVD project and the menu style for the program run; the work is done by
 * the core (DvdProject, MenuPages, DvdBuild) and the dialogs.
 *
 * Modal dialogs run through runDialog (tests answer them); messages go
 * through dialogs(). The player and the burner are reached through
 * playVideo, playDisc and openBurner.
 */
class TmainForm : public QMainWindow
{
    Q_OBJECT
public:
    explicit TmainForm(QWidget *parent = nullptr);
    ~TmainForm() override;

    /** Shows a modal dialog and returns its result. */
    std::function<int(QDialog &)> runDialog;
    /** Hands a video to the player (default: mplayer in its own window). */
    std::function<void(const QString &videoFile)> playVideo;
    /** Plays the built disc from its menu (default: the player window). */
    std::function<void(const QString &discFolder)> playDisc;
    /** Opens the burner window (default: a notice that it is not part of this build). */
    std::function<void()> openBurner;

    DvdProject &project() { return m_project; }
    const MenuStyle &menuStyle() const { return m_style; }
    int page() const { return m_page; }
    WizardButtons buttons() const { return m_buttons; }
    /** data folder + "lumevora/dvd". */
    QString dvdFolder() const { return m_dvdFolder; }
    bool built() const { return m_built; }
    /** True while the project has changes that are not saved. */
    bool isModified() const { return m_modified; }
    /** Errors of the start-up steps (empty when all went well). */
    QString startupError() const { return m_startupError; }

    /** Opens a project file as "Open" does after its dialog. */
    bool openProjectFile(const QString &file);
    /** Adds videos as "      Add      " does after its dialog; returns at once. */
    void addVideoFiles(const QStringList &files);
    /** True while chosen videos are still being probed. */
    bool isAdding() const;
    /** Asks "Save changes to NAME?" while the project has unsaved changes:
     *  true when the work may go (saved or discarded), false on Cancel or a
     *  save that did not happen. */
    bool maybeSave();
    /** Rebuilds the menu preview when the style or list changed. */
    void regeneratePreview();
    /** Writes "VideoOutputMode", "AspectRate" and "RunnedDVDBurner". */
    void SaveSettings();
    void Refresh();

signals:
    /** The videos of one "Add" have all been probed. */
    void addFinished();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    // Commands, named after their controls.
    void btnNewClick();
    void btnOpenClick();
    void btnSaveClick();
    void btnDvdTypeClick();
    void btnHelpClick();
    void btnAboutClick();
    void btnAddClick();
    void btnRemoveClick();
    void btnMoveClick(int direction);
    void btnPlayClick();
    void ImageEnMView2DblClick();
    void btnThumbnailClick();
    void btnLayoutClick();
    void btnBackgroundClick();
    void btnTextClick();
    void btnArrowClick();
    void labelDemoClick();
    void btnNextClick();
    void btnPreviousClick();
    void btnFinishClick();
    void btnBuildClick();
    void RadioBurnClick();
    void PageControl1Changing(int index);

    void startup();
    /** The Save dialog and the write; true when the project was saved. */
    bool saveProjectFile();
    void readSettings();
    void setPage(int page);
    void applyButtons(const WizardButtons &buttons);
    bool removeMissingFiles();
    void updateGauge();
    /** True when @p video goes on the disc as it is (probed once per disc kind). */
    /** How @p video fills the disc of the project's kind (probed once per kind and file). */
    DiscPlan::Title discLoad(const QString &video);
    void rebuildList();
    void appendItem(const DvdVideoEntry &entry);
    QIcon thumbnailIcon(const QString &file, bool reload = false);
    int viewSelection() const;
    void selectRow(int row);
    /** Shows the title of entry @p row in the title field (none: empty, disabled). */
    void showTitleOf(int row);
    /** Takes the title field's text as the title of the entry it shows. */
    void titleEdited();
    void styleFromProject();
    void projectFromStyle();
    void listChanged();

    std::unique_ptr<Ui::TmainForm> ui;
    std::unique_ptr<SettingsStore> m_settings;
    DvdProject m_project;
    MenuStyle m_style;
    WizardButtons m_buttons;
    int m_page = 0;
    bool m_pageChange = false;
    QString m_dataFolder;
    QString m_dvdFolder;
    QString m_burnerUsed = QStringLiteral("N");
    int m_discSize = 5;                           ///< 5 (DVD-5) or 9 (DVD-9)
    int m_chapterMinutes = 5;                     ///< 0: one chapter per title
    QHash<QString, DiscPlan::Title> m_videoLoads; ///< discLoad() answers, by disc kind and file
    QString m_destination;
    QString m_startupError;
    bool m_built = false;
    bool m_conversionNeeded = false;
    bool m_firstShow = true;
    bool m_modified = false;
    QString m_projectFile; ///< the file last opened or saved
    int m_titleRow = -1;   ///< the entry whose title the title field shows
    QLabel *m_panels[4] = {};
    QProgressBar *m_addBar = nullptr;
    QAction *m_buildAction = nullptr;
    QAction *m_launchAction = nullptr;
    QTimer *m_burnerTimer = nullptr;
    std::unique_ptr<VideoAdder> m_adder;
    std::unique_ptr<TfrmOption> m_picker;
    QHash<QString, QIcon> m_icons;
};
