// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QAbstractItemView>
#include <QModelIndex>
#include <QPoint>
#include <QStyleOptionViewItem>

namespace zorvel {

// The item under the point (in the view's own coordinates) when the view cuts it off at its right edge,
// drawn with the option; invalid over an item that fits, or over no item.
QModelIndex cutOffItemAt(const QAbstractItemView &view, const QStyleOptionViewItem &option,
                         const QPoint &pos);

} // namespace zorvel
