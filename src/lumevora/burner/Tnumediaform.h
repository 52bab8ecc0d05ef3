#pragma once

#include <functional>
#include <memory>

#include <QDialog>

#include "lumevora/burner/BurnEngine.h"

class DiscReadLock;

class QLabel;
namespace Ui {
class Tnumediaform;
}

/**
 * @brief The "Video DVD Burner" window: writes the DVD folder of the last
 * build to a disc, or to an "ISO image file", through BurnEngine.
 *
 * Entry for the main window: Tnumediaform::runModal(this). The engine's work
 * runs off the GUI thread; its events arrive here on the GUI thread.
 */
class Tnumediaform : public QDialog
{
    Q_OBJECT
public:
    explicit Tnumediaform(QWidget *parent = nullptr,
                          const BurnEngine::Options &options = BurnEngine::Options());
    ~Tnumediaform() override;

    /** Opens the burner modally for the DVD folder of the last build. */
    static int runModal(QWidget *parent = nullptr,
                        std::function<void()> saveMainSettings = std::function<void()>());

    /** Saves the main window's settings before each write (default: the settings store is synced). */
    void setSaveMainSettings(std::function<void()> save) { m_saveMainSettings = std::move(save); }
    /** The folder written (default: the data folder's lumevora/dvd); set before showing. */
    void setDvdFolder(const QString &folder) { m_dvdFolder = folder; }

    Ui::Tnumediaform *form() const { return m_ui.get(); }
    BurnEngine &engine() { return *m_engine; }
    QLabel *statusPanel(int number) const; ///< 1..3, left to right
    bool isWriting() const;

    // Handlers of the form's controls and of the engine's events.
    void FormShow();
    void engineInitialized(bool ok);
    void cboDevicesChange();
    void Button1Click();
    void Button2Click();
    bool checkFreeSpace();
    void selectWriter();
    void onWriteStatus(int status, int imageProgress);
    void onWriteError(const Burn::WriteError &error);
    void onFileVerifyStart(int fileCount);
    void onFileVerify(const QString &discPath, const QString &sourcePath, int status, int fileIndex,
                      int fileCount);
    void onFileVerifyComplete(int fileCount, int matchedFiles);

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void reject() override;

private:
    void setWriting(bool writing);
    void refreshStatusPanels();

    std::unique_ptr<Ui::Tnumediaform> m_ui;
    std::unique_ptr<BurnEngine> m_engine;
    /** Held while a write reads the DVD folder, so that no build replaces it meanwhile. */
    std::unique_ptr<DiscReadLock> m_buildLock;
    QLabel *m_panels[3] = {nullptr, nullptr, nullptr};
    std::function<void()> m_saveMainSettings;
    QString m_dvdFolder;
    bool m_opened = false;
    bool m_initialized = false;
    int m_verifiedFiles = -1; ///< files the last write's check compared; -1 without a check
    int m_matchedFiles = 0;
};
