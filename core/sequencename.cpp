#include "sequencename.h"

#include "namedecoding.h"

namespace zorvel {

namespace {

constexpr qsizetype extensionLimit = 255;

// How many bytes the character at i takes, in the encoding the name is scanned in.
using Stepper = qsizetype (*)(QByteArrayView path, qsizetype i);

qsizetype byteStep(QByteArrayView, qsizetype)
{
    return 1;
}

qsizetype utf8Step(QByteArrayView path, qsizetype i)
{
    const auto c = static_cast<unsigned char>(path[i]);
    return c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
}

qsizetype shiftJisStep(QByteArrayView path, qsizetype i)
{
    return isShiftJisLeadByte(static_cast<unsigned char>(path[i])) ? 2 : 1;
}

Stepper stepperFor(QByteArrayView path)
{
    if (isValidUtf8(path))
        return utf8Step;
    if (isValidShiftJis(path))
        return shiftJisStep;
    return byteStep;
}

} // namespace

QByteArray sequenceText(qint64 n)
{
    return QByteArray::number(n).rightJustified(4, '0');
}

QByteArray extension(QByteArrayView path)
{
    const Stepper step = stepperFor(path);
    qsizetype dot = -1;
    for (qsizetype i = 0; i < path.size(); i += step(path, i)) {
        if (path[i] == '.')
            dot = i;
        else if (path[i] == '/')
            dot = -1;
    }
    if (dot < 0)
        return {};
    return path.sliced(dot).first(std::min(path.size() - dot, extensionLimit)).toByteArray();
}

QByteArray temporaryName(qint64 position, QByteArrayView oldPath)
{
    return QByteArray(temporaryPrefix) + sequenceText(position) + extension(oldPath);
}

QByteArray finalName(QByteArrayView baseName, qint64 startNumber, qint64 position, QByteArrayView oldPath)
{
    return baseName.toByteArray() + sequenceText(startNumber + position) + extension(oldPath);
}

} // namespace zorvel
