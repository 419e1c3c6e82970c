/* qm_walk_records FILE.qmd: the floor of loading a glossary file. Reads the
 * whole file in one go and walks its header and every record, visiting each
 * text (its length and first byte), and prints what it counted. Nothing is
 * made of the texts: whatever a load costs beyond this is the terms' own. */
#include <fcntl.h>
#include <inttypes.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

struct cursor {
    const unsigned char* at;
    const unsigned char* end;
};

static int read_int(struct cursor* c, int32_t* value) {
    if (c->end - c->at < 4)
        return 0;
    uint32_t v = (uint32_t)c->at[0] | (uint32_t)c->at[1] << 8 | (uint32_t)c->at[2] << 16 |
                 (uint32_t)c->at[3] << 24;
    memcpy(value, &v, sizeof v);
    c->at += 4;
    return 1;
}

/* Adds the text's length to *bytes and its first byte to *sum. */
static int visit_text(struct cursor* c, uint64_t* bytes, uint64_t* sum) {
    int32_t length;
    if (!read_int(c, &length) || length < 0 || c->end - c->at < length)
        return 0;
    if (length > 0)
        *sum += c->at[0];
    *bytes += (uint64_t)length;
    c->at += length;
    return 1;
}

static int skip_bool(struct cursor* c) {
    if (c->at == c->end)
        return 0;
    ++c->at;
    return 1;
}

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: qm_walk_records FILE.qmd\n");
        return 2;
    }
    int fd = open(argv[1], O_RDONLY);
    struct stat st;
    if (fd < 0 || fstat(fd, &st) != 0) {
        perror(argv[1]);
        return 1;
    }
    size_t size = (size_t)st.st_size;
    unsigned char* data = malloc(size ? size : 1);
    size_t got = 0;
    while (data && got < size) {
        ssize_t n = read(fd, data + got, size - got);
        if (n <= 0) {
            perror(argv[1]);
            return 1;
        }
        got += (size_t)n;
    }
    close(fd);
    if (!data)
        return 1;

    struct cursor c = {data, data + size};
    uint64_t bytes = 0, sum = 0;
    int32_t word, count;
    int ok = read_int(&c, &word) && read_int(&c, &word) && read_int(&c, &word);
    /* Title, HtmlFile, ShowEditor, Editor, EMail, Summary, ReturnLink, ReturnLabel, ReturnURL */
    ok = ok && visit_text(&c, &bytes, &sum) && visit_text(&c, &bytes, &sum) && skip_bool(&c) &&
         visit_text(&c, &bytes, &sum) && visit_text(&c, &bytes, &sum) &&
         visit_text(&c, &bytes, &sum) && skip_bool(&c) && visit_text(&c, &bytes, &sum) &&
         visit_text(&c, &bytes, &sum) && read_int(&c, &count) && count >= 0;
    int32_t records = 0;
    for (; ok && records < count; ++records)
        for (int field = 0; ok && field < 5; ++field)
            ok = visit_text(&c, &bytes, &sum);
    if (!ok) {
        fprintf(stderr, "%s: not a glossary file, or cut short after %" PRId32 " records\n",
                argv[1], records);
        return 1;
    }
    printf("%" PRId32 " records, %" PRIu64 " bytes of text, first bytes %" PRIu64 "\n", records,
           bytes, sum);
    /* Freed, as a load's text is freed once its terms are made. */
    free(data);
    return 0;
}
