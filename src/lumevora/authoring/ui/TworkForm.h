#pragma once

#include <memory>

#include <QDialog>

#include "lumevora/authoring/DvdBuild.h"

namespace Ui {
class TworkForm;
}

/**
 * @brief "Processing..": the steps of one build in plain words, the three
 * bars, and the conversion table and work log in a details pane that starts
 * closed. Thin over DvdBuild, which starts once the window is
 * shown and runs off the GUI thread.
 */
class TworkForm : public QDialog
{
    Q_OBJECT
public:
    explicit TworkForm(DvdBuild::Options options, QWidget *parent = nullptr);
    ~TworkForm() override;

    DvdBuild *session() const { return m_session.get(); }
    /** True when the window closed asking for the burner (success and
     *  "&Burn DVD...", or burn-immediately). */
    bool burnerRequested() const { return m_burner; }
    /** True when the window closed asking to watch the built disc ("&Play the DVD"). */
    bool playRequested() const { return m_play; }
    /** Closes on success straight into the burner ("Burn DVD immediately"). */
    void setBurnImmediately(bool on) { m_burnImmediately = on; }

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void reject() override;

private:
    void Button1Click();
    void Button2Click();
    void fillRows();
    void updateRow(int row);
    void phaseChanged(DvdBuild::Phase phase);
    void sessionFinished(Job::Outcome outcome, const QString &error);
    bool askCancel();
    /** The plain list of steps: what is done, what runs, what waits. */
    void showSteps();
    void showDetails(bool on);

    std::unique_ptr<Ui::TworkForm> ui;
    std::unique_ptr<DvdBuild> m_session;
    bool m_started = false;
    bool m_burner = false;
    bool m_play = false;
    bool m_burnImmediately = false;
    bool m_closeWhenEnded = false;
    DvdBuild::Phase m_phase = DvdBuild::Phase::Idle;
    int m_menuPercent = 0;
    int m_authoringPercent = 0;
    bool m_ended = false;
    bool m_succeeded = false;
};
