#include "widgets/shell_views.h"

#include <QDir>
#include <QFileSystemModel>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPalette>
#include <QTimer>

namespace {

constexpr int kTreeIndent = 19;

// A model of the whole file system; the views differ only in what it lists. Hidden items
// (names starting with a dot) are left out of both. Renaming in place renames on disk.
QFileSystemModel* MakeModel(QObject* owner, QDir::Filters filter) {
  auto* model = new QFileSystemModel(owner);
  model->setFilter(filter | QDir::NoDotAndDotDot);
  model->setReadOnly(false);
  // Directories come first, then names in natural, case-blind order.
  model->sort(0, Qt::AscendingOrder);
  return model;
}

// The selection keeps its colours while another control has the focus.
void KeepSelectionShown(QAbstractItemView* view) {
  QPalette palette = view->palette();
  for (auto role : {QPalette::Highlight, QPalette::HighlightedText}) {
    palette.setColor(QPalette::Inactive, role, palette.color(QPalette::Active, role));
  }
  view->setPalette(palette);
}

// An item view whose only own editing is renaming with F2, with no dragging of files.
void SetUpShellView(QAbstractItemView* view) {
  view->setSelectionMode(QAbstractItemView::SingleSelection);
  view->setEditTriggers(QAbstractItemView::EditKeyPressed);
  view->setDragEnabled(false);
  view->setAcceptDrops(false);
  view->setDragDropMode(QAbstractItemView::NoDragDrop);
  KeepSelectionShown(view);
}

// The selected item's name cell, or an invalid index when nothing is selected.
QModelIndex SelectedItem(const QAbstractItemView* view) {
  for (const QModelIndex& index : view->selectionModel()->selectedIndexes()) {
    if (index.column() == 0) return index;
  }
  return {};
}

// The full path: "/" for the root, and no trailing separator for anything else.
std::string PathText(const QFileSystemModel* model, const QModelIndex& item) {
  return item.isValid() ? model->filePath(item).toStdString() : std::string();
}

}  // namespace

// ---------------------------------------------------------------------------------------
// TShellTreeView

TShellTreeView::TShellTreeView(QWidget* parent)
    : QTreeView(parent), model_(MakeModel(this, QDir::AllDirs | QDir::Drives)) {
  // Shaped while the model is still empty: hiding a column lays out every row there is.
  setModel(model_);
  for (int column = 1; column < model_->columnCount(); ++column) hideColumn(column);
  setHeaderHidden(true);
  setIndentation(kTreeIndent);
  setRootIsDecorated(false);
  SetUpShellView(this);
  connect(selectionModel(), &QItemSelectionModel::selectionChanged, this,
          &TShellTreeView::FollowSelection);
  connect(model_, &QFileSystemModel::directoryLoaded, this, [this] {
    if (start_.isValid()) scrollTo(start_);
  });
}

// The file system is read from the first time the tree is shown or asked to select, not
// while the window is built: the window then paints without waiting for the disk.
void TShellTreeView::Start() {
  if (started_) return;
  started_ = true;
  model_->setRootPath(QDir::rootPath());
  // The tree opens on the user's home folder, or on the linked list's folder. Until the
  // user acts, keep it in view while the folders around it are still being read.
  start_ = model_->index(QDir::homePath());
  Reveal(start_);
  if (list_ != nullptr) SelectFolder(list_->FolderPath());
}

void TShellTreeView::SetShellListView(TShellListView* list) {
  if (list_ == list) return;
  list_ = list;
  if (list_ == nullptr) return;
  list_->SetShellTreeView(this);
  if (started_) SelectFolder(list_->FolderPath());
}

bool TShellTreeView::HasSelection() const { return SelectedItem(this).isValid(); }

std::string TShellTreeView::SelectedPath() const { return PathText(model_, SelectedItem(this)); }

void TShellTreeView::SelectFolder(const QString& path) {
  Start();
  QModelIndex index = model_->index(path);
  if (!index.isValid()) return;
  Reveal(index);
  if (start_.isValid()) start_ = index;
  setCurrentIndex(index);
}

void TShellTreeView::Reveal(const QModelIndex& index) {
  if (!index.isValid()) return;
  if (!everShown_) {
    revealWhenShown_ = index;
    return;
  }
  for (QModelIndex above = index.parent(); above.isValid(); above = above.parent()) {
    expand(above);
  }
  scrollTo(index);
}

void TShellTreeView::FollowSelection() {
  if (list_ == nullptr) return;
  const QModelIndex selected = SelectedItem(this);
  if (selected.isValid()) list_->ShowFolder(model_->filePath(selected));
}

