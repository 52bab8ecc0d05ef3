/*
 * Builds the transition-effect tree and turns a change of its current node into effect numbers on
 * the pictures selected in the list. Each node keeps its icon index under NumberRole, and findNode
 * and nodeChanged tell nodes apart by it. mirrorPicture raises the sync flag before it moves the
 * selection. The change signal that follows is then taken as a mirror and assigns nothing, while
 * any later change assigns. The None, Random and Serial commands pass the selection to the
 * slideshow edits and announce the new numbers.
 */
#include "pictavio/mainwindow/Ttransitionform.h"

#include <QCloseEvent>
#include <QPixmap>
#include <QTreeWidgetItemIterator>

#include "common/platform/DialogService.h"
#include "pictavio/mainwindow/EffectTree.h"
#include "pictavio/pictures/ui/TlistviewForm.h"
#include "pictavio/project/Slideshow.h"
#include "pictavio/project/SlideshowEdits.h"
#include "pictavio/transitions/TransitionIcons.h"
#include "ui_Ttransitionform.h"

Ttransitionform::Ttransitionform(Slideshow &show, TlistviewForm *list, QWidget *parent)
    : QWidget(parent), ui(std::make_unique<Ui::Ttransitionform>()), m_show(show), m_list(list)
{
    ui->setupUi(this);
    buildTree();
    // The previous item is dropped. Every change of the current node, whether the user's or
    // mirrorPicture's, goes through nodeChanged.
    connect(ui->TreeView1, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem *current, QTreeWidgetItem *) { nodeChanged(current); });
}

Ttransitionform::~Ttransitionform() = default;

QTreeWidget *Ttransitionform::tree() const
{
    return ui->TreeView1;
}

void Ttransitionform::buildTree()
{
    const QList<QImage> icons = transitionIcons();
    auto iconOf = [&icons](int index) {
        // An index outside the icon list gets an empty icon instead of failing.
        return index >= 0 && index < icons.size() ? QIcon(QPixmap::fromImage(icons.at(index))) : QIcon();
    };
    auto makeNode = [&](QTreeWidgetItem *parent, const char *label, int number) {
        auto *item = new QTreeWidgetItem(parent, QStringList{QString::fromUtf8(label)}); // owned by the tree
        item->setData(0, NumberRole, number);
        item->setIcon(0, iconOf(number));
        return item;
    };
    QTreeWidget *tree = ui->TreeView1;
    auto *root = new QTreeWidgetItem(tree, QStringList{QStringLiteral("Effects")}); // owned by the tree
    // The root carries the folder number, so nodeChanged ignores a pick of it, and findNode for
    // that number returns the root.
    root->setData(0, NumberRole, TransitionIconFolder);
    root->setIcon(0, iconOf(TransitionIconFolder));
    for (const EffectTree::Node &node : EffectTree::nodes()) {
        QTreeWidgetItem *item = makeNode(root, node.label, node.number);
        for (const EffectTree::Leaf &leaf : node.children)
            makeNode(item, leaf.label, leaf.number);
    }
    tree->expandAll();
}

QTreeWidgetItem *Ttransitionform::findNode(int number) const
{
    // Walks the tree in display order, root first, so a number carried by two nodes resolves to
    // the upper one.
    for (QTreeWidgetItemIterator it(ui->TreeView1); *it; ++it)
        if ((*it)->data(0, NumberRole).toInt() == number)
            return *it;
    return nullptr;
}

QTreeWidgetItem *Ttransitionform::findPath(const QStringList &labels) const
{
    QTreeWidgetItem *node = ui->TreeView1->topLevelItem(0);
    for (const QString &label : labels) {
        QTreeWidgetItem *next = nullptr;
        // Once a label is not found, node stays null and the remaining labels are skipped. An
        // empty label list returns the root.
        for (int i = 0; node && i < node->childCount() && !next; ++i)
            if (node->child(i)->text(0) == label)
                next = node->child(i);
        node = next;
    }
    return node;
}

void Ttransitionform::mirrorPicture(int number)
{
    // Set before setCurrentItem, because the currentItemChanged it causes reaches nodeChanged
    // during that call and must see the flag.
    m_sync = SyncFlag::Set;
    QTreeWidgetItem *node = findNode(number);
    if (!node) {
        // With no node to select there is no change signal to consume the flag, so it is consumed
        // here.
        m_sync = SyncFlag::Consumed;
        return;
    }
    ui->TreeView1->setCurrentItem(node);
    ui->TreeView1->scrollToItem(node);
}

void Ttransitionform::nodeChanged(QTreeWidgetItem *node)
{
    if (!node || m_show.pictures.isEmpty())
        return;
    const int number = node->data(0, NumberRole).toInt();
    bool assign = true;
    if (m_sync == SyncFlag::Set) {
        // The change comes from mirroring a picture selection.
        m_sync = SyncFlag::Consumed;
        // Mirroring onto the root neither assigns nor previews.
        if (number == TransitionIconFolder)
            return;
        assign = false;
    }
    if (assign) {
        if (number == TransitionIconFolder)
            return;
        m_show.modified = true;
        // Serial and Random put their own sequence in place of the picked number, and those
        // methods also emit effectsChanged themselves.
        if (number == TransitionIconSerial)
            serialEffects();
        else if (number == TransitionIconRandom)
            randomEffects();
        else
            for (int i : m_list->selectedPictures())
                m_show.pictures.setEffect(i, QString::number(number));
    }
    if (m_preview)
        emit previewRequested();
    emit effectsChanged();
}

void Ttransitionform::noEffect()
{
    SlideshowEdits::setNoEffect(m_show, m_list->selectedPictures());
    m_show.modified = true;
    emit effectsChanged();
}

void Ttransitionform::randomEffects()
{
    m_show.modified = true;
    SlideshowEdits::setRandomEffects(m_show, m_list->selectedPictures());
    emit effectsChanged();
}

bool Ttransitionform::serialEffects()
{
    if (m_show.pictures.isEmpty())
        return false;
    const bool changed = SlideshowEdits::setSerialEffects(m_show, m_list->selectedPictures());
    if (changed)
        emit effectsChanged();
    return changed;
}

void Ttransitionform::closeEvent(QCloseEvent *event)
{
    dialogs().message(QStringLiteral("Can not close this window"));
    // Ignoring the event keeps the panel open after the message.
    event->ignore();
}
