// SPDX-License-Identifier: GPL-3.0-or-later
#include "cutoffitem.h"

#include <QAbstractItemDelegate>

namespace zorvel {

// Compares the width the item's delegate asks for with the room right of the item's left edge.
QModelIndex cutOffItemAt(const QAbstractItemView &view, const QStyleOptionViewItem &option, const QPoint &pos)
{
    const QWidget *viewport = view.viewport();
    const QPoint at = viewport->mapFrom(&view, pos);
    const QModelIndex item = viewport->rect().contains(at) ? view.indexAt(at) : QModelIndex();
    if (!item.isValid())
        return {};
    // With the item at 0 in a viewport 100 wide, 100 fits and 101 is cut off.
    const int needed = view.itemDelegateForIndex(item)->sizeHint(option, item).width();
    return needed > viewport->width() - view.visualRect(item).left() ? item : QModelIndex();
}

} // namespace zorvel
