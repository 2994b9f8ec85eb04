// SPDX-License-Identifier: GPL-3.0-or-later
#include "directorylistbox.h"

#include "cutoffitem.h"
#include "errorbox.h"
#include "filelistbox.h"
#include "namedecoding.h"
#include "styleicon.h"

#include <QKeyEvent>
#include <QPointer>
#include <QStyledItemDelegate>

namespace zorvel {

namespace {

// Shows a directory as an indented list of folders and turns a chosen line back into a path.
// Opening a line, by double click or Enter, asks the linked file list to read that path; the lines
// here stay until its model resets, which makes showLines build them from the list's directory,
// its subdirectories and the volumes. Path and depth travel in item data, from which LineDelegate
// works out the indent. Level lines come first, and m_levelLines marks where the subdirectories
// begin.
constexpr int depthRole = Qt::UserRole + 1;
constexpr int lineHeight = 16;
constexpr int indentation = 8;

// Rows of the classic fixed height, each indented by its depth below the mount point.
class LineDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The indent counts towards the width, so that cutOffItemAt finds a deep line cut off when its
    // shifted text is: depth 3 adds 24 pixels.
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const int width = QStyledItemDelegate::sizeHint(option, index).width();
        return {width + indentation * index.data(depthRole).toInt(), lineHeight};
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyleOptionViewItem indented = option;
        indented.rect.setLeft(option.rect.left() + indentation * index.data(depthRole).toInt());
        QStyledItemDelegate::paint(painter, indented, index);
    }
};

// A slash is added only where the directory does not end in one: "/" and "usr" give "/usr", not
// "//usr".
QByteArray joined(const QByteArray &directory, QByteArrayView name)
{
    return (directory.endsWith('/') ? directory : directory + '/') + name.toByteArray();
}

} // namespace

DirectoryListBox::DirectoryListBox(QWidget *parent) : QListWidget(parent)
{
    setItemDelegate(new LineDelegate(this));
    setIconSize(QSize(lineHeight, lineHeight));
    setEditTriggers(NoEditTriggers);
    setSelectionMode(SingleSelection);
    // As in the file list: a name wider than the list is cut at its edge, the classic list box's way,
    // rather than shortened or scrolled to.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setTextElideMode(Qt::ElideNone);
    takeStyleIcons();
    connect(this, &QListWidget::itemDoubleClicked, this, &DirectoryListBox::openLine);
}

void DirectoryListBox::takeStyleIcons()
{
    m_openIcon = styleIcon(style(), QStyle::SP_DirOpenIcon);
    m_closedIcon = styleIcon(style(), QStyle::SP_DirClosedIcon);
    // Lines already shown change too; those before m_levelLines are the open folders.
    for (int row = 0; row < count(); ++row)
        item(row)->setIcon(row < m_levelLines ? m_openIcon : m_closedIcon);
}

QString DirectoryListBox::hintAt(const QPoint &pos) const
{
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    const QModelIndex line = cutOffItemAt(*this, option, pos);
    return line.isValid() ? line.data().toString() : QString();
}

void DirectoryListBox::setFileList(FileListBox *fileList)
{
    // Without this the former list's resets would go on calling showLines.
    if (m_fileList)
        disconnect(&m_fileList->fileList(), nullptr, this, nullptr);
    m_fileList = fileList;
    if (m_fileList) {
        // Every listing, a re-read included, may bring other subdirectories.
        connect(&m_fileList->fileList(), &FileList::modelReset, this, &DirectoryListBox::showLines);
        connect(&m_fileList->fileList(), &FileList::directoryChanged, this,
                &DirectoryListBox::directoryChanged);
    }
    showLines();
}

void DirectoryListBox::setVolumes(Volumes volumes)
{
    m_volumes = std::move(volumes);
    showLines();
}

QByteArray DirectoryListBox::directory() const
{
    return m_fileList ? m_fileList->fileList().directory() : QByteArray();
}

void DirectoryListBox::setDirectory(const QByteArray &path, FileList::ReadEnded ended)
{
    if (!m_fileList)
        return;
    if (!ended) {
        // The read may end after this box is gone; the QPointer is then null, where a captured
        // this would dangle.
        ended = [list = QPointer(this)](const IoError *error) {
            if (error)
                showErrorBox(list, *error);
        };
    }
    m_fileList->fileList().setDirectory(path, std::move(ended));
}

void DirectoryListBox::keyPressEvent(QKeyEvent *event)
{
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && currentItem()) {
        openLine(currentItem());
        event->accept();
        return;
    }
    QListWidget::keyPressEvent(event);
}

void DirectoryListBox::openLine(QListWidgetItem *line)
{
    setDirectory(line->data(pathRole).toByteArray());
}

void DirectoryListBox::showLines()
{
    struct Line
    {
        QString text;
        QByteArray path;
        int depth;
    };
    std::vector<Line> lines;
    int levelLines = 0;
    const QByteArray directory = this->directory();
    if (!directory.isEmpty()) {
        const int volume = volumeHolding(m_volumes, directory);
        QByteArray path = volume < 0 ? QByteArrayLiteral("/") : m_volumes[size_t(volume)].mountPoint;
        lines.push_back({displayName(path), path, 0});
        int depth = 1;
        // At the mount point itself there is nothing below, and splitting an empty array would
        // still yield one empty level.
        if (directory != path) {
            // With mount point /home and directory /home/a/b this leaves a/b, so the levels are
            // /home at depth 0, /home/a at 1 and /home/a/b at 2, and the subdirectories get 3.
            const QByteArray below = directory.mid(path.endsWith('/') ? path.size() : path.size() + 1);
            for (const QByteArray &level : below.split('/')) {
                path = joined(path, level);
                lines.push_back({displayName(level), path, depth++});
            }
        }
        // Taken before the subdirectories are added, so the directory's own line is at levelLines
        // - 1.
        levelLines = int(lines.size());
        for (const QByteArray &name : m_fileList->fileList().subdirectories())
            lines.push_back({displayName(name), joined(directory, name), depth});
    }

    // A re-read that finds the same lines leaves them be, and the line the user has moved to with them.
    bool same = levelLines == m_levelLines && count() == int(lines.size());
    // Rows are compared only when the counts match, which keeps the index into lines in range.
    for (int row = 0; same && row < count(); ++row) {
        const QListWidgetItem *shown = item(row);
        const Line &line = lines[size_t(row)];
        same = shown->text() == line.text && shown->data(pathRole).toByteArray() == line.path &&
               shown->data(depthRole).toInt() == line.depth;
    }
    if (same)
        return;

    // Where only the subdirectories changed, the user stays on the line they were on, if it is still there.
    const bool sameDirectory =
        m_levelLines > 0 && item(m_levelLines - 1)->data(pathRole).toByteArray() == directory;
    // The path is copied out now because clear() deletes the items.
    const QByteArray keptPath =
        sameDirectory && currentItem() ? currentItem()->data(pathRole).toByteArray() : QByteArray();
    clear();
    m_levelLines = levelLines;
    // The directory's own line, unless the kept path turns up again; with no directory it is -1,
    // which leaves no line current.
    int current = levelLines - 1;
    for (const Line &line : lines) {
        // Here count() is read before the item joins the list, so it is this line's own row;
        // further down it is one more.
        auto *shown = new QListWidgetItem(count() < levelLines ? m_openIcon : m_closedIcon, line.text, this);
        shown->setData(pathRole, line.path);
        shown->setData(depthRole, line.depth);
        if (!keptPath.isEmpty() && line.path == keptPath)
            current = count() - 1;
    }
    setCurrentRow(current);
}

} // namespace zorvel
