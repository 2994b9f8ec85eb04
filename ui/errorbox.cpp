// SPDX-License-Identifier: GPL-3.0-or-later
#include "errorbox.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMessageBox>

namespace zorvel {

QString applicationTitle()
{
    const QStringList args = QCoreApplication::arguments();
    QString name = args.isEmpty() ? QCoreApplication::applicationName() : QFileInfo(args.first()).fileName();
    name.truncate(name.indexOf(u'.') < 0 ? name.size() : name.indexOf(u'.'));
    return name.left(1) + name.mid(1).toLower();
}

void showErrorBox(const QString &message, const QString &detail)
{
    QMessageBox box(QMessageBox::Critical, applicationTitle(), message + u'.', QMessageBox::Ok);
    box.setInformativeText(detail);
    box.setObjectName(QStringLiteral("ErrorBox"));
    box.exec();
}

} // namespace zorvel
