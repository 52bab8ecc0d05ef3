#pragma once

#include <QList>
#include <QString>

/** @brief The fixed tree of the "Transition Effects" window: groups of
 *  leaves, each leaf carrying the icon index it assigns. */
namespace EffectTree {

struct Leaf
{
    const char *label;
    int number;
};

struct Node
{
    const char *label;
    int number;           ///< the leaf's icon index; the folder icon for a group
    QList<Leaf> children; ///< empty for a single leaf
};

/** The nodes under the root "Effects", in display order. */
const QList<Node> &nodes();

} // namespace EffectTree
