/*
 * Pure functions that take the current button state and return the next one for each wizard move.
 * The caller must pass the page being left; page numbers outside the handled cases return the
 * state unchanged.
 */
#include "lumevora/wizard/WizardRules.h"

namespace WizardRules {

QString emptyListMessage()
{
    return QStringLiteral("You have to add at least one video file.");
}

WizardButtons initial()
{
    return WizardButtons();
}

WizardButtons afterNext(int leftPage, WizardButtons b)
{
    switch (leftPage) {
    case 0:
        // Leaving page 0 hides the project buttons and gives Previous its &P shortcut.
        b.newShown = b.saveShown = b.openShown = b.typeShown = false;
        b.previousCaption = QStringLiteral("<< &Previous");
        b.previousShown = true;
        b.nextShown = true;
        b.finishShown = b.buildShown = false;
        break;
    case 1:
        b.previousShown = true;
        b.nextShown = false;
        b.finishShown = false;
        b.buildShown = true;
        break;
    case 2:
        b.previousShown = true;
        b.nextShown = false;
        b.finishShown = true;
        b.buildShown = false;
        break;
    default:
        break;
    }
    return b;
}

WizardButtons afterPrevious(int leftPage, WizardButtons b)
{
    switch (leftPage) {
    case 1:
        b.newShown = b.saveShown = b.openShown = b.typeShown = b.nextShown = true;
        b.previousShown = false;
        // Back on page 0 the caption is emptied, not reset to its default.
        b.previousCaption.clear();
        b.finishShown = b.buildShown = false;
        break;
    case 2:
        b.newShown = b.saveShown = b.openShown = b.typeShown = false;
        b.previousShown = b.nextShown = true;
        b.finishShown = b.buildShown = false;
        break;
    // Leaving page 3 shows Build again; typeShown is left as it was.
    case 3:
        b.newShown = b.saveShown = b.openShown = false;
        b.previousShown = true;
        b.nextShown = b.finishShown = false;
        b.buildShown = true;
        break;
    default:
        break;
    }
    return b;
}

WizardButtons afterFinish(WizardButtons b)
{
    // The Previous caption is left as it was here.
    b.newShown = b.nextShown = b.saveShown = b.openShown = b.typeShown = true;
    b.previousShown = b.finishShown = b.buildShown = false;
    return b;
}

} // namespace WizardRules
