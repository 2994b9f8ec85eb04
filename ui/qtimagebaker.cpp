// SPDX-License-Identifier: GPL-3.0-or-later
// Run at build time: writes Qt's own images, named on the command line, as decoded pixels for
// qtimages.cpp to include, so that the program decodes none of them at start. Each pixel is a 32-bit word
// written byte by byte as this machine holds it, which the program, built for the same machine, reads back.
#include <QCoreApplication>
#include <QFile>
#include <QImageReader>
#include <QWidget>
#include <cstdio>

namespace {

QByteArray pixelArray(const QImage &image, int index)
{
    QByteArray text = "alignas(16) const uchar pixels" + QByteArray::number(index) + "[] = {";
    for (int y = 0; y < image.height(); ++y) {
        const uchar *line = image.constScanLine(y);
        for (qsizetype x = 0; x < qsizetype(image.width()) * 4; ++x)
            text += (x % 16 == 0 ? "\n    " : " ") + QByteArray::number(line[x]) + ',';
    }
    return text + "\n};\n";
}

} // namespace

int main(int argc, char *argv[])
{
    const QCoreApplication app(argc, argv);
    // The images are Qt Widgets' resources, there only once the library is loaded: this use of it keeps the
    // linker from leaving it out.
    if (!QWidget::staticMetaObject.className())
        return 1;
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s OUTPUT NAME...\n", argv[0]);
        return 2;
    }
    QByteArray arrays, table = "const BuiltInImage builtInImages[] = {\n";
    for (int i = 2; i < argc; ++i) {
        const QString path = QStringLiteral(":/qt-project.org/styles/commonstyle/images/%1.png")
                                 .arg(QString::fromUtf8(argv[i]));
        QImageReader reader(path, "png");
        // As a pixmap holds it on the raster engine.
        const QImage image = reader.read().convertToFormat(QImage::Format_ARGB32_Premultiplied);
        QByteArray pixels = "nullptr";
        if (image.isNull()) {
            // The program then draws as Qt would without the image; its tests say so.
            std::fprintf(stderr, "%s: no image %s in this Qt\n", argv[0], qPrintable(path));
        } else {
            arrays += pixelArray(image, i);
            pixels = "pixels" + QByteArray::number(i);
        }
        table += "    {u\"" + QByteArray(argv[i]) + "\", " + QByteArray::number(image.width()) + ", " +
                 QByteArray::number(image.height()) + ", " + pixels + "},\n";
    }
    QFile out(QString::fromLocal8Bit(argv[1]));
    if (!out.open(QIODevice::WriteOnly) ||
        out.write("// Written by the build from Qt's images.\n" + arrays + table + "};\n") < 0) {
        std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[1]);
        return 1;
    }
    return 0;
}
