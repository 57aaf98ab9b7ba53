// The folder tree and the file list of the computer's file system.
#pragma once

#include <QListView>
#include <QTreeView>
#include <string>

class QFileSystemModel;
class TShellListView;

// A tree of folders only, rooted at the file system's root.
class TShellTreeView : public QTreeView {
  Q_OBJECT

 public:
  explicit TShellTreeView(QWidget* parent = nullptr);

  // The list that follows this tree's selected folder, and that this tree follows back.
  void SetShellListView(TShellListView* list);

  bool HasSelection() const;
  // The selected folder's full path (no trailing separator except for the root).
  std::string SelectedPath() const;

 signals:
  // A double click anywhere in the tree.
  void DblClick();
};

// The folders and files of one folder, folders first, hidden items not listed, one
// selected item at most.
class TShellListView : public QListView {
  Q_OBJECT

 public:
  explicit TShellListView(QWidget* parent = nullptr);

  void SetShellTreeView(TShellTreeView* tree);

  bool HasSelection() const;
  std::string SelectedPath() const;

 signals:
  // Every left click in the list, on an item or on its empty area; not keyboard moves.
  void Click();
  // A double click, after the list's own action (a folder opens, leaving nothing selected).
  void DblClick();
};
