/*
 * Drives TFolderRead and IsFolderWithin against real temporary folders and compares what comes out
 * with what was put in. A read starts on construction and hands batches to a sink; TCollected
 * gathers them under its mutex, and the test sleeps until the batch marked last arrives. Hanging
 * look-ups are staged with a TBlockingStat passed in through the options. The number of abandoned
 * threads is shared by the tests of one process, so the tests that leave threads behind release
 * them and wait for zero before they end.
 */
#include "platform/folder_reader.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "tests/support/blocking_stat.h"
#include "tests/support/held_clock.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Owns a fresh folder for one test and deletes it with its contents on destruction. remove_all
// removes symlinks themselves and does not follow them, so links inside the folder are harmless.
class TempFolder {
 public:
  TempFolder() {
    // mkdtemp overwrites the XXXXXX in place, so it needs a writable string; path_ copies the
    // result before pattern goes out of scope.
    std::string pattern = (fs::temp_directory_path() / "folder_reader_XXXXXX").string();
    path_ = ::mkdtemp(pattern.data());
  }
  ~TempFolder() { fs::remove_all(path_); }
  const fs::path& Path() const { return path_; }
  // The temporary stream closes at the end of the statement, so the one-byte file is complete when
  // this returns.
  void File(const std::string& name) const { std::ofstream(path_ / name) << "x"; }

 private:
  fs::path path_;
};

// Everything one read handed over, gathered as it came.
struct TCollected {
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<TFolderBatch> batches;
  bool last = false;

  // The callback keeps a bare pointer to this object, so the TCollected has to outlive the read.
  // The tests declare it first, which makes the read be destroyed before it.
  TFolderRead::TSink Sink() {
    return [this](TFolderBatch&& batch) {
      std::lock_guard lock(mutex);
      // The flag is read before the batch is moved from, and it stays set once raised, so a wait
      // that begins after the last batch still succeeds.
      last = last || batch.last;
      batches.push_back(std::move(batch));
      changed.notify_all();
    };
  }
  // Returns false if the bound passes without a last batch. Callers assert on it, since the checks
  // that follow need the finished list.
  bool WaitForLast(std::chrono::milliseconds bound) {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, bound, [&] { return last; });
  }
  // Merges the batches into a map sorted by name, so the order of arrival does not matter to a
  // comparison. A repeated name fails the test but keeps its first kind.
  std::map<std::string, TItemKind> Items() {
    std::lock_guard lock(mutex);
    std::map<std::string, TItemKind> items;
    for (const TFolderBatch& batch : batches) {
      for (const TFolderItem& item : batch.items) {
        EXPECT_TRUE(items.emplace(item.name, item.kind).second) << item.name << " came twice";
      }
    }
    return items;
  }
};

// prefix and the decimal digits of i ("f" + std::to_string(i) trips GCC 12's -Wrestrict).
std::string Numbered(const char* prefix, int i) {
  std::string name = prefix;
  name += std::to_string(i);
  return name;
}

// Polls every 5 ms and tests the condition before the deadline, so it is checked at least once
// even with a zero bound.
bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds bound) {
  const auto end = std::chrono::steady_clock::now() + bound;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(5ms);
  }
  return true;
}

TEST(FolderRead, HandsOverFoldersFilesAndWhatLinksNameAndNothingElse) {
  TempFolder folder;
  const fs::path& p = folder.Path();
  fs::create_directory(p / "sub");
  folder.File("a.txt");
  folder.File(".hidden");
  fs::create_directory(p / ".hidden-folder");
  fs::create_symlink("a.txt", p / "to-file");
  fs::create_symlink("sub", p / "to-folder");
  // Neither this link nor the one to itself leads to an item. Both must be left out without
  // marking the read as failed.
  fs::create_symlink("nowhere", p / "dangling");
  fs::create_symlink("loop", p / "loop");
  // This target is an absolute path and itself a link, so two links have to be followed to reach
  // sub. The relative targets resolve against the folder holding the link.
  fs::create_symlink(p / "to-folder", p / "to-link-to-folder");
  ASSERT_EQ(::mkfifo((p / "fifo").c_str(), 0600), 0);
  const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string socketPath = (p / "socket").string();
  // Strictly less leaves room for the terminating NUL, which the zeroed address already supplies.
  ASSERT_LT(socketPath.size(), sizeof(address.sun_path));
  std::copy(socketPath.begin(), socketPath.end(), address.sun_path);
  // Binding is what creates the socket's entry in the folder.
  ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
  fs::create_symlink("fifo", p / "to-fifo");

  using K = TItemKind;
  const std::map<std::string, K> all = {{"sub", K::Folder},
                                        {"a.txt", K::File},
                                        {"to-file", K::File},
                                        {"to-folder", K::Folder},
                                        {"to-link-to-folder", K::Folder}};
  const std::map<std::string, K> folders = {
      {"sub", K::Folder}, {"to-folder", K::Folder}, {"to-link-to-folder", K::Folder}};
  for (const bool foldersOnly : {false, true}) {
    SCOPED_TRACE(foldersOnly ? "folders only" : "everything");
    TCollected got;
    TFolderReadOptions options;
    options.foldersOnly = foldersOnly;
    TFolderRead read(p.string(), options, got.Sink());
    ASSERT_TRUE(got.WaitForLast(10s));
    EXPECT_EQ(got.Items(), foldersOnly ? folders : all);
    EXPECT_FALSE(got.batches.back().failed);
  }
  ::close(sock);
}

