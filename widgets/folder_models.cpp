#include "widgets/folder_models.h"

#include <QMetaObject>
#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <utility>

#include "platform/path_text.h"
#include "widgets/name_order.h"

namespace {

TFolderReading& Settings() {
  static TFolderReading reading;
  return reading;
}

// Folders first, then by name; names that compare alike (a.txt and A.txt) by their bytes, so
// that the order never depends on the order of reading.
bool EntryLess(const TNameOrder& order, const TFolderEntry& a, const TFolderEntry& b) {
  if (a.isFolder != b.isFolder) return a.isFolder;
  const int by = order.Compare(ShownName(a.name), ShownName(b.name));
  return by != 0 ? by < 0 : a.name < b.name;
}

// One item to put in, at its row in the list as it stands once the batch is in.
struct TInsert {
  std::size_t row;
  TFolderEntry entry;
};

// What one batch of a read does to the rows read so far, ascending by row.
struct TFeedBatch {
  std::vector<TInsert> inserts;
  bool last = false;
  bool failed = false;
};

// The read's side of the order, on the read's thread: every item handed over so far in order,
// with the keys that sort them, so that the window's thread only puts rows where they go.
// The keys go once the read ends.
class TSortedMirror {
 public:
  explicit TSortedMirror(bool foldersOnly) : foldersOnly_(foldersOnly) {}

  TFeedBatch Take(TFolderBatch&& batch) {
    std::vector<TKeyed> incoming;
    incoming.reserve(batch.items.size());
    for (TFolderItem& item : batch.items) {
      const bool isFolder = item.kind == TItemKind::Folder;
      if (foldersOnly_ && !isFolder) continue;
      const bool answered = item.kind != TItemKind::Unanswered;
      TKeyed keyed{order_.KeyOf(ShownName(item.name)), {std::move(item.name), isFolder, answered}};
      incoming.push_back(std::move(keyed));
    }
    std::sort(incoming.begin(), incoming.end(),
              [this](const TKeyed& a, const TKeyed& b) { return Less(a, b); });
    TFeedBatch out;
    out.last = batch.last;
    out.failed = batch.failed;
    out.inserts.reserve(incoming.size());
    std::vector<TKeyed> merged;
    merged.reserve(mirror_.size() + incoming.size());
    std::size_t old = 0;
    for (TKeyed& item : incoming) {
      while (old < mirror_.size() && !Less(item, mirror_[old])) {
        merged.push_back(std::move(mirror_[old++]));
      }
      out.inserts.push_back({merged.size(), item.entry});
      merged.push_back(std::move(item));
    }
    while (old < mirror_.size()) merged.push_back(std::move(mirror_[old++]));
    mirror_ = std::move(merged);
    if (batch.last) mirror_ = {};
    return out;
  }

 private:
  struct TKeyed {
    TNameOrder::TKey key;
    TFolderEntry entry;
  };
  bool Less(const TKeyed& a, const TKeyed& b) const {
    if (a.entry.isFolder != b.entry.isFolder) return a.entry.isFolder;
    const int by = order_.Compare(a.key, b.key);
    return by != 0 ? by < 0 : a.entry.name < b.entry.name;
  }