// A tree made while hidden scrolls before its rows have their final places; the first show
// brings the start folder back into view.
void TShellTreeView::showEvent(QShowEvent* event) {
  QTreeView::showEvent(event);
  if (!everShown_) {
    everShown_ = true;
    Start();
    Reveal(revealWhenShown_);
    revealWhenShown_ = QPersistentModelIndex();
  }
  QTimer::singleShot(0, this, [this] {
    if (start_.isValid()) scrollTo(start_);
  });
}

void TShellTreeView::mousePressEvent(QMouseEvent* event) {
  start_ = QPersistentModelIndex();
  QTreeView::mousePressEvent(event);
}

void TShellTreeView::keyPressEvent(QKeyEvent* event) {
  start_ = QPersistentModelIndex();
  QTreeView::keyPressEvent(event);
}

void TShellTreeView::mouseDoubleClickEvent(QMouseEvent* event) {
  start_ = QPersistentModelIndex();
  QTreeView::mouseDoubleClickEvent(event);
  if (event->button() == Qt::LeftButton) emit DblClick();
}

// ---------------------------------------------------------------------------------------
// TShellListView

TShellListView::TShellListView(QWidget* parent)
    : QListView(parent), model_(MakeModel(this, QDir::AllDirs | QDir::Files | QDir::Drives)) {
  setModel(model_);
  // Names in columns, filled top to bottom, as a list of names is read.
  setViewMode(QListView::ListMode);
  setFlow(QListView::TopToBottom);
  setWrapping(true);
  setResizeMode(QListView::Adjust);
  setMovement(QListView::Static);
  SetUpShellView(this);
  // The home folder is read once the list is shown or its tree starts (see TShellTreeView).
}

QString TShellListView::FolderPath() const {
  return folder_.isEmpty() ? QDir::homePath() : folder_;
}

void TShellListView::showEvent(QShowEvent* event) {
  QListView::showEvent(event);
  if (folder_.isEmpty()) ShowFolder(QDir::homePath());
}

void TShellListView::SetShellTreeView(TShellTreeView* tree) {
  if (tree_ == tree) return;
  tree_ = tree;
  if (tree_ != nullptr) tree_->SetShellListView(this);
}

bool TShellListView::HasSelection() const { return SelectedItem(this).isValid(); }

std::string TShellListView::SelectedPath() const { return PathText(model_, SelectedItem(this)); }

void TShellListView::ShowFolder(const QString& path) {
  if (path == folder_) return;
  const QModelIndex index = model_->setRootPath(path);
  if (!index.isValid()) return;
  folder_ = model_->filePath(index);
  setRootIndex(index);
  selectionModel()->clear();
}

void TShellListView::OpenFolder(const QString& path) {
  ShowFolder(path);
  if (tree_ != nullptr) tree_->SelectFolder(folder_);
}

void TShellListView::mousePressEvent(QMouseEvent* event) {
  releaseEndsDoubleClick_ = false;
  QListView::mousePressEvent(event);
  // A click beside every item leaves nothing selected.
  if (event->button() == Qt::LeftButton && !indexAt(event->position().toPoint()).isValid()) {
    selectionModel()->clear();
  }
}

void TShellListView::mouseReleaseEvent(QMouseEvent* event) {
  QListView::mouseReleaseEvent(event);
  if (event->button() != Qt::LeftButton) return;
  if (releaseEndsDoubleClick_) {
    releaseEndsDoubleClick_ = false;
    return;
  }
  emit Click();
}

// A double-clicked folder opens; a double-clicked file stays selected and is handed to
// nothing but the window's own handler.
void TShellListView::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    QListView::mouseDoubleClickEvent(event);
    return;
  }
  releaseEndsDoubleClick_ = true;
  const QModelIndex index = indexAt(event->position().toPoint());
  if (index.isValid() && model_->isDir(index)) OpenFolder(model_->filePath(index));
  emit DblClick();
}

// Enter opens the selected folder and Backspace goes up one folder; neither is a click.
void TShellListView::keyPressEvent(QKeyEvent* event) {
  if (state() != QAbstractItemView::EditingState) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
      const QModelIndex selected = SelectedItem(this);
      if (selected.isValid() && model_->isDir(selected)) OpenFolder(model_->filePath(selected));
      return;
    }
    if (event->key() == Qt::Key_Backspace) {
      QDir folder(folder_);
      if (folder.cdUp()) OpenFolder(folder.absolutePath());
      return;
    }
  }
  QListView::keyPressEvent(event);
}