TEST(FolderRead, AFolderThatCannotBeOpenedEndsTheReadWithItsError) {
  TempFolder folder;
  folder.File("file");
  const struct {
    std::string path;
    int error;
  } cases[] = {{(folder.Path() / "missing").string(), ENOENT},
               {(folder.Path() / "file").string(), ENOTDIR}};
  for (const auto& c : cases) {
    TCollected got;
    TFolderRead read(c.path, {}, got.Sink());
    ASSERT_TRUE(got.WaitForLast(10s));
    // The error arrives in a single batch that is also the last one, with no items before it.
    ASSERT_EQ(got.batches.size(), 1u) << c.path;
    EXPECT_TRUE(got.batches[0].failed) << c.path;
    EXPECT_EQ(got.batches[0].error, c.error) << c.path;
    EXPECT_TRUE(got.batches[0].items.empty()) << c.path;
  }
}

TEST(FolderRead, ALargeFolderComesInBoundedBatchesEachItemOnce) {
  TempFolder folder;
  constexpr int kFiles = 10000;
  for (int i = 0; i < kFiles; ++i) folder.File(Numbered("f", i));
  TCollected got;
  TFolderReadOptions options;
  options.batchSize = 1000;
  options.batchDelay = 1h;  // so only the size sends a batch
  TFolderRead read(folder.Path().string(), options, got.Sink());
  ASSERT_TRUE(got.WaitForLast(20s));
  EXPECT_EQ(got.Items().size(), std::size_t{kFiles});
  for (std::size_t i = 0; i < got.batches.size(); ++i) {
    EXPECT_LE(got.batches[i].items.size(), 1000u);
    EXPECT_EQ(got.batches[i].last, i + 1 == got.batches.size());
  }
  // With at most 1000 items in a batch, 10000 files need at least 10 batches.
  EXPECT_GE(got.batches.size(), std::size_t{kFiles / 1000});
}

// A link into a hung mount blocks its look-up for the mount's timeout: the read hands it over
// unanswered after the patience, and every other item, looked up before or after it, as what
// it is.
TEST(FolderRead, AnItemThatDoesNotAnswerComesUnansweredWithoutHoldingTheOthersBack) {
  TempFolder folder;
  const fs::path& p = folder.Path();
  fs::create_directory(p / "sub");
  folder.File("a.txt");
  std::vector<std::string> links;
  for (int i = 0; i < 20; ++i) {
    links.push_back(Numbered("link", i));
    // Odd numbers link to the folder and even ones to the file, so the two blocked links, 7 and
    // 12, cover one of each.
    fs::create_symlink(i % 2 ? "sub" : "a.txt", p / links.back());
  }
  const auto stat = std::make_shared<TBlockingStat>();
  stat->blocked = {"link7", "link12"};
  TCollected got;
  TFolderReadOptions options;
  options.patience = 100ms;
  options.statAt = TBlockingStat::For(stat);
  const auto start = std::chrono::steady_clock::now();
  TFolderRead read(p.string(), options, got.Sink());
  ASSERT_TRUE(got.WaitForLast(5s));
  // Two hung look-ups at 100 ms of patience cost about 200 ms even one after the other, well
  // inside this limit.
  EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
  const auto items = got.Items();
  // The 20 links plus sub and a.txt.
  EXPECT_EQ(items.size(), 22u);
  for (int i = 0; i < 20; ++i) {
    const TItemKind expected = i == 7 || i == 12 ? TItemKind::Unanswered
                               : i % 2           ? TItemKind::Folder
                                                 : TItemKind::File;
    EXPECT_EQ(items.at(links[i]), expected) << links[i];
  }
  // One thread is left behind for each blocked look-up, and it stays until the look-up returns.
  EXPECT_EQ(AbandonedFolderThreads(), 2);
  stat->Release();
  EXPECT_TRUE(WaitUntil([] { return AbandonedFolderThreads() == 0; }, 5s));
}