  bool foldersOnly_;
  TNameOrder order_;
  std::vector<TKeyed> mirror_;
};

// Past this many separate places in one batch the rows go in by one change of the layout
// rather than by one insertion each.
constexpr std::size_t kMaxInsertRuns = 32;

// The inserts of a batch as runs of consecutive rows: [begin, end) into inserts.
std::vector<std::pair<std::size_t, std::size_t>> RunsOf(const std::vector<TInsert>& inserts) {
  std::vector<std::pair<std::size_t, std::size_t>> runs;
  for (std::size_t i = 0; i < inserts.size(); ++i) {
    if (runs.empty() || inserts[i].row != inserts[i - 1].row + 1) runs.emplace_back(i, i);
    runs.back().second = i + 1;
  }
  return runs;
}

// rows with the batch put in; newRowOfOld[i] is where the old row i went.
template <typename T, typename Make>
std::vector<T> Merged(std::vector<T>& rows, std::vector<TInsert>& inserts, Make make,
                      std::vector<int>& newRowOfOld) {
  std::vector<T> merged;
  merged.reserve(rows.size() + inserts.size());
  newRowOfOld.resize(rows.size());
  std::size_t old = 0;
  for (TInsert& insert : inserts) {
    while (merged.size() < insert.row && old < rows.size()) {
      newRowOfOld[old] = static_cast<int>(merged.size());
      merged.push_back(std::move(rows[old++]));
    }
    merged.push_back(make(std::move(insert.entry)));
  }
  while (old < rows.size()) {
    newRowOfOld[old] = static_cast<int>(merged.size());
    merged.push_back(std::move(rows[old++]));
  }
  return merged;
}

// Puts a batch's rows into rows where the reader placed them, one insertion per run of
// neighbours, so that a view lays out only what came: beginInsert(first, last) and endInsert
// are the model's own calls. False, with nothing done, where the batch has too many places for
// that to pay: the caller merges it in one change of the layout.
template <typename T, typename Make, typename BeginInsert, typename EndInsert>
bool InsertedByRuns(std::vector<T>& rows, std::vector<TInsert>& inserts, Make make,
                    BeginInsert beginInsert, EndInsert endInsert) {
  const auto runs = RunsOf(inserts);
  if (runs.size() > kMaxInsertRuns) return false;
  for (const auto& [begin, end] : runs) {
    const auto first = static_cast<int>(inserts[begin].row);
    beginInsert(first, first + static_cast<int>(end - begin) - 1);
    std::vector<T> run;
    for (std::size_t i = begin; i < end; ++i) run.push_back(make(std::move(inserts[i].entry)));
    rows.insert(rows.begin() + first, std::make_move_iterator(run.begin()),
                std::make_move_iterator(run.end()));
    endInsert();
  }
  return true;
}

}  // namespace

// One read of one folder for a model: the read, and the batches that it has sorted and that
// wait for the window's thread. The read's thread posts one call to the context object when
// batches wait; the call hands them to onReady, unless this feed has gone meanwhile.
class TFolderFeed {
 public:
  TFolderFeed(QObject* context, const std::string& path, bool foldersOnly,
              std::function<void()> onReady)
      : inbox_(std::make_shared<TInbox>()) {
    inbox_->onReady = std::move(onReady);
    TFolderReadOptions options = Settings().read;
    options.foldersOnly = foldersOnly;
    auto mirror = std::make_shared<TSortedMirror>(foldersOnly);
    auto sink = [inbox = inbox_, mirror, context](TFolderBatch&& batch) {
      {
        // A feed that has gone needs no sorting done for it.
        std::lock_guard lock(inbox->mutex);
        if (!inbox->alive) return;
      }
      TFeedBatch sorted = mirror->Take(std::move(batch));
      std::lock_guard lock(inbox->mutex);
      if (!inbox->alive) return;
      inbox->ended = inbox->ended || sorted.last;
      inbox->batches.push_back(std::move(sorted));
      inbox->arrived.notify_all();
      if (inbox->wakePosted) return;
      inbox->wakePosted = true;
      // context lives while the feed does, and the feed's end waits for this lock.
      QMetaObject::invokeMethod(
          context,
          [weak = std::weak_ptr<TInbox>(inbox)] {
            // Both on the window's thread: a feed that has gone has said so here.
            const auto still = weak.lock();
            if (still && still->alive) still->onReady();
          },
          Qt::QueuedConnection);
    };
    read_ = std::make_unique<TFolderRead>(path, options, std::move(sink));
  }
  ~TFolderFeed() {
    {
      std::lock_guard lock(inbox_->mutex);
      inbox_->alive = false;
    }
    read_->Cancel();
    inbox_->onReady = nullptr;
  }
  TFolderFeed(const TFolderFeed&) = delete;
  TFolderFeed& operator=(const TFolderFeed&) = delete;

