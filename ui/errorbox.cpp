// SPDX-License-Identifier: GPL-3.0-or-later
#include "errorbox.h"

#include "textdirection.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QMessageBox>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace zorvel {

QString applicationTitle()
{
    const QStringList args = QCoreApplication::arguments();
    QString name = args.isEmpty() ? QCoreApplication::applicationName() : QFileInfo(args.first()).fileName();
    name.truncate(name.indexOf(u'.') < 0 ? name.size() : name.indexOf(u'.'));
    return name.left(1) + name.mid(1).toLower();
}

void showErrorBox(QWidget *over, const QString &message, const QString &detail)
{
    // Messages carry file names, which may hold markup: it must never be laid out, let alone linked.
    QMessageBox box(QMessageBox::Critical, applicationTitle(), QString(), QMessageBox::Ok,
                    over ? over->window() : nullptr);
    box.setTextFormat(Qt::PlainText);
    box.setText(leftToRight(message + u'.'));
    if (!detail.isEmpty()) {
        // The box makes the detail's label with the first text it gets, in a format of its own choosing.
        box.setInformativeText(u" "_s);
        if (auto *label = box.findChild<QLabel *>(u"qt_msgbox_informativelabel"_s)) {
            label->setTextFormat(Qt::PlainText);
            // The box is as wide as its first line; a long detail (paths, lists of names) would wrap into
            // a narrow column, broken inside names. It may take up to about thirty characters a line.
            const QFontMetrics metrics(label->font());
            label->setMinimumWidth(std::min(metrics.horizontalAdvance(detail), 30 * metrics.height()));
        }
        box.setInformativeText(leftToRight(detail));
    }
    box.setObjectName(u"ErrorBox"_s);
    box.exec();
}

void showErrorBox(QWidget *over, const Error &error)
{
    showErrorBox(over, error.message(), error.detail());
}

} // namespace zorvel
