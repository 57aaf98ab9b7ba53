// The folder tree and the file list the user picks files and folders in, over the folder models.
#pragma once

#include <QFontMetrics>
#include <QListView>
#include <QPersistentModelIndex>
#include <QStyledItemDelegate>
#include <QTreeView>
#include <string>

#include "widgets/folder_models.h"

class TShellListView;

// A tree of folders only, rooted at the file system's root. Enter reports a double click on
// the folder with the focus frame (the current one), which it selects; Backspace selects the
// folder above, F5 reads the folders again. Before anything is chosen the current folder is
// the one the tree opens on and shows (the home folder).
class TShellTreeView : public QTreeView {
  Q_OBJECT

 public:
  explicit TShellTreeView(QWidget* parent = nullptr);

  // The list that follows this tree's selected folder, and that this tree follows back.
  void SetShellListView(TShellListView* list);

  bool HasSelection() const;
  // The selected folder's full path (no trailing separator except for the root), as bytes.
  std::string SelectedPath() const;

  // Selects the folder at path, unfolding the folders above it.
  void SelectFolder(const std::string& path);
  // Reads the folders again, keeps the selected folder selected if it is still there, and
  // has the linked list read its folder again.
  void Reload();
  TFolderTreeModel* FolderModel() const { return model_; }

 signals:
  // A double click anywhere in the tree, and Enter.
  void DblClick();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  // A folder made current while the focus is elsewhere (the list opened it) is not told to
  // a reader as if the focus had come to it.
  void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

 private:
  void Start();
  void FolderRead();
  // Unfolds the folders above index and scrolls it into view.
  void Reveal(const QModelIndex& index);
  void FollowSelection();
  void ForgetPendingSelectIfMoved(const QPersistentModelIndex& before);

  TFolderTreeModel* model_;
  TShellListView* list_ = nullptr;
  // Unfolding lays the rows out, which costs more than anything else at start; a tree that
  // was never shown unfolds to this folder when it first is.
  QPersistentModelIndex revealWhenShown_;
  // The folder kept in view: a tree made while hidden scrolls before its rows have their
  // final places.
  QPersistentModelIndex inView_;
  bool everShown_ = false;
  bool started_ = false;
  // Folders to reveal and to select once the folders on their way have been read.
  std::string pendingReveal_;
  std::string pendingSelect_;
  // The revealed home folder becomes current, as it does when it is read at once.
  bool currentWhenRevealed_ = false;
};

// Gives every item of the list one size, wide enough for the widest name it has measured, so
// that the list lays out its items without asking each for its size.
class TUniformItemDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  void Reset() { widest_ = 0; }
  // Widens the items for the names of rows first..last.
  void Measure(const QAbstractItemModel* model, int first, int last, const QFontMetrics& metrics);

 private:
  int widest_ = 0;
};

// The folders and files of one folder, folders first, hidden items not listed, one
// selected item at most. Enter does what a double click does on the item with the focus
// frame (the current one), which for a file selects it; Backspace opens the folder above,
// F5 reads the folder again. A folder opened shows its first item current, the folder above
// the one just left, with nothing selected.
class TShellListView : public QListView {
  Q_OBJECT

 public:
  explicit TShellListView(QWidget* parent = nullptr);

  void SetShellTreeView(TShellTreeView* tree);

  bool HasSelection() const;
  // The selected item's full path, as bytes.
  std::string SelectedPath() const;

  // The folder whose contents the list shows (the home folder until it shows another).
  std::string FolderPath() const;
  // Shows the contents of the folder at path, with nothing selected; the tree is not told.
  void ShowFolder(const std::string& path);
  // Opens the folder at path as a double click does: the list shows it, the tree selects it.
  void OpenFolder(const std::string& path);
  // Reads the shown folder again; the selected item stays selected if it is still there.
  void Reload();
  TFolderListModel* FolderModel() const { return model_; }

 signals:
  // Every left click in the list, on an item or on its empty area; not keyboard moves.
  void Click();
  // A double click, after the list's own action (a folder opens, leaving nothing selected),
  // and Enter on the current item.
  void DblClick();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void KeepChosenItem();
  // Opens the folder at path and makes the item named current in it (the first one for an
  // empty name), as soon as the folder's items are there.
  void OpenFolderAt(const std::string& path, const std::string& current);
  void MakePendingItemCurrent();

  TFolderListModel* model_;
  TUniformItemDelegate* delegate_;
  // The names to choose again once a reload under way has read them.
  std::string pendingSelected_;
  std::string pendingCurrent_;
  TShellTreeView* tree_ = nullptr;
  // The release that ends a double click is no click of its own.
  bool releaseEndsDoubleClick_ = false;
  // The item to make current once the folder opened lists it.
  bool openedPending_ = false;
  std::string openedCurrent_;
};
