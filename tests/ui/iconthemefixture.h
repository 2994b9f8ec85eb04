// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTest>

// An icon theme of its own in the directory, with index.theme and the named 16-pixel places icons, all of
// one colour.
inline void writeIconTheme(const QString &directory, const QString &theme, const QStringList &icons)
{
    using namespace Qt::StringLiterals;
    QVERIFY(QDir().mkpath(directory + u'/' + theme + u"/16x16/places"_s));
    QFile index(directory + u'/' + theme + u"/index.theme"_s);
    QVERIFY(index.open(QIODevice::WriteOnly));
    index.write("[Icon Theme]\nName=" + theme.toUtf8() +
                "\nDirectories=16x16/places\n\n[16x16/places]\nSize=16\nType=Fixed\n");
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(Qt::darkGreen);
    for (const QString &icon : icons)
        QVERIFY(image.save(directory + u'/' + theme + u"/16x16/places/"_s + icon + u".png"_s, "png"));
}
