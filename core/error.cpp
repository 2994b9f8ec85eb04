#include "error.h"

#include <cerrno>

namespace zorvel {

Error::Error(QString message) : m_message(std::move(message)), m_utf8(m_message.toUtf8()) {}

IoError::IoError(int code) : Error(ioErrorMessage(code)), m_code(code) {}

QString ioErrorMessage(int code)
{
    switch (code) {
    case 2:
        return QStringLiteral("ﾌｧｲﾙが見つかりません");
    case 3:
        return QStringLiteral("不正なﾌｧｲﾙ名です");
    case 4:
        return QStringLiteral("ｵｰﾌﾟﾝしたﾌｧｲﾙが多すぎます");
    case 5:
        return QStringLiteral("ﾌｧｲﾙへのｱｸｾｽが拒否されました");
    case 100:
        return QStringLiteral("ﾌｧｲﾙの末尾以降を読み込みました");
    case 101:
        return QStringLiteral("ﾃﾞｨｽｸがいっぱいです");
    case 106:
        return QStringLiteral("入力値が数値ではありません");
    default:
        return QStringLiteral("I/O ｴﾗｰ (%1)").arg(code);
    }
}

int ioErrorCodeFromErrno(int err)
{
    switch (err) {
    case ENOENT:
    case ENOTDIR:
        return 3;
    case EACCES:
    case EPERM:
        return 5;
    case EMFILE:
    case ENFILE:
        return 4;
    case ENOSPC:
        return 101;
    case EIO:
    case ENOMEDIUM:
    case ENXIO:
    case ENODEV:
    case ESTALE:
        return 21;
    default:
        return err;
    }
}

} // namespace zorvel
