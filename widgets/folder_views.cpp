#include "widgets/folder_views.h"

#include <QDir>
#include <QFile>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPalette>
#include <QTimer>
#include <algorithm>
#include <utility>

#include "platform/folder_reader.h"
#include "platform/path_text.h"
#include "widgets/accessibility.h"

namespace {

constexpr int kTreeIndent = 19;

std::string HomePath() { return QFile::encodeName(QDir::homePath()).toStdString(); }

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

bool IsEnter(const QKeyEvent* event) {
  return event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// TShellTreeView

TShellTreeView::TShellTreeView(QWidget* parent)
    : QTreeView(parent), model_(new TFolderTreeModel(this)) {
  InstallFolderViewInterfaces();
  setModel(model_);
  setHeaderHidden(true);
  setIndentation(kTreeIndent);
  setRootIsDecorated(false);
  SetUpShellView(this);
  connect(selectionModel(), &QItemSelectionModel::selectionChanged, this,
          &TShellTreeView::FollowSelection);
  connect(model_, &TFolderTreeModel::FolderRead, this, &TShellTreeView::FolderRead);
}

// The file system is read from the first time the tree is shown or asked to select, not
// while the window is built: the window then paints without waiting for the disk.
void TShellTreeView::Start() {
  if (started_) return;
  started_ = true;
  // The tree opens on the user's home folder, or on the linked list's folder.
  inView_ = model_->IndexOf(HomePath());
  if (!inView_.isValid() && model_->Pending(HomePath())) pendingReveal_ = HomePath();
  Reveal(inView_);
  if (list_ != nullptr) {
    SelectFolder(list_->FolderPath());
  } else if (inView_.isValid()) {
    // Otherwise the focus coming in would make the top folder current, out of view.
    selectionModel()->setCurrentIndex(inView_, QItemSelectionModel::NoUpdate);
  } else {
    // The same once the folders on the way have been read.
    currentWhenRevealed_ = !pendingReveal_.empty();
  }
}

void TShellTreeView::SetShellListView(TShellListView* list) {
  if (list_ == list) return;
  list_ = list;
  if (list_ == nullptr) return;
  list_->SetShellTreeView(this);
  if (started_) SelectFolder(list_->FolderPath());
}

bool TShellTreeView::HasSelection() const { return SelectedItem(this).isValid(); }

std::string TShellTreeView::SelectedPath() const { return model_->Path(SelectedItem(this)); }

void TShellTreeView::SelectFolder(const std::string& path) {
  Start();
  pendingSelect_.clear();
  const QModelIndex index = model_->IndexOf(path);
  if (!index.isValid()) {
    // A folder on the way is still being read: it is selected once it is there.
    if (model_->Pending(path)) pendingSelect_ = path;
    return;
  }
  Reveal(index);
  if (inView_.isValid()) inView_ = index;
  setCurrentIndex(index);
}

void TShellTreeView::Reload() {
  // The nearest folder above a selected one that has gone stays selected.
  std::string selected = SelectedPath();
  model_->Reload();
  while (!selected.empty() && !IsFolderWithin(selected, FolderReading().wait).value_or(false)) {
    selected = ParentPath(selected);
  }
  if (!selected.empty()) {
    SelectFolder(selected);
  } else {
    Reveal(model_->IndexOf(HomePath()));
  }
  if (list_ != nullptr) list_->Reload();
}

// A folder that the tree was to reveal or select, read meanwhile.
void TShellTreeView::FolderRead() {
  if (!pendingReveal_.empty()) {
    const QModelIndex index = model_->IndexOf(pendingReveal_);
    if (index.isValid() || !model_->Pending(pendingReveal_)) {
      pendingReveal_.clear();
      inView_ = index;
      Reveal(index);
      // Unless the user has chosen a folder meanwhile: the focus alone made the top one
      // current.
      if (std::exchange(currentWhenRevealed_, false) && index.isValid() &&
          !selectionModel()->hasSelection()) {
        selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
      }
    }
  }
  if (!pendingSelect_.empty()) SelectFolder(std::string(pendingSelect_));
}

void TShellTreeView::hideEvent(QHideEvent* event) {
  QTreeView::hideEvent(event);
  // Leaving the screen ends its reads; the folders are read again when next unfolded.
  model_->CancelReads();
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
  if (selected.isValid()) list_->ShowFolder(model_->Path(selected));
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
  // Only while no other folder has been made current meanwhile.
  QTimer::singleShot(0, this, [this] {
    const QModelIndex current = currentIndex();
    if (inView_.isValid() && (!current.isValid() || current == inView_)) scrollTo(inView_);
  });
}

void TShellTreeView::keyPressEvent(QKeyEvent* event) {
  inView_ = QPersistentModelIndex();
  if (state() != QAbstractItemView::EditingState) {
    if (IsEnter(event)) {
      const QModelIndex current = currentIndex();
      if (current.isValid() && !selectionModel()->isSelected(current)) {
        selectionModel()->setCurrentIndex(current, QItemSelectionModel::ClearAndSelect);
      }
      if (current.isValid()) pendingSelect_.clear();
      emit DblClick();
      return;
    }
    if (event->key() == Qt::Key_Backspace) {
      const QModelIndex above = SelectedItem(this).parent();
      if (above.isValid()) {
        pendingSelect_.clear();
        setCurrentIndex(above);
        scrollTo(above);
      }
      return;
    }
    if (event->key() == Qt::Key_F5) {
      Reload();
      return;
    }
  }
  const QPersistentModelIndex before = currentIndex();
  QTreeView::keyPressEvent(event);
  ForgetPendingSelectIfMoved(before);
}

// A folder the user moves to in the tree wins over one still waiting to be read and selected.
void TShellTreeView::ForgetPendingSelectIfMoved(const QPersistentModelIndex& before) {
  if (currentIndex() != before) pendingSelect_.clear();
}

void TShellTreeView::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
  if (hasFocus()) {
    QTreeView::currentChanged(current, previous);
  } else {
    // QTreeView's own adds nothing but the reader's focus event for one-column trees.
    QAbstractItemView::currentChanged(current, previous);
  }
}

void TShellTreeView::mouseDoubleClickEvent(QMouseEvent* event) {
  inView_ = QPersistentModelIndex();
  QTreeView::mouseDoubleClickEvent(event);
  if (event->button() == Qt::LeftButton) emit DblClick();
}

void TShellTreeView::mousePressEvent(QMouseEvent* event) {
  inView_ = QPersistentModelIndex();
  const QPersistentModelIndex before = currentIndex();
  QTreeView::mousePressEvent(event);
  ForgetPendingSelectIfMoved(before);
}

// ---------------------------------------------------------------------------------------
// TShellListView

QSize TUniformItemDelegate::sizeHint(const QStyleOptionViewItem& option,
                                     const QModelIndex& index) const {
  QSize size = QStyledItemDelegate::sizeHint(option, index);
  const int own = option.fontMetrics.horizontalAdvance(index.data().toString());
  // Two letters to spare: the widest name measured here must not come out elided.
  const int spare = 2 * option.fontMetrics.averageCharWidth();
  size.setWidth(size.width() + std::max(0, widest_ + spare - own));
  return size;
}

void TUniformItemDelegate::Measure(const QAbstractItemModel* model, int first, int last,
                                   const QFontMetrics& metrics) {
  // The longest few by characters: a name of many narrow letters may still be narrower than
  // a shorter one of wide letters, but not than the widest of the longest few by much.
  constexpr std::size_t kMeasured = 8;
  std::vector<std::pair<qsizetype, QString>> longest;
  for (int row = first; row <= last; ++row) {
    QString name = model->index(row, 0).data().toString();
    if (longest.size() == kMeasured && name.size() <= longest.back().first) continue;
    const qsizetype length = name.size();
    longest.emplace_back(length, std::move(name));
    std::sort(longest.begin(), longest.end(),
              [](const auto& a, const auto& b) { return a.first > b.first; });
    if (longest.size() > kMeasured) longest.pop_back();
  }
  for (const auto& [length, name] : longest) {
    widest_ = std::max(widest_, metrics.horizontalAdvance(name));
  }
}

TShellListView::TShellListView(QWidget* parent)
    : QListView(parent), model_(new TFolderListModel(this)) {
  InstallFolderViewInterfaces();
  setModel(model_);
  // Names in columns, filled top to bottom, as a list of names is read.
  setViewMode(QListView::ListMode);
  setFlow(QListView::TopToBottom);
  setWrapping(true);
  setResizeMode(QListView::Adjust);
  setMovement(QListView::Static);
  // A folder of 100,000 names lays out in a fraction of a second and a turn of the event loop
  // at a time: every item is as large as the widest name needs (measured on the longest few),
  // and the layout goes in batches between which the window answers.
  setUniformItemSizes(true);
  setLayoutMode(QListView::Batched);
  setBatchSize(2000);
  delegate_ = new TUniformItemDelegate(this);
  setItemDelegate(delegate_);
  connect(model_, &QAbstractItemModel::modelReset, this, [this] {
    delegate_->Reset();
    delegate_->Measure(model_, 0, model_->rowCount() - 1, fontMetrics());
  });
  connect(model_, &QAbstractItemModel::rowsInserted, this,
          [this](const QModelIndex&, int first, int last) {
            delegate_->Measure(model_, first, last, fontMetrics());
          });
  connect(model_, &QAbstractItemModel::layoutChanged, this,
          [this] { delegate_->Measure(model_, 0, model_->rowCount() - 1, fontMetrics()); });
  connect(model_, &QAbstractItemModel::dataChanged, this,
          [this](const QModelIndex& first, const QModelIndex& last) {
            delegate_->Measure(model_, first.row(), last.row(), fontMetrics());
          });
  SetUpShellView(this);
  connect(model_, &TFolderListModel::ReadEnded, this, [this] {
    if (!pendingSelected_.empty() || !pendingCurrent_.empty()) KeepChosenItem();
  });
  // The home folder is read once the list is shown or its tree starts (see TShellTreeView).
  // A folder's items may come after it is opened.
  connect(model_, &QAbstractItemModel::rowsInserted, this, &TShellListView::MakePendingItemCurrent);
  connect(model_, &QAbstractItemModel::modelReset, this, &TShellListView::MakePendingItemCurrent);
  connect(model_, &QAbstractItemModel::layoutChanged, this,
          &TShellListView::MakePendingItemCurrent);
  connect(model_, &TFolderListModel::ReadEnded, this, &TShellListView::MakePendingItemCurrent);
}

std::string TShellListView::FolderPath() const {
  return model_->Folder().empty() ? HomePath() : model_->Folder();
}

void TShellListView::showEvent(QShowEvent* event) {
  QListView::showEvent(event);
  if (model_->Folder().empty()) {
    ShowFolder(HomePath());
  } else if (!model_->Complete()) {
    // A read that leaving the screen cut short.
    Reload();
  }
}

void TShellListView::hideEvent(QHideEvent* event) {
  QListView::hideEvent(event);
  model_->Cancel();
}

void TShellListView::SetShellTreeView(TShellTreeView* tree) {
  if (tree_ == tree) return;
  tree_ = tree;
  if (tree_ != nullptr) tree_->SetShellListView(this);
}

bool TShellListView::HasSelection() const { return SelectedItem(this).isValid(); }

std::string TShellListView::SelectedPath() const { return model_->Path(SelectedItem(this)); }

void TShellListView::ShowFolder(const std::string& path) {
  const std::string clean = CleanPath(path);
  if (clean.empty() || clean == model_->Folder()) return;
  pendingSelected_.clear();
  pendingCurrent_.clear();
  if (!model_->SetFolder(clean)) return;
  selectionModel()->clear();
}

void TShellListView::OpenFolder(const std::string& path) {
  ShowFolder(path);
  if (tree_ != nullptr) tree_->SelectFolder(model_->Folder());
}

void TShellListView::OpenFolderAt(const std::string& path, const std::string& current) {
  OpenFolder(path);
  // After the folder is shown: showing it clears the current item.
  openedPending_ = true;
  openedCurrent_ = current;
  MakePendingItemCurrent();
}

// The item with the focus frame, for Enter and for a reader, without choosing it: a file
// becomes the chosen one only by a click, Space or an arrow, as "Deschide" asks.
void TShellListView::MakePendingItemCurrent() {
  if (!openedPending_ || model_->rowCount() == 0) return;
  QModelIndex index = openedCurrent_.empty() ? QModelIndex() : model_->IndexOf(openedCurrent_);
  if (!index.isValid()) {
    // The folder left may come with a later batch of the read.
    if (!openedCurrent_.empty() && model_->Reading()) return;
    index = model_->index(0, 0);
  }
  openedPending_ = false;
  selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
  scrollTo(index);
}

void TShellListView::Reload() {
  const std::string selected = model_->Name(SelectedItem(this));
  const std::string current = model_->Name(currentIndex());
  model_->Reload();
  pendingSelected_ = selected;
  pendingCurrent_ = current;
  if (!model_->Reading()) KeepChosenItem();
}

// After F5: the item selected before is selected again, or else the current one is current
// again, once the read has brought it.
void TShellListView::KeepChosenItem() {
  const std::string selected = std::exchange(pendingSelected_, {});
  const std::string current = std::exchange(pendingCurrent_, {});
  const QModelIndex again = model_->IndexOf(selected);
  if (!selected.empty() && again.isValid()) {
    selectionModel()->setCurrentIndex(again, QItemSelectionModel::ClearAndSelect);
  } else if (const QModelIndex at = model_->IndexOf(current); !current.empty() && at.isValid()) {
    selectionModel()->setCurrentIndex(at, QItemSelectionModel::NoUpdate);
  }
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
  if (model_->IsFolder(index)) OpenFolderAt(model_->Path(index), {});
  emit DblClick();
}

// Enter is the keyboard's double click on the current item: a folder opens, and a file is
// chosen and reported, as a double click on it is. Backspace goes up one folder, F5 reads the
// folder again. None of them is a click.
void TShellListView::keyPressEvent(QKeyEvent* event) {
  if (state() != QAbstractItemView::EditingState) {
    openedPending_ = false;
    if (IsEnter(event)) {
      const QModelIndex current = currentIndex();
      if (!current.isValid()) return;
      if (model_->IsFolder(current)) {
        OpenFolderAt(model_->Path(current), {});
      } else if (!selectionModel()->isSelected(current)) {
        selectionModel()->setCurrentIndex(current, QItemSelectionModel::ClearAndSelect);
      }
      emit DblClick();
      return;
    }
    if (event->key() == Qt::Key_Backspace) {
      const std::string left = model_->Folder();
      const std::string above = ParentPath(left);
      if (!above.empty()) OpenFolderAt(above, NameOf(left));
      return;
    }
    if (event->key() == Qt::Key_F5) {
      Reload();
      return;
    }
  }
  QListView::keyPressEvent(event);
}