  // Waits at most timeout for the read's end; true once it has ended.
  bool WaitForEnd(std::chrono::milliseconds timeout) {
    std::unique_lock lock(inbox_->mutex);
    return inbox_->arrived.wait_for(lock, timeout, [&] { return inbox_->ended; });
  }
  // The batches waiting, in order; Ended once the last is among those taken.
  std::vector<TFeedBatch> Take() {
    std::lock_guard lock(inbox_->mutex);
    inbox_->wakePosted = false;
    taken_ = inbox_->ended;
    return std::exchange(inbox_->batches, {});
  }
  bool Ended() const { return taken_; }

 private:
  struct TInbox {
    std::mutex mutex;
    std::condition_variable arrived;
    std::vector<TFeedBatch> batches;
    bool ended = false;
    bool wakePosted = false;
    bool alive = true;
    std::function<void()> onReady;
  };
  std::shared_ptr<TInbox> inbox_;
  std::unique_ptr<TFolderRead> read_;
  bool taken_ = false;
};

void SetFolderReading(TFolderReading reading) { Settings() = std::move(reading); }
const TFolderReading& FolderReading() { return Settings(); }

QString ShownName(const std::string& name) {
  return QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
}

// ---------------------------------------------------------------------------------------
// TFolderListModel

TFolderListModel::TFolderListModel(QObject* parent) : QAbstractListModel(parent) {}

TFolderListModel::~TFolderListModel() = default;

bool TFolderListModel::SetFolder(const std::string& path) {
  auto feed = std::make_unique<TFolderFeed>(this, path, false, [this] { Drain(); });
  feed->WaitForEnd(Settings().wait);
  std::vector<TFeedBatch> batches = feed->Take();
  if (feed->Ended() && batches.back().failed) return false;
  beginResetModel();
  feed_.reset();
  folder_ = path;
  entries_.clear();
  std::vector<int> unused;
  for (TFeedBatch& batch : batches) {
    entries_ = Merged(
        entries_, batch.inserts, [](TFolderEntry&& e) { return std::move(e); }, unused);
  }
  if (!feed->Ended()) feed_ = std::move(feed);
  complete_ = !feed_;
  endResetModel();
  if (!feed_) emit ReadEnded();
  return true;
}

void TFolderListModel::Reload() {
  if (!SetFolder(folder_)) {
    // The folder has gone, or can no longer be read: it has no items.
    beginResetModel();
    feed_.reset();
    entries_.clear();
    complete_ = true;
    endResetModel();
    emit ReadEnded();
  }
}

void TFolderListModel::Cancel() { feed_.reset(); }

void TFolderListModel::Drain() {
  if (!feed_) return;
  std::vector<TFeedBatch> batches = feed_->Take();
  const bool ended = feed_->Ended();
  for (TFeedBatch& batch : batches) {
    std::vector<TInsert>& inserts = batch.inserts;
    if (InsertedByRuns(
            entries_, inserts, [](TFolderEntry&& e) { return std::move(e); },
            [this](int first, int last) { beginInsertRows({}, first, last); },
            [this] { endInsertRows(); })) {
      continue;
    }
    emit layoutAboutToBeChanged();
    std::vector<int> newRowOfOld;
    entries_ = Merged(
        entries_, inserts, [](TFolderEntry&& e) { return std::move(e); }, newRowOfOld);
    const QModelIndexList before = persistentIndexList();
    QModelIndexList after;
    for (const QModelIndex& old : before) {
      after.append(index(newRowOfOld[static_cast<std::size_t>(old.row())]));
    }
    changePersistentIndexList(before, after);
    emit layoutChanged();
  }
  if (ended) {
    feed_.reset();
    complete_ = true;
    emit ReadEnded();
  }
}

std::string TFolderListModel::Name(const QModelIndex& index) const {
  return index.isValid() ? entries_[static_cast<std::size_t>(index.row())].name : std::string();
}

std::string TFolderListModel::Path(const QModelIndex& index) const {
  return index.isValid() ? ChildPath(folder_, Name(index)) : std::string();
}

bool TFolderListModel::IsFolder(const QModelIndex& index) const {
  return index.isValid() && entries_[static_cast<std::size_t>(index.row())].isFolder;
}

