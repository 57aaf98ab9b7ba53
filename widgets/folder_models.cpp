#include "widgets/folder_models.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCollator>
#include <QFileIconProvider>
#include <QFileInfo>
#include <algorithm>
#include <numeric>

#include "platform/path_text.h"

namespace {

// The collation of the views: digits as numbers, case ignored.
QCollator NameCollator() {
  QCollator collator;
  collator.setNumericMode(true);
  collator.setCaseSensitivity(Qt::CaseInsensitive);
  return collator;
}

// The order of the items: folders first, then by shown name; names that collate alike (a.txt
// and A.txt) by their bytes, so that the order never depends on the order of reading.
void SortEntries(std::vector<TFolderEntry>& entries) {
  // Not QCollatorSortKey: under the C locale its keys tell upper from lower case.
  const QCollator collator = NameCollator();
  std::vector<QString> keys;
  keys.reserve(entries.size());
  for (const TFolderEntry& entry : entries) keys.push_back(ShownName(entry.name));
  std::vector<std::size_t> order(entries.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    if (entries[a].isFolder != entries[b].isFolder) return entries[a].isFolder;
    const int by = collator.compare(keys[a], keys[b]);
    if (by != 0) return by < 0;
    return entries[a].name < entries[b].name;
  });
  std::vector<TFolderEntry> sorted;
  sorted.reserve(entries.size());
  for (std::size_t i : order) sorted.push_back(std::move(entries[i]));
  entries = std::move(sorted);
}

// Renames the item from in folder to the name typed. A name that holds a separator or is
// empty, and a name that another item already has, are refused, as the file system would
// otherwise move the item or replace the other one.
bool RenameItem(const std::string& folder, const std::string& from, const std::string& to) {
  if (to.empty() || to == "." || to == ".." || to.find('/') != std::string::npos ||
      to.find('\0') != std::string::npos) {
    return false;
  }
  struct stat st;
  const std::string target = ChildPath(folder, to);
  if (::lstat(target.c_str(), &st) == 0) return false;
  return ::rename(ChildPath(folder, from).c_str(), target.c_str()) == 0;
}

QIcon IconOf(const QFileIconProvider& provider, const std::string& path, bool isFolder) {
  const QString shown = ShownName(path);
  // A path that is no UTF-8 cannot be handed to the icon lookup; its kind still can.
  if (shown.toStdString() != path) {
    return provider.icon(isFolder ? QAbstractFileIconProvider::Folder
                                  : QAbstractFileIconProvider::File);
  }
  return provider.icon(QFileInfo(shown));
}
}  // namespace

bool IsFolderPath(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::vector<TFolderEntry> ReadFolder(const std::string& path, bool foldersOnly) {
  std::vector<TFolderEntry> entries;
  DIR* folder = ::opendir(path.c_str());
  if (folder == nullptr) return entries;
  const int fd = ::dirfd(folder);
  while (const dirent* item = ::readdir(folder)) {
    const std::string name = item->d_name;
    if (name.empty() || name[0] == '.') continue;
    bool isFolder = item->d_type == DT_DIR;
    bool isFile = item->d_type == DT_REG;
    if (item->d_type == DT_LNK || item->d_type == DT_UNKNOWN) {
      struct stat st;
      if (::fstatat(fd, item->d_name, &st, 0) != 0) continue;
      isFolder = S_ISDIR(st.st_mode);
      isFile = S_ISREG(st.st_mode);
    }
    if (isFolder || (isFile && !foldersOnly)) entries.push_back({name, isFolder});
  }
  ::closedir(folder);
  SortEntries(entries);
  return entries;
}

QString ShownName(const std::string& name) {
  return QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
}

// ---------------------------------------------------------------------------------------
// TFolderListModel

TFolderListModel::TFolderListModel(QObject* parent) : QAbstractListModel(parent) {}

void TFolderListModel::SetFolder(const std::string& path) {
  beginResetModel();
  folder_ = path;
  entries_ = ReadFolder(folder_, false);
  icons_.assign(entries_.size(), QIcon());
  endResetModel();
}

void TFolderListModel::Reload() { SetFolder(folder_); }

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
  const auto row = static_cast<std::size_t>(index.row());
  const TFolderEntry& entry = entries_[row];
  switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
      return ShownName(entry.name);
    case Qt::DecorationRole:
      if (icons_[row].isNull())
        icons_[row] = IconOf(iconProvider_, ChildPath(folder_, entry.name), entry.isFolder);
      return icons_[row];
    default:
      return {};
  }
}

