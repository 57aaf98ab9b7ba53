// The folders and files of the computer's file system as item models, for the folder tree and
// the file list.
//
// Both read a folder when they show it and never watch it: what they show stays as it was read
// until F5 reads it again, so an item the user chose keeps its path even when another program
// removes or renames the file meanwhile. Names are the file system's bytes: a name that is no
// valid UTF-8 is shown with U+FFFD for the bytes that cannot be shown, and its path keeps the
// real bytes.
#pragma once

#include <QAbstractItemModel>
#include <QAbstractListModel>
#include <QFileIconProvider>
#include <QIcon>
#include <QString>
#include <memory>
#include <string>
#include <vector>

// One item of a folder: its name as the file system holds it.
struct TFolderEntry {
  std::string name;
  bool isFolder = false;
};

// The items of the folder at path: folders, then files, each in natural, case-blind order of
// their names ("a.txt", "B.txt", "c2", "c10"). Hidden items (names starting with a dot) are
// left out, and so is whatever is neither a folder nor a file (a dangling link, a device, a
// pipe, a socket); a link counts as what it names. A folder that cannot be read has no items.
std::vector<TFolderEntry> ReadFolder(const std::string& path, bool foldersOnly);
// A name as the views show it: UTF-8, with U+FFFD for the bytes that are no UTF-8.
QString ShownName(const std::string& name);
// Whether path names a folder, following links.
bool IsFolderPath(const std::string& path);

// The items of one folder as the list's rows, from the top of the model: an item view (and
// its accessible table) shows them all without a root index. Renaming an item renames it on
// disk.
class TFolderListModel : public QAbstractListModel {
  Q_OBJECT

 public:
  explicit TFolderListModel(QObject* parent = nullptr);

  // Reads the folder at path, which must exist, and shows its items.
  void SetFolder(const std::string& path);
  // Reads the shown folder again.
  void Reload();
  const std::string& Folder() const { return folder_; }

  // The item's name as the file system holds it, and its full path.
  std::string Name(const QModelIndex& index) const;
  std::string Path(const QModelIndex& index) const;
  bool IsFolder(const QModelIndex& index) const;
  // The row of the item with that name, or an invalid index.
  QModelIndex IndexOf(const std::string& name) const;

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;

 private:
  void Sort();

  std::string folder_;
  std::vector<TFolderEntry> entries_;
  // Made when first shown, by a provider that goes with the model, not at the program's exit.
  QFileIconProvider iconProvider_;
  mutable std::vector<QIcon> icons_;
};

// The folders of the file system: one top item, the root "/", whose folders are read when a
// view unfolds it, and so on down. Renaming a folder renames it on disk.
class TFolderTreeModel : public QAbstractItemModel {
  Q_OBJECT

 public:
  explicit TFolderTreeModel(QObject* parent = nullptr);
  ~TFolderTreeModel() override;

  // The folder at path, reading the folders above it as needed; invalid when it is not there.
  QModelIndex IndexOf(const std::string& path);
  std::string Path(const QModelIndex& index) const;
  // Forgets every folder read, so that unfolding reads them again.
  void Reload();

  QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
  QModelIndex parent(const QModelIndex& index) const override;
  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  bool hasChildren(const QModelIndex& parent = QModelIndex()) const override;
  bool canFetchMore(const QModelIndex& parent) const override;
  void fetchMore(const QModelIndex& parent) override;
  QVariant data(const QModelIndex& index, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;

 private:
  struct Node;
  Node* NodeOf(const QModelIndex& index) const;
  QModelIndex IndexOfNode(Node* node) const;
  std::string PathOf(const Node* node) const;
  void Load(Node* node);

  std::unique_ptr<Node> top_;  // holds the root folder "/" as its one child
  QIcon folderIcon_;
};
