/* A file system that never answers: its root is a folder holding one folder, "dir", and every
 * look-up below the root sleeps until the file system is stopped, as a dead network share's
 * do. The large-folder test links into it to check that the folder views stay answering.
 *
 *   hung_fs MOUNTPOINT      (run as root; foreground; stopped by SIGTERM or fusermount3 -u)
 *
 * Built by the test: cc hung_fs.c $(pkg-config --cflags --libs fuse3) */
#define FUSE_USE_VERSION 31

#include <errno.h>
#include <fuse.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

static int hung_getattr(const char *path, struct stat *st, struct fuse_file_info *fi) {
  (void)fi;
  memset(st, 0, sizeof *st);
  if (strcmp(path, "/") == 0) {
    st->st_mode = S_IFDIR | 0755;
    st->st_nlink = 3;
    return 0;
  }
  /* Far longer than any test: the file system's end wakes nothing here, the kernel simply
   * fails the waiting calls once the connection is gone. */
  for (;;) pause();
  return -EIO;
}

static int hung_readdir(const char *path, void *buf, fuse_fill_dir_t fill, off_t offset,
                        struct fuse_file_info *fi, enum fuse_readdir_flags flags) {
  (void)offset;
  (void)fi;
  (void)flags;
  if (strcmp(path, "/") != 0) return -ENOENT;
  fill(buf, ".", NULL, 0, 0);
  fill(buf, "..", NULL, 0, 0);
  fill(buf, "dir", NULL, 0, 0);
  return 0;
}

static const struct fuse_operations operations = {
    .getattr = hung_getattr,
    .readdir = hung_readdir,
};

int main(int argc, char *argv[]) {
  if (argc != 2) {
    static const char usage[] = "usage: hung_fs MOUNTPOINT\n";
    (void)!write(2, usage, sizeof usage - 1);
    return 2;
  }
  /* Foreground, and several threads: a sleeping look-up must not hold up the root's. */
  char *args[] = {argv[0], "-f", "-o", "fsname=hung", argv[1], NULL};
  return fuse_main(5, args, &operations, NULL);
}