Qt::ItemFlags TFolderListModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsEditable | Qt::ItemNeverHasChildren;
}

bool TFolderListModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (!index.isValid() || role != Qt::EditRole) return false;
  TFolderEntry& entry = entries_[static_cast<std::size_t>(index.row())];
  const QString typed = value.toString();
  // An edit left as it was renames nothing, also where the name is shown with U+FFFD.
  if (typed == ShownName(entry.name)) return true;
  const std::string name = typed.toStdString();
  if (!RenameItem(folder_, entry.name, name)) return false;
  entry.name = name;
  icons_[static_cast<std::size_t>(index.row())] = QIcon();
  emit dataChanged(index, index);
  Sort();
  return true;
}

void TFolderListModel::Sort() {
  emit layoutAboutToBeChanged();
  const QModelIndexList before = persistentIndexList();
  std::vector<std::string> names;
  for (const QModelIndex& index : before) names.push_back(Name(index));
  SortEntries(entries_);
  icons_.assign(entries_.size(), QIcon());
  QModelIndexList after;
  for (const std::string& name : names) after.append(IndexOf(name));
  changePersistentIndexList(before, after);
  emit layoutChanged();
}

// ---------------------------------------------------------------------------------------
// TFolderTreeModel

struct TFolderTreeModel::Node {
  std::string name;  // "/" for the root folder
  Node* parent = nullptr;
  std::vector<std::unique_ptr<Node>> children;
  bool loaded = false;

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

void TFolderTreeModel::Load(Node* node) {
  if (node->loaded) return;
  std::vector<TFolderEntry> folders = ReadFolder(PathOf(node), true);
  const QModelIndex index = IndexOfNode(node);
  if (folders.empty()) {
    node->loaded = true;
    // The mark that promised folders goes.
    emit dataChanged(index, index);
    return;
  }
  beginInsertRows(index, 0, static_cast<int>(folders.size()) - 1);
  for (TFolderEntry& folder : folders) {
    auto child = std::make_unique<Node>();
    child->name = std::move(folder.name);
    child->parent = node;
    node->children.push_back(std::move(child));
  }
  node->loaded = true;
  endInsertRows();
}

QModelIndex TFolderTreeModel::IndexOf(const std::string& path) {
  const std::string clean = CleanPath(path);
  if (clean.empty()) return {};
  Node* node = top_->children.front().get();
  std::size_t begin = 1;
  while (begin < clean.size()) {
    std::size_t end = clean.find('/', begin);
    if (end == std::string::npos) end = clean.size();
    const std::string part = clean.substr(begin, end - begin);
    Load(node);
    Node* next = nullptr;
    for (const auto& child : node->children) {
      if (child->name == part) next = child.get();
    }
    if (next == nullptr) return {};
    node = next;
    begin = end + 1;
  }
  return IndexOfNode(node);
}

void TFolderTreeModel::Reload() {
  beginResetModel();
  Node* root = top_->children.front().get();
  root->children.clear();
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
  const Node* node = NodeOf(parent);
  return node->loaded ? static_cast<int>(node->children.size()) : 0;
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
  return !NodeOf(parent)->loaded;
}

void TFolderTreeModel::fetchMore(const QModelIndex& parent) { Load(NodeOf(parent)); }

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
  if (NodeOf(index)->parent != top_.get()) flags |= Qt::ItemIsEditable;
  return flags;
}

bool TFolderTreeModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (!index.isValid() || role != Qt::EditRole) return false;
  Node* node = NodeOf(index);
  if (node->parent == top_.get()) return false;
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
  std::vector<TFolderEntry> names;
  for (const auto& child : parentNode->children) names.push_back({child->name, true});
  std::vector<std::unique_ptr<Node>> children = std::move(parentNode->children);
  SortEntries(names);
  for (const TFolderEntry& entry : names) {
    for (auto& child : children) {
      if (child && child->name == entry.name) parentNode->children.push_back(std::move(child));
    }
  }
  QModelIndexList after;
  for (const QModelIndex& old : before) {
    after.append(createIndex(NodeOf(old)->Row(), old.column(), NodeOf(old)));
  }
  changePersistentIndexList(before, after);
  emit layoutChanged({QPersistentModelIndex(parentIndex)});
  return true;
}