QModelIndex TFolderListModel::IndexOf(const std::string& name) const {
  for (std::size_t row = 0; row < entries_.size(); ++row) {
    if (entries_[row].name == name) return index(static_cast<int>(row));
  }
  return {};
}

int TFolderListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(entries_.size());
}

QVariant TFolderListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  const TFolderEntry& entry = entries_[static_cast<std::size_t>(index.row())];
  switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
      return ShownName(entry.name);
    case Qt::DecorationRole: {
      QIcon& icon = entry.isFolder ? folderIcon_ : fileIcon_;
      if (icon.isNull()) {
        icon = iconProvider_.icon(entry.isFolder ? QAbstractFileIconProvider::Folder
                                                 : QAbstractFileIconProvider::File);
      }
      return icon;
    }
    default:
      return {};
  }
}

Qt::ItemFlags TFolderListModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  // An item that did not answer cannot be chosen: reading it as a data file would block the
  // window's thread as long as its mount hangs.
  if (!entries_[static_cast<std::size_t>(index.row())].answered) {
    return Qt::ItemNeverHasChildren;
  }
  Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
  // The read's rows are placed by the order they had when read.
  if (!Reading()) flags |= Qt::ItemIsEditable;
  return flags;
}

bool TFolderListModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (!index.isValid() || role != Qt::EditRole || Reading()) return false;
  const auto row = static_cast<std::size_t>(index.row());
  TFolderEntry& entry = entries_[row];
  const QString typed = value.toString();
  // An edit left as it was renames nothing, also where the name is shown with U+FFFD.
  if (typed == ShownName(entry.name)) return true;
  const std::string name = typed.toStdString();
  if (!RenameItem(folder_, entry.name, name)) return false;
  entry.name = name;
  emit dataChanged(index, index);
  Place(row);
  return true;
}

// Moves the item at row to where its name now belongs.
void TFolderListModel::Place(std::size_t row) {
  const TNameOrder order;
  const TFolderEntry& moved = entries_[row];
  const auto less = [&](const TFolderEntry& other, const TFolderEntry& item) {
    return EntryLess(order, other, item);
  };
  // Where it goes among the others, counted without it.
  std::size_t place = static_cast<std::size_t>(
      std::lower_bound(entries_.begin(), entries_.begin() + static_cast<std::ptrdiff_t>(row), moved,
                       less) -
      entries_.begin());
  if (place == row) {
    place = static_cast<std::size_t>(
                std::lower_bound(entries_.begin() + static_cast<std::ptrdiff_t>(row) + 1,
                                 entries_.end(), moved, less) -
                entries_.begin()) -
            1;
  }
  if (place == row) return;
  // beginMoveRows names the row before which the item goes, as the rows stand before.
  const int destination = static_cast<int>(place > row ? place + 1 : place);
  beginMoveRows({}, static_cast<int>(row), static_cast<int>(row), {}, destination);
  TFolderEntry item = std::move(entries_[row]);
  entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(row));
  entries_.insert(entries_.begin() + static_cast<std::ptrdiff_t>(place), std::move(item));
  endMoveRows();
}

// ---------------------------------------------------------------------------------------
// TFolderTreeModel

struct TFolderTreeModel::Node {
  std::string name;  // "/" for the root folder
  Node* parent = nullptr;
  std::vector<std::unique_ptr<Node>> children;
  bool loaded = false;                // read whole
  std::unique_ptr<TFolderFeed> feed;  // while being read

  int Row() const {
    const auto& siblings = parent->children;
    for (std::size_t i = 0; i < siblings.size(); ++i) {
      if (siblings[i].get() == this) return static_cast<int>(i);
    }
    return -1;
  }
};

TFolderTreeModel::TFolderTreeModel(QObject* parent)
    : QAbstractItemModel(parent), top_(std::make_unique<Node>()) {
  top_->loaded = true;
  auto root = std::make_unique<Node>();
  root->name.push_back('/');
  root->parent = top_.get();
  top_->children.push_back(std::move(root));
  folderIcon_ = QFileIconProvider().icon(QAbstractFileIconProvider::Folder);
}

