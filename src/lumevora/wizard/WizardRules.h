#pragma once

#include <QString>

/** @brief Which of the main window's bottom buttons show, and the caption of "<< Previous". */
struct WizardButtons
{
    bool newShown = true;
    bool openShown = true;
    bool saveShown = true;
    bool typeShown = true;
    bool previousShown = false;
    bool nextShown = true;
    bool buildShown = false;
    bool finishShown = false;
    QString previousCaption = QStringLiteral("<< Previous");

    bool operator==(const WizardButtons &) const = default;
};

/**
 * @brief The four wizard pages of the main window and how each move sets
 * the buttons. Only the wizard buttons change the page; the rules depend on
 * the page that was left.
 */
namespace WizardRules {

constexpr int PageCount = 4;

/** "You have to add at least one video file." */
QString emptyListMessage();

/** The buttons at start (page 0). */
WizardButtons initial();
/** After "Next >>" (or "Build") from @p leftPage. */
WizardButtons afterNext(int leftPage, WizardButtons buttons);
/** After "<< Previous" from @p leftPage. */
WizardButtons afterPrevious(int leftPage, WizardButtons buttons);
/** After "Finish" (back to page 0). */
WizardButtons afterFinish(WizardButtons buttons);

inline int nextPage(int page)
{
    return page + 1 < PageCount ? page + 1 : PageCount - 1;
}
inline int previousPage(int page)
{
    return page > 0 ? page - 1 : 0;
}

} // namespace WizardRules
