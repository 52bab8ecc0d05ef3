#pragma once

#include <memory>

#include <QWidget>

class QTreeWidget;
class QTreeWidgetItem;
class Slideshow;
class TlistviewForm;

namespace Ui {
class Ttransitionform;
}

/**
 * @brief "Transition Effects": the effect tree from which the selected
 * pictures get their transition numbers, and the None, Random and Serial
 * commands shared with the menus.
 *
 * Selecting a picture mirrors its number into the tree; the tree change that
 * this causes only previews (the selection-sync flag), every later pick by
 * the user assigns.
 */
class Ttransitionform : public QWidget
{
    Q_OBJECT

public:
    enum class SyncFlag { Idle, Set, Consumed };
    /** Icon index, kept on every tree node. */
    static constexpr int NumberRole = Qt::UserRole + 1;

    Ttransitionform(Slideshow &show, TlistviewForm *list, QWidget *parent = nullptr);
    ~Ttransitionform() override;

    QTreeWidget *tree() const;
    /** The first node in display order carrying @p number, or nullptr. */
    QTreeWidgetItem *findNode(int number) const;
    /** Finds a node by its path of labels below the root ("Expand in", "from top"). */
    QTreeWidgetItem *findPath(const QStringList &labels) const;

    /** Selects the tree node of a picture's transition number without assigning it. */
    void mirrorPicture(int number);
    SyncFlag syncFlag() const { return m_sync; }
    bool previewFlag() const { return m_preview; }
    void setPreviewFlag(bool on) { m_preview = on; }

    /** "&None": number 0 for every selected picture. */
    void noEffect();
    /** "&Random": a number from the shared sequence for each selected picture. */
    void randomEffects();
    /** "&Serial": numbers counting on from the first selected picture's;
     *  false (nothing changed) when none is selected. */
    bool serialEffects();

signals:
    /** Numbers changed: repaint the thumbnails. */
    void effectsChanged();
    /** Play the current picture's transition in the timing panel. */
    void previewRequested();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void buildTree();
    void nodeChanged(QTreeWidgetItem *node);

    std::unique_ptr<Ui::Ttransitionform> ui;
    Slideshow &m_show;
    TlistviewForm *m_list;
    SyncFlag m_sync = SyncFlag::Idle;
    bool m_preview = false;
};
