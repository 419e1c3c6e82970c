/* The floor of `quillmere-cli set` on a large glossary, and of a plain write
 * of a site's bytes: the bytes of SRC written to DST (created or truncated)
 * through a buffer of 1 MiB, then fsync.
 * Usage: qm_floor_copy SRC DST */
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

static void Fail(const char* what) {
    fprintf(stderr, "qm_floor_copy: %s\n", what);
    exit(1);
}

int main(int argc, char** argv) {
    if (argc != 3)
        Fail("usage: qm_floor_copy SRC DST");
    const int in = open(argv[1], O_RDONLY);
    const int out = open(argv[2], O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0)
        Fail("open");
    static char buffer[1 << 20];
    for (;;) {
        const ssize_t n = read(in, buffer, sizeof buffer);
        if (n < 0)
            Fail("read");
        if (n == 0)
            break;
        for (ssize_t done = 0; done < n;) {
            const ssize_t k = write(out, buffer + done, (size_t)(n - done));
            if (k <= 0)
                Fail("write");
            done += k;
        }
    }
    if (fsync(out) != 0 || close(out) != 0)
        Fail("fsync");
    close(in);
    return 0;
}
