// The folder tree and the file list of the computer's file system.
#pragma once

#include <QListView>
#include <QPersistentModelIndex>
#include <QString>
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

  // Selects the folder at path, unfolding the folders above it.
  void SelectFolder(const QString& path);
  QFileSystemModel* FileSystemModel() const { return model_; }

 signals:
  // A double click anywhere in the tree.
  void DblClick();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void Start();
  // Unfolds the folders above path and scrolls it into view.
  void Reveal(const QModelIndex& index);
  void FollowSelection();

  QFileSystemModel* model_;
  TShellListView* list_ = nullptr;
  // The folder kept in view while the model fills in its neighbours, until the user acts.
  QPersistentModelIndex start_;
  // Unfolding lays the rows out, which costs more than anything else at start; a tree that
  // was never shown unfolds to this folder when it first is.
  QPersistentModelIndex revealWhenShown_;
  bool everShown_ = false;
  bool started_ = false;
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

  // The folder whose contents the list shows (the home folder until it shows another).
  QString FolderPath() const;
  // Shows the contents of the folder at path, with nothing selected; the tree is not told.
  void ShowFolder(const QString& path);
  // Opens the folder at path as a double click does: the list shows it, the tree selects it.
  void OpenFolder(const QString& path);
  QFileSystemModel* FileSystemModel() const { return model_; }

 signals:
  // Every left click in the list, on an item or on its empty area; not keyboard moves.
  void Click();
  // A double click, after the list's own action (a folder opens, leaving nothing selected).
  void DblClick();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  QFileSystemModel* model_;
  TShellTreeView* tree_ = nullptr;
  QString folder_;
  // The release that ends a double click is no click of its own.
  bool releaseEndsDoubleClick_ = false;
};
