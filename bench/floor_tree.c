/* The floor of publishing: every regular file under SRC written again under
 * DST (the folders made), each through a buffer of 1 MiB and fsync'd, as a
 * site's pages are. Usage: qm_floor_tree SRC DST */
#include <fcntl.h>
#include <ftw.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

static const char* src;
static const char* dst;
static char buffer[1 << 20];

static void Fail(const char* what, const char* path) {
    fprintf(stderr, "qm_floor_tree: %s %s\n", what, path);
    exit(1);
}

static int Copy(const char* path, const struct stat* st, int type, struct FTW* ftw) {
    (void)st;
    (void)ftw;
    char target[4096];
    if (snprintf(target, sizeof target, "%s%s", dst, path + strlen(src)) >= (int)sizeof target)
        Fail("path too long", path);
    if (type == FTW_D) {
        mkdir(target, 0755);
        return 0;
    }
    if (type != FTW_F)
        return 0;
    const int in = open(path, O_RDONLY);
    const int out = open(target, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0)
        Fail("open", path);
    for (;;) {
        const ssize_t n = read(in, buffer, sizeof buffer);
        if (n < 0)
            Fail("read", path);
        if (n == 0)
            break;
        for (ssize_t done = 0; done < n;) {
            const ssize_t k = write(out, buffer + done, (size_t)(n - done));
            if (k <= 0)
                Fail("write", target);
            done += k;
        }
    }
    if (fsync(out) != 0 || close(out) != 0)
        Fail("fsync", target);
    close(in);
    return 0;
}

int main(int argc, char** argv) {
    if (argc != 3)
        Fail("usage:", "qm_floor_tree SRC DST");
    src = argv[1];
    dst = argv[2];
    return nftw(src, Copy, 16, FTW_PHYS) != 0;
}
