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
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "platform/folder_reader.h"

// One item of a folder: its name as the file system holds it. An item whose kind did not come
// in time (a link into a hung mount) is shown as a plain item, no folder, that cannot be
// chosen (greyed) until F5 finds it answering.
struct TFolderEntry {
  std::string name;
  bool isFolder = false;
  bool answered = true;
};

// A name as the views show it: UTF-8, with U+FFFD for the bytes that are no UTF-8.
QString ShownName(const std::string& name);

// How the models read folders. Each read runs on threads of its own (platform/folder_reader.h)
// and fills its model as the items come, sorted there: folders, then files, each in natural,
// case-blind order of their names ("a.txt", "B.txt", "c2", "c10"), names that compare alike
// by their bytes. Hidden items (names starting with a dot) are left out, and so is whatever
// is neither a folder nor a file (a dangling link, a device, a pipe, a socket); a link counts
// as what it names. A folder that cannot be read has no items.
//
// The window waits for a read at most `wait`: a folder read within it is shown whole at once,
// without an empty list in between; a slower one is shown as it comes. Tests set a longer
// wait, a look-up of their own, or a patience (see TFolderReadOptions; foldersOnly is the
// model's).
struct TFolderReading {
  std::chrono::milliseconds wait{20};
  TFolderReadOptions read;
};
void SetFolderReading(TFolderReading reading);
const TFolderReading& FolderReading();

class TFolderFeed;

// The items of one folder as the list's rows, from the top of the model: an item view (and
// its accessible table) shows them all without a root index. Renaming an item renames it on
// disk.
class TFolderListModel : public QAbstractListModel {
  Q_OBJECT

 public:
  explicit TFolderListModel(QObject* parent = nullptr);
  ~TFolderListModel() override;

  // Reads the folder at path and shows its items. False, with nothing changed, when the read
  // found within the wait that path names no folder it can open; a read that ends so later
  // leaves the list empty. A read under way is cancelled.
  bool SetFolder(const std::string& path);
  // Reads the shown folder again.
  void Reload();
  // Stops a read under way; what it has shown stays.
  void Cancel();
  const std::string& Folder() const { return folder_; }
  // Whether a read is under way. Items cannot be renamed meanwhile.
  bool Reading() const { return feed_ != nullptr; }
  // Whether the last read ran to its end (not cancelled).
  bool Complete() const { return complete_; }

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

 signals:
  // A read has ended (not sent for a cancelled one).
  void ReadEnded();

 private:
  void Drain();
  void Place(std::size_t row);

  std::string folder_;
  std::vector<TFolderEntry> entries_;
  std::unique_ptr<TFolderFeed> feed_;
  bool complete_ = true;
  // Made when first shown, by a provider that goes with the model, not at the program's exit.
  // The icon is the item's kind's: looking a file's type up by its path would reach into the
  // file system from the window's thread.
  QFileIconProvider iconProvider_;
  mutable QIcon folderIcon_;
  mutable QIcon fileIcon_;
};

// The folders of the file system: one top item, the root "/", whose folders are read when a
// view unfolds it, and so on down. Renaming a folder renames it on disk.
class TFolderTreeModel : public QAbstractItemModel {
  Q_OBJECT

 public:
  explicit TFolderTreeModel(QObject* parent = nullptr);
  ~TFolderTreeModel() override;

  // The folder at path, reading the folders above it as needed; invalid when it is not there,
  // or not yet: Pending tells that a folder on the way is still being read.
  QModelIndex IndexOf(const std::string& path);
  bool Pending(const std::string& path);
  std::string Path(const QModelIndex& index) const;
  // Forgets every folder read, so that unfolding reads them again; reads under way stop.
  void Reload();
  // Stops the reads under way; their folders are read again when next unfolded.
  void CancelReads();

  QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
  QModelIndex parent(const QModelIndex& index) const override;
  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  bool hasChildren(const QModelIndex& parent = QModelIndex()) const override;
  bool canFetchMore(const QModelIndex& parent) const override;
  void fetchMore(const QModelIndex& parent) override;
  QVariant data(const QModelIndex& index, int role) const override;
  // None: the tree shows no header, and a reader is told of none ("1" otherwise).
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;

 signals:
  // The read of a folder's folders has ended.
  void FolderRead(const QModelIndex& folder);

 private:
  struct Node;
  Node* NodeOf(const QModelIndex& index) const;
  QModelIndex IndexOfNode(Node* node) const;
  std::string PathOf(const Node* node) const;
  void Load(Node* node, std::chrono::milliseconds wait);
  void Drain(Node* node);
  void CancelReads(Node* node);
  // The node at the end of path as far as it is read, and whether the walk stopped at a
  // folder still being read.
  Node* Walk(const std::string& path, bool* pending);

  std::unique_ptr<Node> top_;  // holds the root folder "/" as its one child
  QIcon folderIcon_;
};