TFolderTreeModel::~TFolderTreeModel() = default;

TFolderTreeModel::Node* TFolderTreeModel::NodeOf(const QModelIndex& index) const {
  return index.isValid() ? static_cast<Node*>(index.internalPointer()) : top_.get();
}

QModelIndex TFolderTreeModel::IndexOfNode(Node* node) const {
  if (node == top_.get()) return {};
  return createIndex(node->Row(), 0, node);
}

std::string TFolderTreeModel::PathOf(const Node* node) const {
  if (node == top_.get()) return {};
  if (node->parent == top_.get()) return node->name;
  return ChildPath(PathOf(node->parent), node->name);
}

std::string TFolderTreeModel::Path(const QModelIndex& index) const {
  return index.isValid() ? PathOf(NodeOf(index)) : std::string();
}

void TFolderTreeModel::Load(Node* node, std::chrono::milliseconds wait) {
  if (node->loaded || node->feed) return;
  node->feed =
      std::make_unique<TFolderFeed>(this, PathOf(node), true, [this, node] { Drain(node); });
  if (wait.count() > 0) node->feed->WaitForEnd(wait);
  Drain(node);
}

void TFolderTreeModel::CancelReads() { CancelReads(top_.get()); }

void TFolderTreeModel::CancelReads(Node* node) {
  if (node->feed) {
    // A folder read in part is read again, whole, when next unfolded.
    node->feed.reset();
    if (!node->children.empty()) {
      beginRemoveRows(IndexOfNode(node), 0, static_cast<int>(node->children.size()) - 1);
      node->children.clear();
      endRemoveRows();
    }
    return;
  }
  for (const auto& child : node->children) CancelReads(child.get());
}

void TFolderTreeModel::Drain(Node* node) {
  if (!node->feed) return;
  std::vector<TFeedBatch> batches = node->feed->Take();
  const bool ended = node->feed->Ended();
  const QModelIndex index = IndexOfNode(node);
  const auto make = [node](TFolderEntry&& entry) {
    auto child = std::make_unique<Node>();
    child->name = std::move(entry.name);
    child->parent = node;
    return child;
  };
  for (TFeedBatch& batch : batches) {
    std::vector<TInsert>& inserts = batch.inserts;
    if (InsertedByRuns(
            node->children, inserts, make,
            [this, &index](int first, int last) { beginInsertRows(index, first, last); },
            [this] { endInsertRows(); })) {
      continue;
    }
    emit layoutAboutToBeChanged({QPersistentModelIndex(index)});
    std::vector<int> newRowOfOld;
    node->children = Merged(node->children, inserts, make, newRowOfOld);
    const QModelIndexList before = persistentIndexList();
    QModelIndexList after;
    for (const QModelIndex& old : before) {
      Node* at = NodeOf(old);
      after.append(at->parent == node ? createIndex(at->Row(), 0, at) : old);
    }
    changePersistentIndexList(before, after);
    emit layoutChanged({QPersistentModelIndex(index)});
  }
  if (!ended) return;
  node->feed.reset();
  node->loaded = true;
  // Without folders, the mark that promised some goes.
  if (node->children.empty()) emit dataChanged(index, index);
  emit FolderRead(index);
}

TFolderTreeModel::Node* TFolderTreeModel::Walk(const std::string& path, bool* pending) {
  *pending = false;
  const std::string clean = CleanPath(path);
  if (clean.empty()) return nullptr;
  // One wait for the whole way down, however many folders on it are slow.
  const auto deadline = std::chrono::steady_clock::now() + Settings().wait;
  Node* node = top_->children.front().get();
  std::size_t begin = 1;
  while (begin < clean.size()) {
    std::size_t end = clean.find('/', begin);
    if (end == std::string::npos) end = clean.size();
    const std::string part = clean.substr(begin, end - begin);
    Load(node, std::max(std::chrono::duration_cast<std::chrono::milliseconds>(
                            deadline - std::chrono::steady_clock::now()),
                        std::chrono::milliseconds(0)));
    Node* next = nullptr;
    for (const auto& child : node->children) {
      if (child->name == part) next = child.get();
    }
    if (next == nullptr) {
      *pending = !node->loaded;
      return nullptr;
    }
    node = next;
    begin = end + 1;
  }
  return node;
}

