#include "directorylistbox.h"

#include "entrykind.h"
#include "error.h"
#include "errorbox.h"
#include "filelistbox.h"
#include "filesystem.h"
#include "namecollation.h"
#include "namedecoding.h"
#include "volumes.h"

#include <QKeyEvent>
#include <QStyledItemDelegate>

namespace zorvel {

namespace {

constexpr int DepthRole = Qt::UserRole + 1;
constexpr int lineHeight = 16;
constexpr int indentation = 8;

// Rows of the classic fixed height, each indented by its depth below the mount point.
class LineDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const int width = QStyledItemDelegate::sizeHint(option, index).width();
        return {width + indentation * index.data(DepthRole).toInt(), lineHeight};
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyleOptionViewItem indented = option;
        indented.rect.setLeft(option.rect.left() + indentation * index.data(DepthRole).toInt());
        QStyledItemDelegate::paint(painter, indented, index);
    }
};

QByteArray joined(const QByteArray &directory, QByteArrayView name)
{
    return (directory.endsWith('/') ? directory : directory + '/') + name.toByteArray();
}

// The directory's subdirectories, symbolic links to directories included, without the hidden ones, in
// the order the directory gives them. A directory that cannot be read simply has none to show.
std::vector<QByteArray> readSubdirectories(const QByteArray &directory)
{
    FileSystem &fs = FileSystem::system();
    std::vector<QByteArray> names;
    int fd = -1;
    if (fs.openDirectory(directory, fd) != 0)
        return names;
    fs.readDirectory(fd, [&](QByteArrayView name, unsigned char type) {
        if (!name.startsWith('.') && entryKind(fs, fd, name, type) == EntryKind::Directory)
            names.push_back(name.toByteArray());
    });
    fs.close(fd);
    return names;
}

} // namespace

DirectoryListBox::DirectoryListBox(QWidget *parent) : QListWidget(parent)
{
    setItemDelegate(new LineDelegate(this));
    setIconSize(QSize(lineHeight, lineHeight));
    setEditTriggers(NoEditTriggers);
    setSelectionMode(SingleSelection);
    // Created with its window, where there is no one to report to: without a readable current directory
    // the list starts empty and the drive box can still enter a volume.
    if (FileSystem::system().currentDirectory(m_directory) == 0)
        showLines(readSubdirectories(m_directory));
    connect(this, &QListWidget::itemDoubleClicked, this, &DirectoryListBox::openLine);
}

void DirectoryListBox::setFileList(FileListBox *fileList)
{
    m_fileList = fileList;
    if (m_fileList && !m_directory.isEmpty())
        m_fileList->fileList().setDirectory(m_directory);
}

void DirectoryListBox::setDirectory(const QByteArray &path)
{
    FileSystem &fs = FileSystem::system();
    if (const int err = fs.changeDirectory(path))
        throw IoError(ioErrorCodeFromErrno(err));
    QByteArray directory;
    bool fileListRead = false;
    try {
        if (const int err = fs.currentDirectory(directory))
            throw IoError(ioErrorCodeFromErrno(err));
        if (m_fileList) {
            // It reads the directory unless it shows it already.
            fileListRead = m_fileList->fileList().directory() != directory;
            m_fileList->fileList().setDirectory(directory);
        }
    } catch (const IoError &) {
        // The lines and the file list stay on the old directory; so should the current directory.
        fs.changeDirectory(m_directory);
        throw;
    }
    m_directory = directory;
    showLines(fileListRead ? m_fileList->fileList().subdirectories() : readSubdirectories(m_directory));
    Q_EMIT directoryChanged(m_directory);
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
    guarded([&] {
        // A copy: showing the new directory deletes the line.
        const QByteArray path = line->data(PathRole).toByteArray();
        setDirectory(path);
    });
}

void DirectoryListBox::showLines(std::vector<QByteArray> subdirectories)
{
    clear();
    const QIcon openIcon = style()->standardIcon(QStyle::SP_DirOpenIcon);
    const QIcon closedIcon = style()->standardIcon(QStyle::SP_DirClosedIcon);
    auto addLine = [&](const QIcon &icon, const QString &text, const QByteArray &path, int depth) {
        auto *line = new QListWidgetItem(icon, text, this);
        line->setData(PathRole, path);
        line->setData(DepthRole, depth);
    };

    const Volumes volumes = mountedVolumes();
    const int volume = volumeHolding(volumes, m_directory);
    QByteArray path = volume < 0 ? QByteArrayLiteral("/") : volumes[size_t(volume)].mountPoint;
    addLine(openIcon, displayName(path), path, 0);
    int depth = 1;
    if (m_directory != path) {
        const QByteArray below = m_directory.mid(path.endsWith('/') ? path.size() : path.size() + 1);
        for (const QByteArray &level : below.split('/')) {
            path = joined(path, level);
            addLine(openIcon, displayName(level), path, depth++);
        }
    }
    const int current = count() - 1;
    sortNames(subdirectories);
    for (const QByteArray &name : subdirectories)
        addLine(closedIcon, displayName(name), joined(m_directory, name), depth);
    setCurrentRow(current);
}

} // namespace zorvel