// Leaving the screen or pressing F5 again while a look-up hangs: the read lets the sink go at
// once and never calls it again, also once the look-up answers.
TEST(FolderRead, CancelReturnsAtOnceWhileALookUpHangsAndNothingComesAfterIt) {
  TempFolder folder;
  fs::create_symlink("nowhere", folder.Path() / "hung");
  const auto stat = std::make_shared<TBlockingStat>();
  stat->blocked = {"hung"};
  auto got = std::make_shared<TCollected>();
  TFolderReadOptions options;
  // Far longer than the test needs, so the look-up is still being waited for when the read is
  // destroyed, rather than already given up.
  options.patience = 10s;
  options.statAt = TBlockingStat::For(stat);
  auto read = std::make_unique<TFolderRead>(folder.Path().string(), options, got->Sink());
  // Destroying the read before the look-up has begun would not exercise the hang, so wait until
  // the stat has been entered.
  ASSERT_TRUE(WaitUntil(
      [&] {
        std::lock_guard lock(stat->mutex);
        return stat->calls == 1;
      },
      5s));
  const THeldClock clock;
  read.reset();
  EXPECT_LT(clock.Elapsed().count(), 100);
  // Counted after the read is gone, so batches delivered before the cancel do not matter.
  const std::size_t before = got->batches.size();
  stat->Release();
  EXPECT_TRUE(WaitUntil([] { return AbandonedFolderThreads() == 0; }, 5s));
  // Gives a late call to the sink time to show up after the hung thread has finished.
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(got->batches.size(), before);
  EXPECT_FALSE(got->last);
}

// Links into one dead share all hang: past the bound no more threads are left behind, and the
// rest come unanswered without a look-up.
TEST(FolderRead, PastTheBoundOfThreadsLeftBehindTheRestComeUnanswered) {
  TempFolder folder;
  // Eight links more than the bound, so the last eight find no thread to spend.
  constexpr int kLinks = kMaxAbandonedFolderThreads + 8;
  const auto stat = std::make_shared<TBlockingStat>();
  for (int i = 0; i < kLinks; ++i) {
    const std::string name = Numbered("dead", i);
    fs::create_symlink("nowhere", folder.Path() / name);
    stat->blocked.push_back(name);
  }
  TCollected got;
  TFolderReadOptions options;
  options.patience = 20ms;
  options.statAt = TBlockingStat::For(stat);
  TFolderRead read(folder.Path().string(), options, got.Sink());
  ASSERT_TRUE(got.WaitForLast(10s));
  const auto items = got.Items();
  EXPECT_EQ(items.size(), std::size_t{kLinks});
  EXPECT_TRUE(std::all_of(items.begin(), items.end(),
                          [](const auto& item) { return item.second == TItemKind::Unanswered; }));
  {
    std::lock_guard lock(stat->mutex);
    // The calls stop exactly at the bound although more links came unanswered. This relies on no
    // abandoned threads remaining from an earlier test.
    EXPECT_EQ(stat->calls, kMaxAbandonedFolderThreads);
  }
  stat->Release();
  EXPECT_TRUE(WaitUntil([] { return AbandonedFolderThreads() == 0; }, 5s));
}

TEST(IsFolderWithin, TellsFoldersFromTheRest) {
  TempFolder folder;
  folder.File("file");
  fs::create_symlink(".", folder.Path() / "to-self");
  const struct {
    std::string name;
    bool isFolder;
  } cases[] = {{"", true}, {"to-self", true}, {"file", false}, {"missing", false}};
  for (const auto& c : cases) {
    EXPECT_EQ(IsFolderWithin((folder.Path() / c.name).string(), 5s), c.isFolder) << c.name;
  }
}

}  // namespace