QModelIndex TFolderTreeModel::IndexOf(const std::string& path) {
  bool pending = false;
  Node* node = Walk(path, &pending);
  return node != nullptr ? IndexOfNode(node) : QModelIndex();
}

bool TFolderTreeModel::Pending(const std::string& path) {
  bool pending = false;
  Walk(path, &pending);
  return pending;
}

void TFolderTreeModel::Reload() {
  beginResetModel();
  Node* root = top_->children.front().get();
  root->children.clear();
  root->feed.reset();
  root->loaded = false;
  endResetModel();
}

QModelIndex TFolderTreeModel::index(int row, int column, const QModelIndex& parent) const {
  const Node* node = NodeOf(parent);
  if (column != 0 || row < 0 || row >= static_cast<int>(node->children.size())) return {};
  return createIndex(row, 0, node->children[static_cast<std::size_t>(row)].get());
}

QModelIndex TFolderTreeModel::parent(const QModelIndex& index) const {
  if (!index.isValid()) return {};
  return IndexOfNode(NodeOf(index)->parent);
}

int TFolderTreeModel::rowCount(const QModelIndex& parent) const {
  if (parent.column() > 0) return 0;
  return static_cast<int>(NodeOf(parent)->children.size());
}

int TFolderTreeModel::columnCount(const QModelIndex& /*parent*/) const { return 1; }

bool TFolderTreeModel::hasChildren(const QModelIndex& parent) const {
  if (parent.column() > 0) return false;
  const Node* node = NodeOf(parent);
  // A folder not read yet may hold folders; reading every folder to know would cost a read
  // of each shown one.
  return !node->loaded || !node->children.empty();
}

bool TFolderTreeModel::canFetchMore(const QModelIndex& parent) const {
  const Node* node = NodeOf(parent);
  return !node->loaded && !node->feed;
}

void TFolderTreeModel::fetchMore(const QModelIndex& parent) {
  Load(NodeOf(parent), Settings().wait);
}

QVariant TFolderTreeModel::headerData(int, Qt::Orientation, int) const { return {}; }

QVariant TFolderTreeModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  const Node* node = NodeOf(index);
  switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
      return ShownName(node->name);
    case Qt::DecorationRole:
      return folderIcon_;
    default:
      return {};
  }
}

Qt::ItemFlags TFolderTreeModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
  const Node* above = NodeOf(index)->parent;
  // The root cannot be renamed, nor a folder among others still being read, which are placed
  // by the order they had when read.
  if (above != top_.get() && !above->feed) flags |= Qt::ItemIsEditable;
  return flags;
}

bool TFolderTreeModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (!index.isValid() || role != Qt::EditRole) return false;
  Node* node = NodeOf(index);
  if (node->parent == top_.get() || node->parent->feed) return false;
  const QString typed = value.toString();
  if (typed == ShownName(node->name)) return true;
  const std::string name = typed.toStdString();
  if (!RenameItem(PathOf(node->parent), node->name, name)) return false;
  node->name = name;
  emit dataChanged(index, index);
  // The renamed folder takes its place among its neighbours.
  Node* parentNode = node->parent;
  const QModelIndex parentIndex = IndexOfNode(parentNode);
  emit layoutAboutToBeChanged({QPersistentModelIndex(parentIndex)});
  const QModelIndexList before = persistentIndexList();
  const TNameOrder order;
  std::stable_sort(parentNode->children.begin(), parentNode->children.end(),
                   [&](const std::unique_ptr<Node>& a, const std::unique_ptr<Node>& b) {
                     return EntryLess(order, {a->name, true, true}, {b->name, true, true});
                   });
  QModelIndexList after;
  for (const QModelIndex& old : before) {
    after.append(createIndex(NodeOf(old)->Row(), old.column(), NodeOf(old)));
  }
  changePersistentIndexList(before, after);
  emit layoutChanged({QPersistentModelIndex(parentIndex)});
  return true;
}
