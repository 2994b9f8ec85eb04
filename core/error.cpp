// SPDX-License-Identifier: GPL-3.0-or-later
#include "error.h"

#include "namedecoding.h"

#include <cerrno>
#include <cstring>
#include <iterator>

namespace zorvel {

namespace {

// What an errno value means to the user: every value falls into one of these.
enum class Cause
{
    NameTaken,
    Denied,
    ReadOnly,
    NotFound,
    BadName,
    NameTooLong,
    Busy,
    DiskFull,
    TooManyOpen,
    Medium,
    Network,
    // Takes each errno value that causeOf does not list, and is the one cause whose text has a
    // place for the error's name.
    Unexpected,
};

// The two ways a failure is told: the number leads to a short text through ioErrorMessage, the
// reason is for failureReason. Causes may share a number, as three share 3, so a number cannot be
// turned back into its cause.
struct CauseText
{
    int code; // the classic I/O error number
    const char16_t *reason;
};

// Indexed by Cause. 80, 19, 32 and 31 are the classic numbers for a file that exists, a write-protected
// medium, a sharing violation and a general failure; they have no text, so they read "I/O ｴﾗｰ (n)".
constexpr CauseText causeTexts[] = {
    {80, u"同じ名前のファイルがあります"},
    {5, u"変更する権限がありません"},
    {19, u"書き込み禁止のメディアです"},
    {3, u"ファイルが見つかりません"},
    {3, u"ファイル名に使えない文字があります"},
    {3, u"ファイル名が長すぎます"},
    {32, u"ファイルが使用中です"},
    {101, u"ディスクの空きがありません"},
    {4, u"開いているファイルが多すぎます"},
    {21, u"ディスクの読み書きに失敗しました"},
    {21, u"ネットワークの接続に失敗しました"},
    {31, u"予期しないエラーです（%1）"},
};
// A cause added without a row stops the build here, provided Unexpected stays last. The check is
// of the count only: two rows in the wrong order would compile and give the wrong texts.
static_assert(std::size(causeTexts) == size_t(Cause::Unexpected) + 1);

Cause causeOf(int err)
{
    switch (err) {
    // A rename onto a directory can fail with ENOTEMPTY or EISDIR instead of EEXIST; in each case
    // something already holds the name.
    case EEXIST:
    case ENOTEMPTY:
    case EISDIR:
        return Cause::NameTaken;
    case EACCES:
    case EPERM:
        return Cause::Denied;
    case EROFS:
        return Cause::ReadOnly;
    case ENOENT:
    case ENOTDIR:
        return Cause::NotFound;
    case EINVAL:
    case EILSEQ:
    case ELOOP:
        return Cause::BadName;
    case ENAMETOOLONG:
        return Cause::NameTooLong;
    case EBUSY:
    case ETXTBSY:
        return Cause::Busy;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        return Cause::DiskFull;
    case EMFILE:
    case ENFILE:
        return Cause::TooManyOpen;
    case EIO:
    case ENXIO:
    case ENODEV:
    case ENOMEDIUM:
    case EMEDIUMTYPE:
    case EUCLEAN:
    case EBADMSG:
        return Cause::Medium;
    case ESTALE:
    case ENETDOWN:
    case ENETUNREACH:
    case ENETRESET:
    case ECONNABORTED:
    case ECONNRESET:
    case ECONNREFUSED:
    case ETIMEDOUT:
    case EHOSTDOWN:
    case EHOSTUNREACH:
    case ENOTCONN:
    case ESHUTDOWN:
    case EREMOTEIO:
    case ECOMM:
    case ENOLINK:
    case EPROTO:
        return Cause::Network;
    default:
        return Cause::Unexpected;
    }
}

// Number and reason are both read through this lookup, so they come from the same row for a given
// errno. The default in causeOf keeps the index within the table.
const CauseText &causeText(int err)
{
    return causeTexts[size_t(causeOf(err))];
}

} // namespace

// m_utf8 is made from m_message, not from the moved parameter, which relies on m_message being
// declared first. It is kept as a member because what() returns a pointer into it.
Error::Error(QString message) : m_message(std::move(message)), m_utf8(m_message.toUtf8()) {}

// Takes an I/O error number, not an errno value; callers holding an errno convert it with
// ioErrorCodeFromErrno first.
IoError::IoError(int code) : Error(ioErrorMessage(code)) {}

DirectoryGoneError::DirectoryGoneError(const QByteArray &gone, const QByteArray &listed)
    : IoError(ioErrorCodeFromErrno(ENOENT))
{
    QString detail = QStringLiteral("「%1」は削除されたか移動されました。").arg(displayName(gone));
    // Equal paths mean that no other directory could be listed, so the sentence naming a
    // substitute is left out.
    if (listed != gone)
        detail += QStringLiteral("代わりに「%1」を表示しています。").arg(displayName(listed));
    setDetail(detail);
}

SyncError::SyncError(int err)
    : Error(QStringLiteral("ディスクへの書き込みを確かめられませんでした（%1）。新しいファイル名がメディアに"
                           "残っていないおそれがあります")
                .arg(failureReason(err)))
{
}

// err is looked at before replaced: with EIO the first text is used whatever replaced says, and
// replaced only chooses between the other two when err is 0 or ENOENT.
LostFileError::LostFileError(const QByteArray &name, int err, bool replaced)
    // A rename that found no file had nothing to lose: the file had gone before it.
    : Error(err != 0 && err != ENOENT
                ? QStringLiteral(
                      "「%1」の名前を変えようとしたところ、ファイルがなくなりました（%2）。このメディアでは"
                      "名前の変更でファイルが失われるため、中止しました")
                      .arg(displayName(name), failureReason(err))
            : replaced
                ? QStringLiteral("「%1」がほかのものに置き換わっていたため、中止しました。ほかのプログラムが"
                                 "名前を変えたおそれがあります")
                      .arg(displayName(name))
                : QStringLiteral("「%1」がなくなっていたため、中止しました。ほかのプログラムが名前を変えたか"
                                 "消したおそれがあります")
                      .arg(displayName(name)))
{
}

StoppedError::StoppedError() : Error(QStringLiteral("終了を求められたため、名前の変更を中止しました")) {}

// Both names go into one arg call, which fills the places in a single pass. With chained calls, a
// first name containing "%2" would have the second name put inside it.
TwoNamesError::TwoNamesError(const QByteArray &name, const QByteArray &otherName)
    : Error(QStringLiteral("名前の変更を元に戻せず、ファイルが「%1」と「%2」の二つの名前で残っています")
                .arg(displayName(name), displayName(otherName)))
{
}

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

// EACCES gives 5, which has its own text in ioErrorMessage; EEXIST gives 80, which has none and
// reads as the bare number.
int ioErrorCodeFromErrno(int err)
{
    return causeText(err).code;
}

QString failureReason(int err)
{
    const QString reason = QString::fromUtf16(causeText(err).reason);
    // The other reasons have no %1, and arg on a text without a place makes Qt print a warning.
    if (causeOf(err) != Cause::Unexpected)
        return reason;
    // This gives the symbol, such as "ENOSYS", rather than a message in the system's language. It
    // is null for a number the C library does not know, and then the number itself is shown.
    const char *name = ::strerrorname_np(err);
    return reason.arg(name ? QString::fromLatin1(name) : QString::number(err));
}

} // namespace zorvel
